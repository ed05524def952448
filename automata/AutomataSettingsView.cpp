/*
 * Builds the automaton panel, keeps its fifteen settings in juce::Value objects, and runs the
 * automaton on them. Text fields commit through commitField, which parses and range-checks the
 * text before storing it in the value; the two items of a choice box map to fixed stored texts.
 * Every value change reaches valueChanged, which calls writeSetting to copy the value into the
 * panel's tree and the project. loadSettings and openSettingsFile check a whole tree with fromTree
 * before adopting it. computeResults turns a settings record into a Suite and reads the chosen
 * line's terms from it.
 */
#include "automata/AutomataSettingsView.h"
#include "automata/GestureGenerator.h"
#include "automata/Suite.h"
#include "model/AudioMediator.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace
{
using Data = AutomataSettingsData;

// A setting edited by a combo box: items holds the untranslated display texts and texts holds the
// stored values at the same index. The box item id is that index plus one.
struct Choice
{
    Data::Setting setting;
    const char* items[2];
    const char* texts[2];
};

// The three settings edited by combo boxes; every other setting gets a LineEditor. The order of
// each pair fixes which stored text maps to item id 1 and which to id 2.
const Choice choices[] = {
    { Data::operationTypeSetting, { NEEDS_TRANS ("additive"), NEEDS_TRANS ("substractive") }, { "ADD", "SUB" } },
    { Data::suiteTypeSetting, { NEEDS_TRANS ("finite"), NEEDS_TRANS ("periodic") }, { "FINITE", "PERIODIC" } },
    { Data::timeDistributionTypeSetting, { NEEDS_TRANS ("constant"), NEEDS_TRANS ("sturmian") }, { "CONSTANT", "STURMIAN" } },
};

// A linear search of the three entries; null means the setting is edited as text.
const Choice* choiceFor (Data::Setting setting)
{
    for (auto& choice : choices)
        if (choice.setting == setting)
            return &choice;
    return nullptr;
}
} // namespace

AutomataSettingsView::AutomataSettingsView (AudioMediator* documentToUse, Host* hostToUse)
    : document (documentToUse), host (hostToUse)
{
    // Only text settings get an editor. The slots of the three choice settings stay null, and
    // getEditor, showValue and refuse rely on that.
    for (int i = 0; i < Data::numSettings; ++i)
    {
        const auto setting = (Setting) i;
        if (choiceFor (setting) != nullptr)
            continue;
        editors[(size_t) i] = std::make_unique<LineEditor>();
        addAndMakeVisible (*editors[(size_t) i]);
    }

    for (int i = 0; i < Data::numSettings; ++i)
    {
        // Every setting gets a label, including the choice settings, so retranslate and resized
        // can index labels without null checks.
        auto label = std::make_unique<juce::Label> (juce::String(), TRANS (Data::labelOf ((Setting) i)));
        label->setJustificationType (juce::Justification::bottomLeft);
        label->setColour (juce::Label::backgroundColourId, juce::Colour (0xffff8c00).withAlpha (0.25f));
        addAndMakeVisible (*label);
        labels[(size_t) i] = std::move (label);
    }
    labels[(size_t) Data::suiteSetting]->setColour (juce::Label::textColourId, juce::Colours::white);

    for (auto& choice : choices)
    {
        auto* box = getChoiceBox (choice.setting);
        box->addItem (TRANS (choice.items[0]), 1);
        box->addItem (TRANS (choice.items[1]), 2);
        addAndMakeVisible (*box);
        // The lambda holds a reference into the namespace-scope choices array, which outlives the
        // panel. An id of 0 (nothing selected) leaves the value alone. Assigning the stored text
        // notifies valueChanged, which writes the setting.
        box->onChange = [this, box, &choice]
        {
            const int id = box->getSelectedId();
            if (id == 1 || id == 2)
                values[(size_t) choice.setting] = juce::String (choice.texts[id - 1]);
        };
    }

    // The suite setting is not a choice, so the constructor above has created its editor.
    auto& suiteField = *editors[(size_t) Data::suiteSetting];
    suiteField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff556b2f));
    suiteField.setColour (juce::TextEditor::textColourId, juce::Colour (0xfff5f5f5));

    // i is captured by value, so each field commits its own setting on Return or focus loss.
    for (int i = 0; i < Data::numSettings; ++i)
        if (editors[(size_t) i] != nullptr)
            editors[(size_t) i]->setUp ([this, i] { commitField ((Setting) i); });

    // Listening to every value is what carries each change, whether from a field, a box or
    // setSettings, into the tree and the project.
    for (auto& value : values)
        value.addListener (this);
    settingsTree.addListener (this);

    launchButton.setButtonText (TRANS ("launch automata"));
    launchButton.onClick = [this] { launch(); };
    addAndMakeVisible (launchButton);
}

void AutomataSettingsView::retranslate()
{
    for (int i = 0; i < Data::numSettings; ++i)
        labels[(size_t) i]->setText (TRANS (Data::labelOf ((Setting) i)), juce::dontSendNotification);

    for (auto& choice : choices)
    {
        auto* box = getChoiceBox (choice.setting);
        box->changeItemText (1, TRANS (choice.items[0]));
        box->changeItemText (2, TRANS (choice.items[1]));
        // The shown text follows only when the selection is set again.
        if (const int id = box->getSelectedId(); id != 0)
            box->setSelectedId (id, juce::dontSendNotification);
    }

    launchButton.setButtonText (TRANS ("launch automata"));
}

AutomataSettingsView::~AutomataSettingsView()
{
    // Clears the commit callbacks first, so no field can call commitField on the panel while its
    // members are being destroyed.
    for (auto& editor : editors)
        if (editor != nullptr)
            editor->setUp (nullptr);
    for (auto& value : values)
        value.removeListener (this);
    settingsTree.removeListener (this);
}

LineEditor* AutomataSettingsView::getEditor (Setting setting) const
{
    return editors[(size_t) setting].get();
}

// Must cover the same three settings as choices; any other setting gives null.
juce::ComboBox* AutomataSettingsView::getChoiceBox (Setting setting)
{
    switch (setting)
    {
        case Data::operationTypeSetting:        return &operationBox;
        case Data::suiteTypeSetting:            return &suiteTypeBox;
        case Data::timeDistributionTypeSetting: return &timeDistributionBox;
        default:                                return nullptr;
    }
}

//==============================================================================
void AutomataSettingsView::setSettings (const AutomataSettingsData& settings)
{
    // writeSetting is called directly, so the tree and the project hold the new values at once.
    // The later asynchronous notification for a changed value writes the same value again.
    for (int i = 0; i < Data::numSettings; ++i)
    {
        values[(size_t) i] = settings.get ((Setting) i);
        showValue ((Setting) i);
        writeSetting ((Setting) i);
    }
}

AutomataSettingsData AutomataSettingsView::getSettings() const
{
    AutomataSettingsData settings;
    // The integer reader goes through the var's int conversion, and the number reader narrows to
    // double and then to float, matching how commitField stored them.
    const auto text = [this] (Setting s) { return values[(size_t) s].toString(); };
    const auto integer = [this] (Setting s) { return (int) values[(size_t) s].getValue(); };
    const auto number = [this] (Setting s) { return (float) (double) values[(size_t) s].getValue(); };

    settings.operationType = text (Data::operationTypeSetting);
    settings.suiteType = text (Data::suiteTypeSetting);
    settings.suite = text (Data::suiteSetting);
    settings.valueConstraint = integer (Data::valueConstraintSetting);
    settings.columnConstraint = integer (Data::columnConstraintSetting);
    settings.startingNoteMidics = number (Data::startingNoteMidicsSetting);
    settings.eventDuration = number (Data::eventDurationSetting);
    settings.choosenLine = integer (Data::choosenLineSetting);
    settings.howManyElements = integer (Data::howManyElementsSetting);
    settings.firstFiboSeed = text (Data::firstFiboSeedSetting);
    settings.secondFiboSeed = text (Data::secondFiboSeedSetting);
    settings.startTime = number (Data::startTimeSetting);
    settings.timeDistributionType = text (Data::timeDistributionTypeSetting);
    settings.lowestPitchOutput = number (Data::lowestPitchOutputSetting);
    settings.highestPitchOutput = number (Data::highestPitchOutputSetting);
    return settings;
}

// Numbers are shown through a float, so a held double such as 0.25 prints as the float would.
juce::String AutomataSettingsView::textOfValue (Setting setting) const
{
    const auto& v = values[(size_t) setting].getValue();
    switch (setting)
    {
        case Data::startingNoteMidicsSetting:
        case Data::eventDurationSetting:
        case Data::startTimeSetting:
            return juce::String ((float) (double) v);

        // The bounds show whole numbers within the drawable range.
        case Data::lowestPitchOutputSetting:
            // Rounds to a whole number, and the lowest bound is shown no lower than the rounded
            // minimum: 60.4 shows "60", and a value under the minimum shows the minimum. Only the
            // text is clamped, not the stored value.
            return juce::String::formatted ("%.0f", std::max (std::nearbyint ((double) (float) (double) v),
                                                              std::nearbyint ((double) minimumPitchMidics)));
        case Data::highestPitchOutputSetting:
            // The same rounding for the highest bound, which is shown no higher than the rounded
            // maximum.
            return juce::String::formatted ("%.0f", std::min (std::nearbyint ((double) (float) (double) v),
                                                              std::nearbyint ((double) maximumPitchMidics)));
        default:
            break;
    }

    // Integers print without a fraction; text settings print as stored.
    if (Data::kindOf (setting) == Data::Kind::integer)
        return juce::String ((int) v);
    return v.toString();
}

void AutomataSettingsView::showValue (Setting setting)
{
    // Selects the item whose stored text matches. A text matching neither item leaves the box as
    // it was. The asynchronous notification runs onChange, which assigns the same text back.
    if (auto* choice = choiceFor (setting))
    {
        const auto text = values[(size_t) setting].toString();
        for (int item = 0; item < 2; ++item)
            if (text == choice->texts[item])
                getChoiceBox (setting)->setSelectedId (item + 1, juce::sendNotificationAsync);
        return;
    }

    if (auto* editor = getEditor (setting))
        editor->setText (textOfValue (setting));
}

// Only fields with an editor register this callback, so editor is never null here. The value
// changes only when the text parses and passes its check; otherwise refuse restores the field.
void AutomataSettingsView::commitField (Setting setting)
{
    auto* editor = getEditor (setting);
    const auto text = editor->getLastCommittedText();
    const auto noNumber = Data::noNumberMessage (setting, text);

    if (Data::kindOf (setting) == Data::Kind::integer)
    {
        // Parsed as 64 bits, so a text such as "3000000000" reaches checkInteger and is refused
        // before it is narrowed to int.
        int64_t integer = 0;
        if (! Data::parseInteger (text, integer))
            return refuse (setting, noNumber);
        if (auto problem = Data::checkInteger (setting, integer); problem.isNotEmpty())
            return refuse (setting, problem);
        values[(size_t) setting] = (int) integer;
    }
    else if (Data::kindOf (setting) == Data::Kind::number)
    {
        // Parsed as float, checked for finiteness, then stored widened to double, the form in
        // which number settings are held.
        float number = 0.0f;
        if (! Data::parseNumber (text, number))
            return refuse (setting, noNumber);
        if (auto problem = Data::checkNumber (setting, number); problem.isNotEmpty())
            return refuse (setting, problem);
        values[(size_t) setting] = (double) number;
    }
    else
    {
        // Text settings take any text unchecked, including an empty one.
        values[(size_t) setting] = text;
    }
}

// Writes the still-held value back into the field, so the field and the value agree again; the
// message goes only to a host that exists.
void AutomataSettingsView::refuse (Setting setting, const juce::String& reason)
{
    if (auto* editor = getEditor (setting))
        editor->setText (textOfValue (setting));
    if (host != nullptr)
        host->showAutomataMessage (TRANS ("Invalid automaton setting"), reason);
}

// Finds the setting by its value's shared source; a value that matches none is ignored.
void AutomataSettingsView::valueChanged (juce::Value& value)
{
    for (int i = 0; i < Data::numSettings; ++i)
    {
        if (values[(size_t) i].refersToSameSourceAs (value))
        {
            writeSetting ((Setting) i);
            return;
        }
    }
}

// The null undo manager keeps these writes out of undo. The tree check lets writing go on even
// when no valid tree is held.
void AutomataSettingsView::writeSetting (Setting setting)
{
    const auto& key = Data::keyOf (setting);
    const auto value = values[(size_t) setting].getValue();
    if (settingsTree.isValid())
        settingsTree.setProperty (key, value, nullptr);
    if (document != nullptr)
        document->setAutomataSetting (key, value);
}

//==============================================================================
bool AutomataSettingsView::loadSettings (juce::ValueTree tree, juce::String& error)
{
    // The type is checked first, then fromTree validates every value into a fresh record. A
    // refused tree returns before the panel's tree or values are touched.
    if (! tree.hasType ("AutomataSettings"))
    {
        error = TRANS ("These are not automaton settings.");
        return false;
    }

    AutomataSettingsData settings;
    if (! AutomataSettingsData::fromTree (tree, settings, error))
        return false;

    // The listener stays registered with the adopted tree.
    settingsTree = tree;
    // setSettings writes every value into the newly adopted tree and into the project.
    setSettings (settings);
    return true;
}

juce::File AutomataSettingsView::settingsFileFor (const juce::File& chosen)
{
    // Replaces any extension or adds one: "take.xml" becomes "take.ayarvxml".
    return chosen.withFileExtension ("ayarvxml");
}

bool AutomataSettingsView::saveSettingsFile (const juce::File& file, juce::String& error) const
{
    const auto target = settingsFileFor (file);
    auto xml = settingsTree.createXml();
    if (xml == nullptr)
    {
        error = TRANS ("The automaton settings cannot be written as XML.");
        return false;
    }

    // The XML is written beside the target and then moved over it, so a failed write or move
    // leaves the earlier file as it was.
    juce::TemporaryFile temporary (target);
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = TRANS ("The automaton settings could not be written to") + " " + target.getFullPathName();
        return false;
    }
    return true;
}

bool AutomataSettingsView::openSettingsFile (const juce::File& file, juce::String& error)
{
    if (document == nullptr)
    {
        error = TRANS ("There is no project to read the settings into.");
        return false;
    }

    // An invalid tree stops here; a valid one still goes through loadSettings' type and value
    // checks.
    auto tree = document->loadAutomataSettings (file, error);
    return tree.isValid() && loadSettings (tree, error);
}

//==============================================================================
std::vector<int32_t> AutomataSettingsView::parseSuiteIntegers (const juce::String& text)
{
    // Stream extraction stops at the first token that is not a 32-bit integer, an overflowing one
    // included: "1 3 x 8" gives {1, 3}, and "" gives an empty base.
    std::vector<int32_t> numbers;
    std::istringstream stream (text.toStdString());
    for (int32_t x = 0; stream >> x;)
        numbers.push_back (x);
    return numbers;
}

std::vector<int> AutomataSettingsView::computeResults (const AutomataSettingsData& settings)
{
    // computeResults is static and takes any record, so it checks the three range-limited integers
    // again and throws std::invalid_argument with the refusal text.
    for (auto problem : { Data::checkInteger (Data::choosenLineSetting, settings.choosenLine),
                          Data::checkInteger (Data::howManyElementsSetting, settings.howManyElements),
                          Data::checkInteger (Data::columnConstraintSetting, settings.columnConstraint) })
        if (problem.isNotEmpty())
            throw std::invalid_argument (problem.toStdString());

    // Any operation but "SUB" adds.
    const auto base = parseSuiteIntegers (settings.suite);
    // Only the exact text "SUB" selects subtraction.
    Suite suite (base, settings.operationType == "SUB" ? Suite::subtracting : Suite::adding);
    const auto n = (int64_t) base.size();
    // The value constraint becomes a ModularInt with Suite::modulus.
    const ModularInt value (BigInt ((int64_t) settings.valueConstraint), Suite::modulus);
    const int line = settings.choosenLine;

    if (settings.suiteType == "FINITE")
    {
        suite.addConstraint ({ settings.columnConstraint, value });
        const auto count = std::min (n - line, (int64_t) std::numeric_limits<int>::max());
        return suite.terms (line, (int) std::max (count, (int64_t) 0));
    }

    // Periodic: one constraint for each step of a negative line, so a line of 0 or more adds none.
    // The column is the setting when it lies in 0..n+k, otherwise n+k. With n = 5, a column of 7
    // and a line of -3, the columns are 5, 6 and 7.
    for (int k = 0; k < -line; ++k)
    {
        const auto column = settings.columnConstraint >= 0 && settings.columnConstraint <= n + k
                                ? (int64_t) settings.columnConstraint
                                : n + k;
        suite.addConstraint ({ (int32_t) std::min (column, (int64_t) std::numeric_limits<int32_t>::max()), value });
    }
    // The periodic count comes from howManyElements, not from the base length.
    return suite.terms (line, settings.howManyElements);
}

void AutomataSettingsView::runAutomaton()
{
    // results is assigned only after computeResults returns, so a throw keeps the previous
    // results.
    results = computeResults (getSettings());
}

void AutomataSettingsView::launch()
{
    // The gestures go to the host's drawing view when there is a host; without one they get no
    // parent component.
    const auto outcome = GestureGenerator::launch (*this, document, host != nullptr ? host->getGestureParent() : nullptr);
    if (outcome.failed() && host != nullptr)
        host->showAutomataMessage (TRANS ("The automaton cannot be launched"), outcome.getErrorMessage());
}

//==============================================================================
void AutomataSettingsView::resized()
{
    const float full = (float) getWidth();
    // Half the width is truncated to whole pixels, so two halves always fit one row of the
    // wrapping box: 301 gives 150 and 150.
    const float half = (float) (int) (getWidth() * 0.5);

    juce::FlexBox box;
    box.flexDirection = juce::FlexBox::Direction::row;
    box.flexWrap = juce::FlexBox::Wrap::wrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;

    const auto add = [&box] (juce::Component& component, float width)
    {
        box.items.add (juce::FlexItem (component).withWidth (width));
    };
    const auto pair = [&] (juce::Component& left, juce::Component& right)
    {
        add (left, half);
        add (right, half);
    };
    const auto label = [this] (Setting s) -> juce::Component& { return *labels[(size_t) s]; };
    const auto field = [this] (Setting s) -> juce::Component& { return *editors[(size_t) s]; };

    // Each pair fills one row, labels first and then their controls below them; full-width items
    // take a row of their own.
    pair (label (Data::operationTypeSetting), label (Data::suiteTypeSetting));
    pair (operationBox, suiteTypeBox);
    add (label (Data::suiteSetting), full);
    add (field (Data::suiteSetting), full);
    pair (label (Data::valueConstraintSetting), label (Data::columnConstraintSetting));
    pair (field (Data::valueConstraintSetting), field (Data::columnConstraintSetting));
    pair (label (Data::startingNoteMidicsSetting), label (Data::eventDurationSetting));
    pair (field (Data::startingNoteMidicsSetting), field (Data::eventDurationSetting));
    pair (label (Data::choosenLineSetting), label (Data::howManyElementsSetting));
    pair (field (Data::choosenLineSetting), field (Data::howManyElementsSetting));
    pair (label (Data::firstFiboSeedSetting), label (Data::secondFiboSeedSetting));
    pair (field (Data::firstFiboSeedSetting), field (Data::secondFiboSeedSetting));
    pair (label (Data::startTimeSetting), label (Data::timeDistributionTypeSetting));
    pair (field (Data::startTimeSetting), timeDistributionBox);
    pair (label (Data::lowestPitchOutputSetting), label (Data::highestPitchOutputSetting));
    pair (field (Data::lowestPitchOutputSetting), field (Data::highestPitchOutputSetting));
    add (launchButton, full);

    // The layout fills the panel's bounds, and the stretch settings spread any spare height over
    // the rows.
    box.performLayout (getLocalBounds());
}
