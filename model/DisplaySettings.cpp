/*
 * Clamps the stored grid densities for drawing, applies display changes and mirrors each storable
 * one into the project, and parses a project entry back into a settings record. Each setter
 * changes the in-memory field first and then stores it. Storing goes through the installed
 * document context's audio mediator, so without a document the change stays local. writeToProject
 * stores the drawn densities rather than the raw fields, and readDisplaySettings accepts only
 * values that this clamping would leave unchanged in their whole part.
 */
#include "model/DisplaySettings.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "base/Keys.h"

#include <cmath>

namespace
{
// A non-finite value gives lowest, whatever its sign. Otherwise the value is truncated toward zero
// and then clamped: with 1..25, 3.9 gives 3, 0.5 gives 0 and then 1, and 30.2 gives 25. Clamping
// while still a float keeps the int conversion within range.
int truncatedWithin (float value, int lowest, int highest)
{
    if (! std::isfinite (value))
        return lowest;
    return (int) juce::jlimit ((float) lowest, (float) highest, std::trunc (value));
}

// Skipped silently when no document context or mediator is installed.
void store (const juce::Identifier& name, const juce::var& value)
{
    if (auto* context = DocumentContext::current(); context != nullptr && context->audioMediator != nullptr)
        context->audioMediator->setDisplaySetting (name, value);
}

} // namespace

int DisplaySettings::timeLinesPerSecond() const
{
    return truncatedWithin (vertLinesPerSec, 1, 25);
}

int DisplaySettings::pitchLinesPerOctave() const
{
    return truncatedWithin (horizLinesPerOct, 1, 72);
}

void DisplaySettings::setOnlyPitchCurvesDisplayed (bool shouldOnlyShowPitch)
{
    onlyPitchCurvesAreDisplayed = shouldOnlyShowPitch;
    store (Keys::onlyPitchCurvesAreDisplayed, shouldOnlyShowPitch);
}

void DisplaySettings::setGridVisible (bool shouldShowGrid)
{
    // The one flag drives both grids, but only the combined flag is stored, so the separate pitch
    // and time flags come back from a project equal to it.
    showPitchGrid = showTimeGrid = showGrid = shouldShowGrid;
    store (Keys::shouldShowGrid, shouldShowGrid);
}

void DisplaySettings::setVertLinesPerSec (int linesPerSecond)
{
    // The int is clamped before it becomes the field, so the stored value is whole: 40 gives 25
    // and 0 gives 1.
    vertLinesPerSec = (float) juce::jlimit (1, 25, linesPerSecond);
    store (Keys::vertLinesPerSec, (int) vertLinesPerSec);
}

void DisplaySettings::setHorizLinesPerOct (int linesPerOctave)
{
    horizLinesPerOct = (float) juce::jlimit (1, 72, linesPerOctave);
    store (Keys::horizLinesPerOct, (int) horizLinesPerOct);
}

void DisplaySettings::setPitchStyle (const juce::String& style)
{
    pitchStyle = style;
    store (Keys::pitchStyle, style);
}

void DisplaySettings::writeToProject() const
{
    // Stores the drawn densities, so a fractional 2.7 read from a file is written back as 2.
    store (Keys::vertLinesPerSec, timeLinesPerSecond());
    store (Keys::horizLinesPerOct, pitchLinesPerOctave());
    store (Keys::pitchStyle, pitchStyle);
    store (Keys::onlyPitchCurvesAreDisplayed, onlyPitchCurvesAreDisplayed);
    store (Keys::shouldShowGrid, showGrid);
}

DisplaySettings readDisplaySettings (const juce::ValueTree& entry)
{
    DisplaySettings settings;

    // The integer part must lie within 1..highest and the float must be finite and not above
    // highest. With highest 25, "2.7" is kept as 2.7, "0.5" is rejected because its whole part is
    // 0, "25.5" is rejected because it exceeds 25, and missing text reads as 0 and keeps the
    // default.
    auto density = [&entry] (const juce::Identifier& key, int highest, float& field)
    {
        const auto text = entry[key].toString();
        const int whole = text.getIntValue();
        const auto value = text.getFloatValue();
        if (whole >= 1 && whole <= highest && std::isfinite (value) && value <= (float) highest)
            field = value;
    };
    density (Keys::vertLinesPerSec, 25, settings.vertLinesPerSec);
    density (Keys::horizLinesPerOct, 72, settings.horizLinesPerOct);

    const auto style = entry[Keys::pitchStyle].toString();
    // Any other text, including a missing property, keeps the default "PitchNames".
    if (style == "PitchNames" || style == "PitchMidics" || style == "PitchFrequency")
        settings.pitchStyle = style;

    // Presence is tested through the text, so a missing property keeps the default instead of
    // reading as false.
    if (entry[Keys::onlyPitchCurvesAreDisplayed].toString().isNotEmpty())
        settings.onlyPitchCurvesAreDisplayed = (bool) entry[Keys::onlyPitchCurvesAreDisplayed];
    if (entry[Keys::shouldShowGrid].toString().isNotEmpty())
        settings.showGrid = (bool) entry[Keys::shouldShowGrid];
    return settings;
}
