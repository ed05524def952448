#pragma once

#include "base/AppContext.h"

class AudioMediator;
class SoundsPlayer;
struct DisplaySettings;

// The context record as the document's floor and those above it see it: the
// services every floor uses plus the document, the player and the display
// settings. The application and the tests install one of these; installing a
// plain AppContext leaves this floor's services null.
struct DocumentContext : AppContext
{
    AudioMediator* audioMediator = nullptr;
    SoundsPlayer* soundsPlayer = nullptr;
    DisplaySettings* displaySettings = nullptr;

    // The installed record, or null when none is installed or the installed
    // one is a plain AppContext.
    static DocumentContext* current();
    static void install (DocumentContext* context);

    // The installed record's services; null without one.
    static AudioMediator* getAudioMediator();
    static SoundsPlayer* getSoundsPlayer();
    static DisplaySettings* getDisplaySettings();
};
