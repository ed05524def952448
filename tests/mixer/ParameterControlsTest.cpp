/*
 * Checks how the generic parameter editor picks a control for each kind of parameter, how those
 * controls write to and follow their parameter, how curve toggles go through the document, how the
 * debug log collects lines reported from other threads, and how the parameter table binds curves
 * to discrete parameters. KindsProcessor supplies seven parameters, one for each case the editor
 * tells apart. The fixture hosts one KindsProcessor in its own graph, while KindsInTrack puts
 * another into track 0 together with a matching PluginBlock entry so the table lists its rows.
 * Clicks and asynchronous selections are followed by pumpMessages so that their updates land
 * before the checks.
 */
#include "MixerFixture.h"

#include "audio/plugins/EffectProcessor.h"
#include "mixer/BooleanParameterComponent.h"
#include "mixer/ChoiceParameterComponent.h"
#include "mixer/ParameterAudioProcessorEditor.h"
#include "mixer/PluginDebugWindow.h"
#include "mixer/SliderParameterComponent.h"
#include "mixer/SwitchParameterComponent.h"
#include "mixer/curves/TableParamPluginComponent.h"

#include <thread>

namespace
{
// A float parameter that reports its own step count and value texts.
class SteppedParameter : public juce::AudioParameterFloat
{
public:
    // The range is fixed at 0 to 1 with default 0, and the id serves as the name too. The step
    // count and the texts are independent, so a parameter can report more steps than it has texts.
    SteppedParameter (const juce::String& id, int numSteps, juce::StringArray valueTexts)
        : juce::AudioParameterFloat (id, id, 0.0f, 1.0f, 0.0f), steps (numSteps), texts (std::move (valueTexts))
    {
    }
    // These overrides are all the editor gets to tell this parameter apart from a plain continuous
    // float.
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
    // The order of the addParameter calls fixes the indices 0 to 6 that parameter(), the case
    // tables and KindsInTrack::key rely on. Reordering them breaks every test here.
    KindsProcessor()
    {
        addParameter (new juce::AudioParameterBool ("bool", "Bool", false));
        addParameter (new juce::AudioParameterChoice ("two", "Two", { "Off", "On" }, 0));
        addParameter (new juce::AudioParameterChoice ("five", "Five", { "a", "b", "c", "d", "e" }, 0));
        // Five steps with only three texts is still expected to get a slider, with interval 1 / (5
        // - 1) = 0.25.
        addParameter (new SteppedParameter ("fiveOfThree", 5, { "low", "mid", "high" }));
        addParameter (new juce::AudioParameterFloat ("continuous", "Continuous", 0.0f, 1.0f, 0.5f));
        // One step is expected to get an interval of 0, because 1 / (steps - 1) would divide by
        // zero.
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
    // This is initialised after host only because host is declared first; swapping the two members
    // would add the node to an unconstructed graph.
    juce::AudioProcessorGraph::Node::Ptr node = host.addNode (std::make_unique<KindsProcessor>());

    // Indexes getParameters() with no bounds check, so only the indices 0 to 6 of KindsProcessor
    // are valid.
    juce::AudioProcessorParameter& parameter (int index) { return *node->getProcessor()->getParameters()[index]; }

    // A Kinds processor in track 0's graph with the entries its block would write,
    // listed by a parameter table of 800 x 300.
    struct KindsInTrack
    {
        // One PluginParameter child is written per parameter, keyed by its index. Each child holds
        // its name cut to 68 characters, its current value, the interpolation interpolationFor
        // gives and both curve flags at 1, which the tests read as off, with 2 as on.
        explicit KindsInTrack (ParameterControlsTest& test)
        {
            auto kindsNode = test.graph (0).getTrack().addNode (std::make_unique<KindsProcessor>());
            nodeId = (int) kindsNode->nodeID.uid;
            juce::ValueTree block (Keys::PluginBlock, { { Keys::NodeUniqueID, nodeId }, { Keys::PluginType, "Kinds" } });
            for (auto* p : kindsNode->getProcessor()->getParameters())
                block.addChild (juce::ValueTree (Keys::PluginParameter,
                                                 { { Keys::parameterID, p->getParameterIndex() },
                                                   { Keys::PluginParamName, p->getName (68) },
                                                   { Keys::PluginParamValue, p->getValue() },
                                                   { Keys::Interpolation, ParameterDisplayComponent::interpolationFor (*p) },
                                                   { Keys::PluginParamIsEditableByCurve, 1 },
                                                   { Keys::PluginParamCurveIsVisible, 1 } }),
                                0, nullptr);
            // The block is appended before the table is constructed, so the table is built with
            // the entry already in the tracks tree.
            test.document.getTrackTree (0).appendChild (block, nullptr);
            table = std::make_unique<TableParamPluginComponent> (test.document, test.document.getTracksTree());
            table->setSize (800, 300);
        }

        // Matches both the node id and the parameter index, because the table also lists rows of
        // other nodes in the track. It returns -1 when no row matches, which the callers assert
        // against.
        int rowOf (int parameterIndex) const
        {
            for (int row = 0; row < table->getNumRows(); ++row)
                if ((int) table->getRow (row)[Keys::NodeUniqueID] == nodeId && (int) table->getRow (row)[Keys::parameterID] == parameterIndex)
                    return row;
            return -1;
        }

        // Carries an empty name and track 0; the tests look entries up by node id and parameter
        // index.
        PluginParamKey key (int parameterIndex) const { return { "", 0, nodeId, parameterIndex }; }

        int nodeId = 0;
        std::unique_ptr<TableParamPluginComponent> table;
    };
};
} // namespace

TEST_F (ParameterControlsTest, EachParameterGetsTheControlOfItsKind)
{
    struct Case { int index; Kind kind; const char* interpolation; double interval; };
    // The expected interval is 1 / (steps - 1) only for a stepped slider with more than one step.
    // Five steps give 0.25, while the continuous, one-step and zero-step parameters give 0. The
    // three non-slider kinds interpolate as "discrete" and all sliders as "linear".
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

        // Every row is expected at 500 x 40 at the origin, whatever its control.
        ParameterDisplayComponent row (node, p, {});
        EXPECT_EQ (row.getKind(), c.kind);
        EXPECT_EQ (row.getBounds(), juce::Rectangle<int> (0, 0, 500, 40));
        // Only slider rows have an interval to check; the other controls fail the cast and are
        // skipped.
        if (auto* slider = dynamic_cast<SliderParameterComponent*> (row.getControl()))
            EXPECT_DOUBLE_EQ (slider->getSlider().getInterval(), c.interval);
    }

    // The switch shows the texts and sets the value of the text clicked.
    ParameterDisplayComponent switchRow (node, parameter (1), {});
    // The cast is dereferenced unchecked, relying on parameter 1 having been shown above to get a
    // switchControl.
    auto& toggle = *dynamic_cast<SwitchParameterComponent*> (switchRow.getControl());
    EXPECT_EQ (toggle.getOffButton().getButtonText(), "Off");
    EXPECT_EQ (toggle.getOnButton().getButtonText(), "On");
    toggle.getOnButton().triggerClick();
    pumpMessages (20);
    // Comparing with getValueForText("On") instead of 1.0 keeps the check independent of how the
    // choice normalises its indices.
    EXPECT_FLOAT_EQ (parameter (1).getValue(), parameter (1).getValueForText ("On"));
    EXPECT_EQ (parameter (1).getCurrentValueAsText(), "On");

    // Controls follow changes made elsewhere, polling faster while they come.
    ParameterDisplayComponent choiceRow (node, parameter (2), {});
    auto& choice = *dynamic_cast<ChoiceParameterComponent*> (choiceRow.getControl());
    EXPECT_EQ (choice.getBox().getNumItems(), 5);
    // The interval starts at 100 and an idle poll raises it to 110. A poll that sees the change
    // made through setValueNotifyingHost drops it to 20 and updates the box. The following 40 idle
    // polls bring it back up, where it stops at 250.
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

    // The gate's panel lists two rows, threshold and alpha, matching the two children of its
    // entry.
    ParameterAudioProcessorEditor editor (gateNode, entryOf (0, gate));
    ASSERT_EQ (editor.getPanel().getNumRows(), 2);
    EXPECT_EQ (editor.getPanel().getHeight(), 125);
    auto& slider = *dynamic_cast<SliderParameterComponent*> (editor.getPanel().getRow (0)->getControl());
    auto& toggles = slider.getCurveToggles();
    // The key's name joins the plug-in name and the parameter name, and its track is 0.
    EXPECT_EQ (toggles.makeKey().name, "NoiseGate Threshold");
    EXPECT_EQ (toggles.makeKey().trackId, 0);
    EXPECT_FALSE (toggles.getEditableToggle().getToggleState());

    // One click on the editable toggle writes "2" to both flags, so turning editing on also makes
    // the curve visible.
    toggles.getEditableToggle().triggerClick();
    pumpMessages (20);
    PluginParamKey key { {}, 0, (int) gate.uid, 0 };
    auto entry = document.getParameterTree (key);
    EXPECT_EQ (entry[Keys::PluginParamIsEditableByCurve].toString(), "2");
    EXPECT_EQ (entry[Keys::PluginParamCurveIsVisible].toString(), "2");
    EXPECT_TRUE (toggles.getVisibleToggle().getToggleState());

    // A change of the entry made elsewhere shows at once.
    entry.setProperty (Keys::PluginParamCurveIsVisible, 1, nullptr);
    // No messages are pumped before this check, so the toggle must follow the entry as soon as the
    // property changes.
    EXPECT_FALSE (toggles.getVisibleToggle().getToggleState());

    // Turning editing off writes "1" back to the editable flag only; the visible flag is not
    // checked here.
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
    // After the join the log still holds only its first line, since lines reported off the message
    // thread wait until flush writes them.
    audio.join();
    EXPECT_EQ (log.getLog().size(), 1);
    log.flush();
    // The expected text comes from the parameter's own getText, so the check does not assume how
    // 0.5 is formatted. The raw value is printed to four decimals.
    const auto text = parameter (4).getText (0.5f, 1024).quoted();
    EXPECT_EQ (log.getLog().joinIntoString ("\n"), "Parameter debug log started\n"
                                                   "gesture \"Continuous\" [4]: start\n"
                                                   "parameter change \"Continuous\" [4]: " + text + " (0.5000)\n"
                                                   "gesture \"Continuous\" [4]: end");

    // With all lines kept, the log would reach 1 + 3 + 420 = 424 lines. The bounds of 300 to 400
    // accept a cap without fixing how many lines are dropped.
    for (int i = 0; i < 420; ++i)
        parameter (4).setValueNotifyingHost ((float) (i % 10) / 10.0f);
    log.flush();
    log.flush();
    EXPECT_LE (log.getLog().size(), 400);
    EXPECT_GE (log.getLog().size(), 300);
}

TEST_F (ParameterControlsTest, TheTableBindsADiscreteParameterToTheValuesOfItsSteps)
{
    KindsInTrack kinds (*this);
    struct Case { int index; juce::Array<double> values; };
    const Case cases[] = {
        { 0, { 0.0, 1.0 } },                     // boolean
        { 1, { 0.0, 1.0 } },                     // two choices
        { 2, { 0.0, 0.25, 0.5, 0.75, 1.0 } },    // five choices
    };
    for (auto& c : cases)
    {
        const int row = kinds.rowOf (c.index);
        ASSERT_GE (row, 0) << c.index;
        // Setting the editable cell to 2 is expected to create an envelope editor with hold
        // interpolation. Its discrete values are spread evenly over the steps, 1 / (5 - 1) = 0.25
        // apart for five choices. The same values must be read back from the document entry.
        kinds.table->setCurveCell (row, TableParamPluginComponent::editableColumn, 2);
        auto* curve = document.getParamEnvelopeEditors()[document.findParamEnvelopeEditor (kinds.key (c.index))];
        ASSERT_NE (curve, nullptr) << c.index;
        EXPECT_EQ (curve->getCurve().getInterpolation(), (int) ParameterCurve::Curve::hold) << c.index;
        EXPECT_EQ (curve->getCurve().discreteValues, c.values) << c.index;
        EXPECT_EQ (ParameterCurve::readDiscreteValues (document.getParameterTree (kinds.key (c.index))), c.values) << c.index;

        // A point moved up goes to the next value of the parameter, not back to 0.
        curve->getCurve().movePoint (0, 0.0, 0.8);
        EXPECT_DOUBLE_EQ (curve->getValueAt (0.0), c.index == 2 ? 0.75 : 1.0) << c.index;
    }
}

TEST_F (ParameterControlsTest, AChoiceInTheTableStandsWhenARefreshOvertakesIt)
{
    KindsInTrack kinds (*this);
    const int row = kinds.rowOf (4);
    ASSERT_GE (row, 0);
    // The cell is fetched anew on each call rather than kept, so every check reads the cell the
    // table shows after any refresh.
    auto cellOf = [&] (int column)
    {
        return dynamic_cast<TableParamPluginComponent::CurveColumnCustomComponent*> (
            kinds.table->getTable().getCellComponent (column, row));
    };
    ASSERT_NE (cellOf (TableParamPluginComponent::editableColumn), nullptr);

    // Another change of the tracks entry has a refresh of the table on its way
    // when the user picks "Yes", whose change the box announces later.
    document.setTrackProperty (Keys::TrackNumber, 1);
    // The asynchronous notification makes the box report its change only after the refresh queued
    // by setTrackProperty.
    cellOf (TableParamPluginComponent::editableColumn)->getComboBox().setSelectedId (2, juce::sendNotificationAsync);
    pumpMessages (30);

    // The pick must stand after the refresh: the entry holds "2", an envelope editor exists, and
    // both columns show 2 because the visible flag follows editing.
    EXPECT_EQ (document.getParameterTree (kinds.key (4))[Keys::PluginParamIsEditableByCurve].toString(), "2");
    EXPECT_GE (document.findParamEnvelopeEditor (kinds.key (4)), 0);
    EXPECT_EQ (cellOf (TableParamPluginComponent::editableColumn)->getComboBox().getSelectedId(), 2);
    EXPECT_EQ (cellOf (TableParamPluginComponent::visibleColumn)->getComboBox().getSelectedId(), 2);

    // "No" in the visible column alone hides the curve and keeps editing on.
    cellOf (TableParamPluginComponent::visibleColumn)->getComboBox().setSelectedId (1, juce::sendNotificationAsync);
    pumpMessages (30);
    EXPECT_EQ (document.getParameterTree (kinds.key (4))[Keys::PluginParamIsEditableByCurve].toString(), "2");
    EXPECT_EQ (document.getParameterTree (kinds.key (4))[Keys::PluginParamCurveIsVisible].toString(), "1");
    EXPECT_EQ (cellOf (TableParamPluginComponent::visibleColumn)->getComboBox().getSelectedId(), 1);
}
