#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "automata/AutomataSettingsData.h"
#include "automata/LineEditor.h"

#include <array>
#include <memory>
#include <vector>

class AudioMediator;

// The automaton panel: the fifteen settings in text fields and choice boxes,
// and the "launch automata" button. Each setting lives in a juce::Value; every
// change of one is written into the panel's "AutomataSettings" tree and,
// without undo, into the project's entry (the values notify asynchronously;
// setSettings and loadSettings write at once).
// A field commits on Return or focus loss; a text that holds no number, a
// number that is not finite or an integer outside its range is refused: the
// value stays, the field shows it again, and the host says why.
//
// The panel runs the automaton and keeps the results of its last completed run.
// Its tree is its own until loadSettings adopts another (the project's entry,
// or the tree of a settings file).
class AutomataSettingsView : public juce::Component,
                             public juce::Value::Listener,
                             public juce::ValueTree::Listener,
                             public juce::ChangeBroadcaster
{
public:
    using Setting = AutomataSettingsData::Setting;

    // What the panel needs of the application.
    class Host
    {
    public:
        virtual ~Host() = default;

        // A refused value or launch, for the user to read.
        virtual void showAutomataMessage (const juce::String& title, const juce::String& message) = 0;
        // The drawing view the launched gestures are shown on (null: none).
        virtual juce::Component* getGestureParent() = 0;
    };

    // The document receives the settings and the launched gestures; either may be null.
    AutomataSettingsView (AudioMediator* document, Host* host);
    ~AutomataSettingsView() override;

    // Sets the fifteen values and shows them.
    void setSettings (const AutomataSettingsData& settings);
    // The values as a record (numbers narrowed to float).
    AutomataSettingsData getSettings() const;

    // Adopts an "AutomataSettings" tree as the panel's own and shows its
    // settings. A tree with a refused value changes nothing: false, with the
    // reason in error.
    bool loadSettings (juce::ValueTree tree, juce::String& error);
    juce::ValueTree getSettingsTree() const { return settingsTree; }

    // Settings files (".ayarvxml"). Writing goes through a temporary file, so
    // a failed save leaves the old file whole; opening refuses a file that is
    // not an "AutomataSettings" document or holds a refused value, changing nothing.
    static juce::File settingsFileFor (const juce::File& chosen);
    bool saveSettingsFile (const juce::File& file, juce::String& error) const;
    bool openSettingsFile (const juce::File& file, juce::String& error);

    // Runs the automaton on the current settings and keeps its results; throws
    // (std::out_of_range for too few antecedents or an empty base, std::invalid_argument
    // for a refused setting) and then keeps the previous results.
    void runAutomaton();
    std::vector<int> getResults() const { return results; }
    // The values of the chosen line for these settings.
    static std::vector<int> computeResults (const AutomataSettingsData& settings);
    // The leading signed 32-bit integers of a text, read up to the first token
    // that is not one.
    static std::vector<int32_t> parseSuiteIntegers (const juce::String& text);

    // What the launch button does: the generator adds the gestures of a run to
    // the document, or the host hears why not.
    void launch();
    juce::TextButton& getLaunchButton() { return launchButton; }

    // Labels, choices and the button again in the current language.
    void retranslate();

    // The controls and values, by setting.
    LineEditor* getEditor (Setting setting) const;
    juce::Label* getLabel (Setting setting) const { return labels[(size_t) setting].get(); }
    juce::ComboBox* getChoiceBox (Setting setting);
    juce::Value& getValue (Setting setting) { return values[(size_t) setting]; }

    void paint (juce::Graphics&) override {}
    void resized() override;
    void valueChanged (juce::Value& value) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override {}

private:
    void commitField (Setting setting);
    void refuse (Setting setting, const juce::String& reason);
    // Writes the value into the panel's tree and the project's entry.
    void writeSetting (Setting setting);
    void showValue (Setting setting);
    juce::String textOfValue (Setting setting) const;

    AudioMediator* document;
    Host* host;

    std::array<std::unique_ptr<LineEditor>, AutomataSettingsData::numSettings> editors;
    std::array<std::unique_ptr<juce::Label>, AutomataSettingsData::numSettings> labels;
    juce::ComboBox operationBox, suiteTypeBox, timeDistributionBox;
    std::array<juce::Value, AutomataSettingsData::numSettings> values;
    juce::ValueTree settingsTree { "AutomataSettings" };
    juce::TextButton launchButton;
    std::vector<int> results;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AutomataSettingsView)
};
