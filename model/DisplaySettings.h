#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

// Display options of the canvas views. A plain value: each holder owns its copy.
// The setters also write the storable part into the project's "DisplaySettings".
struct DisplaySettings
{
    float vertLinesPerSec = 1.0f;
    float horizLinesPerOct = 12.0f;
    int unusedInteger = 1;
    juce::String pitchStyle { "PitchNames" };
    bool onlyPitchCurvesAreDisplayed = false;
    bool showPitchGrid = true;
    bool showTimeGrid = true;
    bool showGrid = true;

    // Palette numbered 1..9; index 0 is unused.
    juce::uint32 colours[10] = { 0,
                                 0xffadff2f, 0xff0c0c0c, 0xff282828, 0xff2f4f4f, 0xffffffff,
                                 0xff0000ff, 0xffff8c00, 0xffff4500, 0xffd3d3d3 };

    juce::Colour colour (int number) const
    {
        return juce::Colour (colours[juce::jlimit (1, 9, number)]);
    }

    // The grid densities as drawn: truncated and kept within 1..25 lines per
    // second and 1..72 lines per octave, whatever a project file held.
    int timeLinesPerSecond() const;
    int pitchLinesPerOctave() const;

    void setOnlyPitchCurvesDisplayed (bool shouldOnlyShowPitch);
    void setGridVisible (bool shouldShowGrid); // both grids and the stored flag
    void setVertLinesPerSec (int linesPerSecond);
    void setHorizLinesPerOct (int linesPerOctave);
    void setPitchStyle (const juce::String& style);

    // Writes the five storable values into the project's "DisplaySettings" entry.
    void writeToProject() const;
};

// The display settings of a project's "DisplaySettings" entry: the grid
// densities when they read as whole numbers within 1..25 and 1..72, the pitch
// style when it is one of the three, the pitch-curves-only and grid flags when
// present; every other field keeps the record's default.
DisplaySettings readDisplaySettings (const juce::ValueTree& entry);
