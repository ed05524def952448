/*
 * Checks that readDisplaySettings turns the text properties of a DisplaySettings ValueTree into
 * the settings record. Numbers in range, known pitch styles and boolean text are taken; anything
 * else leaves the default of 1, 12, PitchNames, false and true. Only non-empty texts are stored in
 * each case, so an empty field stands for a missing property.
 */
#include <gtest/gtest.h>
#include "model/DisplaySettings.h"
#include "base/Keys.h"

// What a "DisplaySettings" entry read back from a file (all text) gives.
TEST (ReadDisplaySettings, StoredTextBecomesTheRecordOrKeepsTheDefault)
{
    // The first five fields are the stored texts; the last five are the values the record must
    // hold after reading.
    struct Case
    {
        const char* vert;
        const char* horiz;
        const char* style;
        const char* onlyPitch;
        const char* grid;
        float vertLines, horizLines;
        const char* pitchStyle;
        bool onlyPitchCurves, showGrid;
    };
    // From these rows: vertical values from 2.9 up to 25 and horizontal values up to 72 are taken.
    // Zero, negatives, non-numbers, infinity, 26, 73 and 100 all keep the defaults. Both "1" and
    // "true" read as true.
    const Case cases[] = {
        { "3", "24", "PitchMidics", "1", "0", 3.0f, 24.0f, "PitchMidics", true, false },
        { "", "", "", "", "", 1.0f, 12.0f, "PitchNames", false, true },          // missing: defaults
        { "0", "0.5", "Pitch", "true", "false", 1.0f, 12.0f, "PitchNames", true, false }, // 0 and unknown styles ignored
        { "abc", "1e9", "PitchFrequency", "0", "1", 1.0f, 12.0f, "PitchFrequency", false, true }, // beyond the range: default
        { "-4", "inf", "PitchNames", "", "", 1.0f, 12.0f, "PitchNames", false, true },
        { "2.9", "100", "", "", "", 2.9f, 12.0f, "PitchNames", false, true },
        { "25", "72", "", "", "", 25.0f, 72.0f, "PitchNames", false, true },
        { "26", "73", "", "", "", 1.0f, 12.0f, "PitchNames", false, true },
    };

    for (auto& c : cases)
    {
        juce::ValueTree entry (Keys::DisplaySettings);
        const std::pair<const juce::Identifier*, const char*> stored[] = {
            { &Keys::vertLinesPerSec, c.vert }, { &Keys::horizLinesPerOct, c.horiz }, { &Keys::pitchStyle, c.style },
            { &Keys::onlyPitchCurvesAreDisplayed, c.onlyPitch }, { &Keys::shouldShowGrid, c.grid } };
        for (auto& [key, text] : stored)
            if (*text != 0)
                entry.setProperty (*key, juce::String (text), nullptr);

        const auto settings = readDisplaySettings (entry);
        // The entry's XML labels any failure with the exact properties that were stored.
        const auto label = entry.toXmlString();
        EXPECT_FLOAT_EQ (settings.vertLinesPerSec, c.vertLines) << label;
        EXPECT_FLOAT_EQ (settings.horizLinesPerOct, c.horizLines) << label;
        EXPECT_EQ (settings.pitchStyle, juce::String (c.pitchStyle)) << label;
        EXPECT_EQ (settings.onlyPitchCurvesAreDisplayed, c.onlyPitchCurves) << label;
        EXPECT_EQ (settings.showGrid, c.showGrid) << label;
        // The drawn grid flags and the colours are never read.
        EXPECT_TRUE (settings.showPitchGrid && settings.showTimeGrid) << label;
        // The colours are not read from the entry, so index 3 gives the same built-in colour
        // whatever the case stores.
        EXPECT_EQ (settings.colour (3), juce::Colour (0xff282828));
    }
}
