#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

class SoundsPlayer;

// Renders the player's mix into a sound file on the message thread: two
// channels, 24 bits, the player's rate, the format from the file's extension,
// in whole blocks from the start to the end time.
//
// It writes into a temporary file beside the target and replaces the target
// only when every byte reached the disk. It fails, leaving any existing file
// whole, for an unknown extension, a span longer than SoundsPlayer::maxRenderSeconds,
// a start beyond any sample count or a failed write.
class OfflineRender
{
public:
    static bool render (SoundsPlayer& player, const juce::File& file, double startSeconds, double endSeconds);
};
