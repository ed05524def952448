/*
 * Maps each setting to its tree key, value kind and translatable label through one table indexed
 * by the Setting enum, and reads, checks and reports settings on top of it. fromTree walks the
 * settings in enum order, turns text or numeric tree values into integers or floats, and runs the
 * range and finiteness checks. It fills a fresh copy that replaces the result only when every
 * setting passes. checkLaunch repeats those checks on the held values and adds the rules that
 * relate fields to each other. Messages are built from translated fragments around the quoted
 * label.
 */
#include "automata/AutomataSettingsData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
using Setting = AutomataSettingsData::Setting;
using Kind = AutomataSettingsData::Kind;

// One row of the settings table; kind decides how fromTree parses and checks the tree value.
struct Entry
{
    juce::Identifier key;
    Kind kind;
    const char* label;
};

const Entry& entryOf (Setting setting)
{
    // Rows must follow the order of the Setting enum, because the setting's number indexes this
    // array; the function-local static is built once, on first use.
    static const Entry entries[AutomataSettingsData::numSettings] = {
        { "OperationType", Kind::text, NEEDS_TRANS ("operation type") },
        { "SuiteType", Kind::text, NEEDS_TRANS ("suite type") },
        { "Suite", Kind::text, NEEDS_TRANS ("enter suite") },
        { "ValueConstraint", Kind::integer, NEEDS_TRANS ("value constraint") },
        { "ColumnConstraint", Kind::integer, NEEDS_TRANS ("column constraint") },
        { "StartingNoteMidics", Kind::number, NEEDS_TRANS ("starting note (midics)") },
        { "EventDuration", Kind::number, NEEDS_TRANS ("duration of each event") },
        { "ChoosenLine", Kind::integer, NEEDS_TRANS ("choosen line") },
        { "HowManyElements", Kind::integer, NEEDS_TRANS ("how many elements (periodic case)") },
        { "FirstFiboSeed", Kind::text, NEEDS_TRANS ("first seed") },
        { "SecondFiboSeed", Kind::text, NEEDS_TRANS ("second seed") },
        { "StartTime", Kind::number, NEEDS_TRANS ("start time") },
        { "TimeDistributionType", Kind::text, NEEDS_TRANS ("time distribution") },
        { "LowestPitchOutput", Kind::number, NEEDS_TRANS ("lowest pitch output") },
        { "HighestPitchOutput", Kind::number, NEEDS_TRANS ("highest pitch output") },
    };
    return entries[(int) setting];
}

juce::String named (Setting setting)
{
    // The label is translated at each call, then put in double quotes for the messages.
    return "\"" + TRANS (entryOf (setting).label) + "\"";
}

juce::String rangeMessage (Setting setting, int64_t low, int64_t high, int64_t value)
{
    return TRANS ("The value of") + " " + named (setting) + " " + TRANS ("must lie between") + " " + juce::String (low)
           + " " + TRANS ("and") + " " + juce::String (high) + " (" + juce::String (value) + ").";
}

// A tree property as an integer: numbers truncated toward zero, text read as a
// number first; false when it holds no number or one beyond 64 bits.
bool integerOf (const juce::var& v, int64_t& result)
{
    // Text is read by strtod, so leading spaces and trailing non-numeric characters are accepted:
    // "12.7abc" gives 12, and "-3.9" gives -3.
    double number = 0.0;
    if (v.isString())
    {
        const auto text = v.toString();
        char* end = nullptr;
        number = std::strtod (text.toRawUTF8(), &end);
        if (end == text.toRawUTF8())
            return false;
    }
    else
    {
        number = (double) v;
    }

    // The 9e18 bound keeps the truncated value inside int64_t, whose maximum is about 9.22e18, so
    // the cast below cannot overflow; NaN and infinities are refused here too.
    if (! std::isfinite (number) || std::abs (number) >= 9.0e18)
        return false;
    result = (int64_t) std::trunc (number);
    return true;
}

bool numberOf (const juce::var& v, double& result)
{
    if (v.isString())
    {
        float number = 0.0f;
        // Text goes through parseNumber, so it is read at float precision like the field it will
        // fill.
        if (! AutomataSettingsData::parseNumber (v.toString(), number))
            return false;
        result = number;
        return true;
    }
    // A non-text value is narrowed to float and back, so the range check sees the value the float
    // field will hold.
    result = (double) (float) (double) v;
    return true;
}
} // namespace

const juce::Identifier& AutomataSettingsData::keyOf (Setting setting)
{
    return entryOf (setting).key;
}

AutomataSettingsData::Kind AutomataSettingsData::kindOf (Setting setting)
{
    return entryOf (setting).kind;
}

const char* AutomataSettingsData::labelOf (Setting setting)
{
    return entryOf (setting).label;
}

juce::String AutomataSettingsData::noNumberMessage (Setting setting, const juce::String& text)
{
    return TRANS ("The value of") + " " + named (setting) + " " + TRANS ("holds no number") + ": \"" + text + "\".";
}

juce::var AutomataSettingsData::get (Setting setting) const
{
    // Float fields come back widened to double; int and text fields come back as they are;
    // numSettings gives a void var.
    switch (setting)
    {
        case operationTypeSetting:        return operationType;
        case suiteTypeSetting:            return suiteType;
        case suiteSetting:                return suite;
        case valueConstraintSetting:      return valueConstraint;
        case columnConstraintSetting:     return columnConstraint;
        case startingNoteMidicsSetting:   return (double) startingNoteMidics;
        case eventDurationSetting:        return (double) eventDuration;
        case choosenLineSetting:          return choosenLine;
        case howManyElementsSetting:      return howManyElements;
        case firstFiboSeedSetting:        return firstFiboSeed;
        case secondFiboSeedSetting:       return secondFiboSeed;
        case startTimeSetting:            return (double) startTime;
        case timeDistributionTypeSetting: return timeDistributionType;
        case lowestPitchOutputSetting:    return (double) lowestPitchOutput;
        case highestPitchOutputSetting:   return (double) highestPitchOutput;
        case numSettings:                 break;
    }
    return {};
}

//==============================================================================
juce::String AutomataSettingsData::checkInteger (Setting setting, int64_t value)
{
    // Three settings have their own bounds. Every other setting only has to fit in int32_t; among
    // the table's integer settings that leaves the value constraint.
    switch (setting)
    {
        case choosenLineSetting:
            if (std::abs (value) > maximumLine)
                return rangeMessage (setting, -maximumLine, maximumLine, value);
            break;
        case howManyElementsSetting:
            if (value < 0 || value > maximumElements)
                return rangeMessage (setting, 0, maximumElements, value);
            break;
        case columnConstraintSetting:
            if (std::abs (value) > maximumColumn)
                return rangeMessage (setting, -maximumColumn, maximumColumn, value);
            break;
        default:
            if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
                return rangeMessage (setting, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value);
            break;
    }
    return {};
}

juce::String AutomataSettingsData::checkNumber (Setting setting, double value)
{
    // Values beyond the float maximum are refused so that the later float cast in fromTree stays
    // finite; NaN and infinities fail isfinite.
    if (! std::isfinite (value) || std::abs (value) > std::numeric_limits<float>::max())
        return TRANS ("The value of") + " " + named (setting) + " " + TRANS ("must be a finite number.");
    return {};
}

juce::String AutomataSettingsData::checkLaunch() const
{
    // Every check in the list is computed before the loop starts, because the initializer list is
    // built first; the first non-empty message in this order is returned.
    for (auto check : { checkInteger (choosenLineSetting, choosenLine),
                        checkInteger (howManyElementsSetting, howManyElements),
                        checkInteger (columnConstraintSetting, columnConstraint),
                        checkNumber (startingNoteMidicsSetting, startingNoteMidics),
                        checkNumber (eventDurationSetting, eventDuration),
                        checkNumber (startTimeSetting, startTime),
                        checkNumber (lowestPitchOutputSetting, lowestPitchOutput),
                        checkNumber (highestPitchOutputSetting, highestPitchOutput) })
        if (check.isNotEmpty())
            return check;

    // Written as a negated comparison so that NaN, for which every comparison is false, is refused
    // as well.
    if (! (eventDuration > 0.0f))
        return TRANS ("The value of") + " " + named (eventDurationSetting) + " " + TRANS ("must be greater than 0.");
    // Equal bounds are refused: the lowest pitch must lie strictly below the highest.
    if (! (lowestPitchOutput < highestPitchOutput))
        return TRANS ("The value of") + " " + named (lowestPitchOutputSetting) + " " + TRANS ("must be below the value of")
               + " " + named (highestPitchOutputSetting) + ".";
    return {};
}

//==============================================================================
bool AutomataSettingsData::parseInteger (const juce::String& text, int64_t& result)
{
    // Reads base 10 only; strtoll skips leading whitespace and stops at the first non-digit, so
    // "42 kg" gives 42.
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    // errno is cleared first because strtoll reports overflow only by setting it to ERANGE.
    errno = 0;
    const long long value = std::strtoll (start, &end, 10);
    if (end == start)
        return false;
    // Beyond 64 bits: a value that no range check accepts.
    result = errno == ERANGE ? (value < 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max())
                             : (int64_t) value;
    return true;
}

bool AutomataSettingsData::parseNumber (const juce::String& text, float& result)
{
    const char* start = text.toRawUTF8();
    char* end = nullptr;
    // strtof also accepts forms such as "1e3", "inf" and "nan"; it turns an overflow into
    // infinity; the infinite and NaN results are left for checkNumber to refuse.
    const float value = std::strtof (start, &end);
    if (end == start)
        return false;
    result = value;
    return true;
}

bool AutomataSettingsData::fromTree (const juce::ValueTree& tree, AutomataSettingsData& result, juce::String& error)
{
    // Values are gathered in a fresh object, so result keeps its old contents when any setting is
    // refused.
    AutomataSettingsData read;
    for (int i = 0; i < numSettings; ++i)
    {
        const auto setting = (Setting) i;
        const auto& v = tree[keyOf (setting)];
        // A missing value is a void property or text of only whitespace. A missing number stays 0
        // and still goes through the range checks: a missing event duration passes here, and
        // checkLaunch then refuses it as not greater than 0.
        const bool missing = v.isVoid() || (v.isString() && v.toString().trim().isEmpty());
        // Stores the message and returns false, so the first bad setting ends the whole read.
        const auto refuse = [&] (const juce::String& reason)
        {
            error = reason;
            return false;
        };

        int64_t integer = 0;
        double number = 0.0;
        switch (kindOf (setting))
        {
            case Kind::text:
                // Text settings are stored as they are, with no check.
                break;
            case Kind::integer:
                if (! missing && ! integerOf (v, integer))
                    return refuse (noNumberMessage (setting, v.toString()));
                if (auto problem = checkInteger (setting, integer); problem.isNotEmpty())
                    return refuse (problem);
                break;
            case Kind::number:
                if (! missing && ! numberOf (v, number))
                    return refuse (noNumberMessage (setting, v.toString()));
                if (auto problem = checkNumber (setting, number); problem.isNotEmpty())
                    return refuse (problem);
                break;
        }

        switch (setting)
        {
            case operationTypeSetting:        read.operationType = v.toString(); break;
            case suiteTypeSetting:            read.suiteType = v.toString(); break;
            case suiteSetting:                read.suite = v.toString(); break;
            // The integer has already been bounded by checkInteger above before this narrowing
            // cast.
            case valueConstraintSetting:      read.valueConstraint = (int) integer; break;
            case columnConstraintSetting:     read.columnConstraint = (int) integer; break;
            case startingNoteMidicsSetting:   read.startingNoteMidics = (float) number; break;
            case eventDurationSetting:        read.eventDuration = (float) number; break;
            case choosenLineSetting:          read.choosenLine = (int) integer; break;
            case howManyElementsSetting:      read.howManyElements = (int) integer; break;
            case firstFiboSeedSetting:        read.firstFiboSeed = v.toString(); break;
            case secondFiboSeedSetting:       read.secondFiboSeed = v.toString(); break;
            case startTimeSetting:            read.startTime = (float) number; break;
            case timeDistributionTypeSetting: read.timeDistributionType = v.toString(); break;
            case lowestPitchOutputSetting:    read.lowestPitchOutput = (float) number; break;
            case highestPitchOutputSetting:   read.highestPitchOutput = (float) number; break;
            case numSettings:                 break;
        }
    }

    // The whole object is copied in one step, only after every setting has passed.
    result = read;
    return true;
}
