#include "model/DisplaySettings.h"
#include "model/AppContext.h"
#include "model/AudioMediator.h"

#include <cmath>

namespace
{
int truncatedWithin (float value, int lowest, int highest)
{
    if (! std::isfinite (value))
        return lowest;
    return (int) juce::jlimit ((float) lowest, (float) highest, std::trunc (value));
}

void store (const char* name, const juce::var& value)
{
    if (auto* context = AppContext::current(); context != nullptr && context->audioMediator != nullptr)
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
    store ("onlyPitchCurvesAreDisplayed", shouldOnlyShowPitch);
}

void DisplaySettings::setGridVisible (bool shouldShowGrid)
{
    showPitchGrid = showTimeGrid = showGrid = shouldShowGrid;
    store ("shouldShowGrid", shouldShowGrid);
}

void DisplaySettings::setVertLinesPerSec (int linesPerSecond)
{
    vertLinesPerSec = (float) juce::jlimit (1, 25, linesPerSecond);
    store ("vertLinesPerSec", (int) vertLinesPerSec);
}

void DisplaySettings::setHorizLinesPerOct (int linesPerOctave)
{
    horizLinesPerOct = (float) juce::jlimit (1, 72, linesPerOctave);
    store ("horizLinesPerOct", (int) horizLinesPerOct);
}

void DisplaySettings::setPitchStyle (const juce::String& style)
{
    pitchStyle = style;
    store ("pitchStyle", style);
}

void DisplaySettings::writeToProject() const
{
    store ("vertLinesPerSec", timeLinesPerSecond());
    store ("horizLinesPerOct", pitchLinesPerOctave());
    store ("pitchStyle", pitchStyle);
    store ("onlyPitchCurvesAreDisplayed", onlyPitchCurvesAreDisplayed);
    store ("shouldShowGrid", showGrid);
}
