#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include "model/Pitch.h"

// The fifteen settings of the automaton and of the gesture generator, with
// their defaults, their keys in the "AutomataSettings" tree and the ranges a
// value must lie in before it is used.
struct AutomataSettingsData
{
    juce::String operationType { "ADD" };
    juce::String suiteType { "FINITE" };
    juce::String suite { "1 3 8 2 5" };
    int valueConstraint = 2; // exact: a float would round values beyond 2^24
    int columnConstraint = 0;
    float startingNoteMidics = 60.0f;
    float eventDuration = 0.25f;
    int choosenLine = 1;
    int howManyElements = 20;
    juce::String firstFiboSeed { "0" };
    juce::String secondFiboSeed { "0 1" };
    float startTime = 0.0f;
    juce::String timeDistributionType { "CONSTANT" };
    float lowestPitchOutput = minimumPitchMidics;
    float highestPitchOutput = maximumPitchMidics;

    // The settings in the record's order.
    enum Setting
    {
        operationTypeSetting, suiteTypeSetting, suiteSetting, valueConstraintSetting, columnConstraintSetting,
        startingNoteMidicsSetting, eventDurationSetting, choosenLineSetting, howManyElementsSetting,
        firstFiboSeedSetting, secondFiboSeedSetting, startTimeSetting, timeDistributionTypeSetting,
        lowestPitchOutputSetting, highestPitchOutputSetting, numSettings
    };

    // How a setting is stored: text, a 32-bit integer, or a float (held as a double).
    enum class Kind { text, integer, number };

    static const juce::Identifier& keyOf (Setting setting);
    static Kind kindOf (Setting setting);
    // The text of the setting's label on the panel (untranslated).
    static const char* labelOf (Setting setting);

    // Limits of the work one run may take.
    static constexpr int maximumLine = 1000;
    static constexpr int maximumElements = 10000;
    static constexpr int maximumColumn = 10000;

    // A setting as the panel's value holds it: text, int, or the float widened to double.
    juce::var get (Setting setting) const;

    // Why the value cannot be used for that setting (empty when it can): an
    // integer outside its range (the value constraint: any 32-bit integer) or a
    // number that is not finite. Durations and pitch bounds are checked when the
    // automaton is launched (checkLaunch).
    static juce::String checkInteger (Setting setting, int64_t value);
    static juce::String noNumberMessage (Setting setting, const juce::String& text);
    static juce::String checkNumber (Setting setting, double value);

    // Everything the range checks above and the launch need: an event duration
    // above 0, the lowest pitch output below the highest.
    juce::String checkLaunch() const;

    // The leading number of a text, as the standard conversions read it (white
    // space skipped, an optional sign, digits; for numbers also a point and an
    // exponent, so "12abc" gives 12). False when no number leads.
    static bool parseInteger (const juce::String& text, int64_t& result);
    static bool parseNumber (const juce::String& text, float& result);

    // The settings of an "AutomataSettings" tree: missing properties read as
    // empty text or 0, numbers may be held as numbers or as text. False, with
    // the reason in error and result unchanged, when a value is refused.
    static bool fromTree (const juce::ValueTree& tree, AutomataSettingsData& result, juce::String& error);
};
