/*
 * Draws the thumbnail's waveform over a dark grey fill, or a placeholder text while it holds no
 * length, and repaints whenever the thumbnail broadcasts a change. New samples reaching the
 * thumbnail thus appear without any call from outside.
 */
#include "audio/recording/RecordingThumbnail.h"

RecordingThumbnail::RecordingThumbnail()
{
    formatManager.registerBasicFormats();
    // Registered here and removed in the destructor, so every change the thumbnail broadcasts
    // triggers a repaint for as long as the component exists.
    thumbnail.addChangeListener (this);
}

RecordingThumbnail::~RecordingThumbnail()
{
    thumbnail.removeChangeListener (this);
}

void RecordingThumbnail::setDisplayFullThumbnail (bool shouldShowFullLength)
{
    displayFullThumbnail = shouldShowFullLength;
    repaint();
}

double RecordingThumbnail::getShownSeconds() const
{
    const double length = thumbnail.getTotalLength();
    // Example: a 12 s recording in the 30 s view spans 12/30 of the width; at 45 s the view widens
    // to 45 s. With the full view on, 12 s fills the whole width.
    return displayFullThumbnail ? length : juce::jmax (minimumShownSeconds, length);
}

void RecordingThumbnail::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff555555));
    g.setColour (juce::Colour (0xffd3d3d3));

    if (thumbnail.getTotalLength() > 0.0)
    {
        // Time 0 up to the shown seconds is mapped onto the bounds less a 2-pixel margin, at
        // vertical zoom 1.
        thumbnail.drawChannels (g, getLocalBounds().reduced (2), 0.0, getShownSeconds(), 1.0f);
    }
    else
    {
        g.setFont (14.0f);
        g.drawFittedText ("(No file recorded)", getLocalBounds(), juce::Justification::centred, 2);
    }
}

void RecordingThumbnail::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &thumbnail)
        repaint();
}
