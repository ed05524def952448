#include "MixerFixture.h"

#include "audio/plugins/EffectProcessor.h"
#include "mixer/BooleanParameterComponent.h"
#include "mixer/ChoiceParameterComponent.h"
#include "mixer/ParameterAudioProcessorEditor.h"
#include "mixer/PluginDebugWindow.h"
#include "mixer/SliderParameterComponent.h"
#include "mixer/SwitchParameterComponent.h"

#include <thread>

namespace
{
// A float parameter that reports its own step count and value texts.
class SteppedParameter : public juce::AudioParameterFloat
{
public:
    SteppedParameter (const juce::String& id, int numSteps, juce::StringArray valueTexts)
        : juce::AudioParameterFloat (id, id, 0.0f, 1.0f, 0.0f), steps (numSteps), texts (std::move (valueTexts))
    {
    }
    int getNumSteps() const override { return steps; }
    juce::StringArray getAllValueStrings() const override { return texts; }

private:
    int steps;
    juce::StringArray texts;
};

// A processor holding one parameter of each kind the generic editor tells apart.
class KindsProcessor : public EffectProcessor
{
public:
    KindsProcessor()
    {
        addParameter (new juce::AudioParameterBool ("bool", "Bool", false));
        addParameter (new juce::AudioParameterChoice ("two", "Two", { "Off", "On" }, 0));
        addParameter (new juce::AudioParameterChoice ("five", "Five", { "a", "b", "c", "d", "e" }, 0));
        addParameter (new SteppedParameter ("fiveOfThree", 5, { "low", "mid", "high" }));
        addParameter (new juce::AudioParameterFloat ("continuous", "Continuous", 0.0f, 1.0f, 0.5f));
        addParameter (new SteppedParameter ("oneStep", 1, { "only" }));
        addParameter (new SteppedParameter ("noStep", 0, {}));
    }
    const juce::String getName() const override { return "Kinds"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

using Kind = ParameterDisplayComponent::ControlKind;

struct ParameterControlsTest : MixerFixture
{
    juce::AudioProcessorGraph host;
    juce::AudioProcessorGraph::Node::Ptr node = host.addNode (std::make_unique<KindsProcessor>());

    juce::AudioProcessorParameter& parameter (int index) { return *node->getProcessor()->getParameters()[index]; }
};
} // namespace

TEST_F (ParameterControlsTest, EachParameterGetsTheControlOfItsKind)
{
    struct Case { int index; Kind kind; const char* interpolation; double interval; };
    const Case cases[] = {
        { 0, Kind::booleanControl, "discrete", 0 },
        { 1, Kind::switchControl, "discrete", 0 },
        { 2, Kind::choiceControl, "discrete", 0 },
        { 3, Kind::sliderControl, "linear", 0.25 },  // five steps, three texts
        { 4, Kind::sliderControl, "linear", 0 },     // continuous
        { 5, Kind::sliderControl, "linear", 0 },     // one step: no 1 / (steps - 1)
        { 6, Kind::sliderControl, "linear", 0 },
    };
    for (auto& c : cases)
    {
        auto& p = parameter (c.index);
        SCOPED_TRACE (p.getName (100));
        EXPECT_EQ (ParameterDisplayComponent::chooseControlKind (p), c.kind);
        EXPECT_EQ (ParameterDisplayComponent::interpolationFor (p), c.interpolation);

        ParameterDisplayComponent row (node, p, {});
        EXPECT_EQ (row.getKind(), c.kind);
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 500, 40));
        if (auto* slider = dynamic_cast<SliderParameterComponent*> (row.getControl()))
            EXPECT_DOUBLE_EQ (slider->getSlider().getInterval(), c.interval);
    }

    // The switch shows the texts and sets the value of the text clicked.
    ParameterDisplayComponent switchRow (node, parameter (1), {});
    auto& toggle = *dynamic_cast<SwitchParameterComponent*> (switchRow.getControl());
    EXPECT_EQ (toggle.getOffButton().getButtonText(), "Off");
    EXPECT_EQ (toggle.getOnButton().getButtonText(), "On");
    toggle.getOnButton().triggerClick();
    pumpMessages (20);
    EXPECT_FLOAT_EQ (parameter (1).getValue(), parameter (1).getValueForText ("On"));
    EXPECT_EQ (parameter (1).getCurrentValueAsText(), "On");

    // Controls follow changes made elsewhere, polling faster while they come.
    ParameterDisplayComponent choiceRow (node, parameter (2), {});
    auto& choice = *dynamic_cast<ChoiceParameterComponent*> (choiceRow.getControl());
    EXPECT_EQ (choice.getBox().getNumItems(), 5);
    EXPECT_EQ (choice.getPollingInterval(), 100);
    choice.poll();
    EXPECT_EQ (choice.getPollingInterval(), 110);
    parameter (2).setValueNotifyingHost (parameter (2).getValueForText ("d"));
    choice.poll();
    EXPECT_EQ (choice.getPollingInterval(), 20);
    EXPECT_EQ (choice.getBox().getText(), "d");
    for (int i = 0; i < 40; ++i)
        choice.poll();
    EXPECT_EQ (choice.getPollingInterval(), 250);
}

TEST_F (ParameterControlsTest, CurveTogglesGoThroughTheDocumentAndFollowTheEntry)
{
    const auto gate = addInternal (0, "NoiseGate");
    auto* gateNode = graph (0).getTrack().getNodeForId (gate);
    ASSERT_NE (gateNode, nullptr);

    ParameterAudioProcessorEditor editor (gateNode, entryOf (0, gate));
    ASSERT_EQ (editor.getPanel().getNumRows(), 2);
    EXPECT_EQ (editor.getPanel().getHeight(), 125);
    auto& slider = *dynamic_cast<SliderParameterComponent*> (editor.getPanel().getRow (0)->getControl());
    auto& toggles = slider.getCurveToggles();
    EXPECT_EQ (toggles.makeKey().name, "NoiseGate Threshold");
    EXPECT_EQ (toggles.makeKey().trackId, 0);
    EXPECT_FALSE (toggles.getEditableToggle().getToggleState());

    toggles.getEditableToggle().triggerClick();
    pumpMessages (20);
    PluginParamKey key { {}, 0, (int) gate.uid, 0 };
    auto entry = document.getParameterTree (key);
    EXPECT_EQ (entry[Keys::PluginParamIsEditableByCurve].toString(), "2");
    EXPECT_EQ (entry[Keys::PluginParamCurveIsVisible].toString(), "2");
    EXPECT_TRUE (toggles.getVisibleToggle().getToggleState());

    // A change of the entry made elsewhere shows at once.
    entry.setProperty (Keys::PluginParamCurveIsVisible, 1, nullptr);
    EXPECT_FALSE (toggles.getVisibleToggle().getToggleState());

    toggles.getEditableToggle().triggerClick();
    pumpMessages (20);
    EXPECT_EQ (entry[Keys::PluginParamIsEditableByCurve].toString(), "1");
    EXPECT_FALSE (toggles.getEditableToggle().getToggleState());
}

TEST_F (ParameterControlsTest, TheDebugLogWritesItsLinesOnTheMessageThread)
{
    PluginDebugWindow log (*node->getProcessor());
    EXPECT_EQ (log.getLog().joinIntoString ("\n"), "Parameter debug log started");

    // Reported from another thread, written here.
    std::thread audio ([this]
    {
        parameter (4).beginChangeGesture();
        parameter (4).setValueNotifyingHost (0.5f);
        parameter (4).endChangeGesture();
    });
    audio.join();
    EXPECT_EQ (log.getLog().size(), 1);
    log.flush();
    const auto text = parameter (4).getText (0.5f, 1024).quoted();
    EXPECT_EQ (log.getLog().joinIntoString ("\n"), "Parameter debug log started\n"
                                                   "gesture \"Continuous\" [4]: start\n"
                                                   "parameter change \"Continuous\" [4]: " + text + " (0.5000)\n"
                                                   "gesture \"Continuous\" [4]: end");

    for (int i = 0; i < 420; ++i)
        parameter (4).setValueNotifyingHost ((float) (i % 10) / 10.0f);
    log.flush();
    log.flush();
    EXPECT_LE (log.getLog().size(), 400);
    EXPECT_GE (log.getLog().size(), 300);
}
