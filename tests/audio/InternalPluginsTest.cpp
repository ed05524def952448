/*
 * Tests the internal plugin format and the four processors it wraps: the descriptions it lists,
 * creation by name, and an InternalPlugin wrapper that forwards parameters, bus layouts, state and
 * editors to its inner processor. Each test builds its own instances through create, which goes
 * through the format at the shared rate and blockSize, so tests share no state. Where a test needs
 * particular buses, it enables them or sets a layout before prepareToPlay, and prepareToPlay comes
 * before any processing. The noise gate tests use runGate, which feeds four-channel buffers with
 * the main pair first and the side-chain pair after it. The gain, surround and reverb tests
 * compare processed samples exactly against computed values or the framework reverb.
 */
#include "AudioTestSupport.h"

#include "audio/plugins/GainProcessor.h"
#include "audio/plugins/InternalPlugin.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "audio/plugins/SurroundEditor.h"
#include "audio/plugins/SurroundProcessor.h"

using namespace audiotest;

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;
using Set = juce::AudioChannelSet;

// Looks the name up in a fresh InternalPluginFormat and builds an instance for the shared rate and
// blockSize. An unknown name gives an empty pointer and the format's error text is dropped, so
// callers check the result with ASSERT_NE.
std::unique_ptr<juce::AudioPluginInstance> create (const juce::String& name)
{
    InternalPluginFormat format;
    auto* description = format.findDescription (name);
    if (description == nullptr)
        return {};
    juce::String error;
    return format.createInstanceFromDescription (*description, rate, blockSize, error);
}

// The hash written as the uid: h = 31·h + character, wrapping in 32 bits.
int expectedHash (const juce::String& text)
{
    // After each step h stays in [0, 2^32), so 31·h plus a character code fits easily in 64 bits.
    // The final cast reinterprets the low 32 bits as a signed int. For "ab": 0 → 97 → 31·97 + 98 =
    // 3105.
    int64_t h = 0;
    for (auto c : text)
        h = (31 * h + (int64_t) c) % 4294967296LL;
    return (int) (uint32_t) h;
}

// Buses follow the order of the given sets, so the first input set is the main bus; in the gate
// tests below, the second input set is the side-chain bus.
Layout layout (std::initializer_list<Set> inputs, std::initializer_list<Set> outputs)
{
    Layout result;
    for (auto& set : inputs)
        result.inputBuses.add (set);
    for (auto& set : outputs)
        result.outputBuses.add (set);
    return result;
}

// processBlock needs a MIDI buffer, so every call here gets an empty one that is dropped
// afterwards.
void process (juce::AudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

// Every channel holds the same constant; for example, filled (4, n, 1.0f) gives four channels of
// ones.
juce::AudioBuffer<float> filled (int channels, int samples, float value)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, samples);
    return buffer;
}

// Collects only direct children that are TextButtons, in child order, which is the order the tests
// compare them in (L, then R).
juce::Array<juce::TextButton*> buttonsOf (juce::Component& editor)
{
    juce::Array<juce::TextButton*> buttons;
    for (auto* child : editor.getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons.add (button);
    return buttons;
}

// The first child with a matching name decides the result. If that child is not a Label, or if no
// child matches, the result is null. Callers dereference the result directly, so the label has to
// exist.
juce::Label* labelNamed (juce::Component& editor, const juce::String& name)
{
    for (auto* child : editor.getChildren())
        if (child->getName() == name)
            return dynamic_cast<juce::Label*> (child);
    return nullptr;
}

// Counts what a parameter's listeners hear.
struct HeardValues : juce::AudioProcessorParameter::Listener
{
    // Appends every reported value in order, so a test can check both how many notifications
    // arrived and in what sequence.
    void parameterValueChanged (int, float value) override { values.add (value); }
    // Gesture begin and end are ignored.
    void parameterGestureChanged (int, bool) override {}
    juce::Array<float> values;
};
} // namespace

//==============================================================================
TEST (InternalFormat, DescribesItsSixPluginsInCreatorOrder)
{
    // Only the four wrapped processors are listed here; Audio Input and Audio Output are checked
    // only for their place in the name order.
    struct Expected { const char* name; const char* category; int inputs, outputs; };
    const Expected wrapped[] = { { "Gain PlugIn", "Generator", 0, 0 },
                                 { "Reverb", "Effect", 2, 2 },
                                 { "NoiseGate", "Effect", 4, 2 },
                                 { "Surround PlugIn", "Effect", 2, 2 } };

    InternalPluginFormat format;
    EXPECT_EQ (format.getName(), "Internal");
    juce::StringArray names;
    // getDescriptions keeps creation order, so the comparison also fixes the order: the two I/O
    // entries sit on either side of Gain PlugIn.
    for (auto& description : format.getDescriptions())
        names.add (description.name);
    EXPECT_EQ (names, juce::StringArray ({ "Audio Input", "Gain PlugIn", "Audio Output", "Reverb", "NoiseGate", "Surround PlugIn" }));

    for (auto& expected : wrapped)
    {
        SCOPED_TRACE (expected.name);
        // ASSERT_NE ends the test on a null result, since the checks below dereference it.
        auto* description = format.findDescription (expected.name);
        ASSERT_NE (description, nullptr);
        EXPECT_EQ (description->descriptiveName, expected.name);
        EXPECT_EQ (description->pluginFormatName, "Internal");
        EXPECT_EQ (description->category, expected.category);
        EXPECT_EQ (description->manufacturerName, "JUCE");
        EXPECT_EQ (description->version, "3.0.1");
        EXPECT_EQ (description->fileOrIdentifier, expected.name);
        // The uid is recomputed from the name with the helper's hash, so renaming a plugin also
        // changes its uid.
        EXPECT_EQ (description->uniqueId, expectedHash (expected.name));
        EXPECT_FALSE (description->isInstrument);
        // Gain PlugIn is described with zero channels, even though its processor becomes stereo
        // once its buses are enabled (see BusLayoutFollowsTheInnerProcessor).
        EXPECT_EQ (description->numInputChannels, expected.inputs);
        EXPECT_EQ (description->numOutputChannels, expected.outputs);
    }
}

TEST (InternalFormat, CreatesByNameAndRefusesAnUnknownName)
{
    InternalPluginFormat format;
    juce::String error;
    // Every description, the I/O ones included, must produce an instance with a matching name and
    // leave the error string empty.
    for (auto& description : format.getDescriptions())
    {
        auto instance = format.createInstanceFromDescription (description, rate, blockSize, error);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getName(), description.name);
        EXPECT_TRUE (error.isEmpty());
    }

    // A description with only its name set is enough, because lookup goes by name; an unknown name
    // yields null and a fixed message.
    juce::PluginDescription chorus;
    chorus.name = "Chorus";
    EXPECT_EQ (format.createInstanceFromDescription (chorus, rate, blockSize, error), nullptr);
    EXPECT_EQ (error, "Invalid internal plugin name");
}

TEST (InternalFormat, WrappedPluginsShowTheirProcessorsParameters)
{
    struct Expected { const char* plugin; juce::StringArray ids, names; std::vector<float> defaults; };
    // Reverb and Surround have no parameters, so for them the inner loop never runs and only the
    // bypass and program checks apply. Defaults are given as normalised values in 0..1.
    const Expected table[] = { { "Gain PlugIn", { "gain" }, { "Gain" }, { 0.5f } },
                               { "NoiseGate", { "threshold", "alpha" }, { "Threshold", "Alpha" }, { 0.5f, 0.8f } },
                               { "Reverb", {}, {}, {} },
                               { "Surround PlugIn", {}, {}, {} } };

    for (auto& expected : table)
    {
        SCOPED_TRACE (expected.plugin);
        auto instance = create (expected.plugin);
        ASSERT_NE (instance, nullptr);
        const auto& parameters = instance->getParameters();
        ASSERT_EQ (parameters.size(), expected.ids.size());
        for (int i = 0; i < parameters.size(); ++i)
        {
            // getHostedParameter supplies the ID and getParameters the plain parameter; both use
            // the same index, and each parameter must report its own position as its index.
            EXPECT_EQ (instance->getHostedParameter (i)->getParameterID(), expected.ids[i]);
            EXPECT_EQ (parameters[i]->getName (100), expected.names[i]);
            EXPECT_EQ (parameters[i]->getParameterIndex(), i);
            EXPECT_FLOAT_EQ (parameters[i]->getDefaultValue(), expected.defaults[(size_t) i]);
            EXPECT_FLOAT_EQ (parameters[i]->getValue(), expected.defaults[(size_t) i]);
            EXPECT_TRUE (parameters[i]->isAutomatable());
            EXPECT_FALSE (parameters[i]->isDiscrete());
            // Each parameter is continuous and uses the framework's default step count.
            EXPECT_EQ (parameters[i]->getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        }
        EXPECT_EQ (instance->getBypassParameter(), nullptr);
        EXPECT_EQ (instance->getNumPrograms(), 1);
    }
}

TEST (InternalPlugin, ParametersReachTheInnerProcessorBothWays)
{
    auto instance = create ("Gain PlugIn");
    // The reference dynamic_cast throws std::bad_cast if the instance is not an InternalPlugin, so
    // this line also checks the wrapper type.
    auto& wrapper = dynamic_cast<InternalPlugin&> (*instance);
    auto* outer = instance->getParameters()[0];
    auto* inner = wrapper.getInnerProcessor().getParameters()[0];
    HeardValues heard;
    outer->addListener (&heard);

    // Host to processor: the gain that processing reads.
    ASSERT_TRUE (instance->enableAllBuses());
    instance->prepareToPlay (rate, blockSize);
    outer->setValueNotifyingHost (0.25f);
    // A value set on the host side reaches the inner parameter at once, with no processed block in
    // between.
    EXPECT_FLOAT_EQ (inner->getValue(), 0.25f);
    auto buffer = filled (2, blockSize, 1.0f);
    process (*instance, buffer);
    // Sample 7 of channel 1 is an arbitrary point in the all-ones block; 1 × 0.25 = 0.25 shows
    // that processing read the forwarded gain.
    EXPECT_FLOAT_EQ (buffer.getSample (1, 7), 0.25f);

    // Processor to host: a change made inside (a restored state) is heard outside.
    inner->setValueNotifyingHost (0.75f);
    EXPECT_FLOAT_EQ (outer->getValue(), 0.75f);
    // Each direction notifies the outer listener exactly once with no echo: the host set gives
    // 0.25 and the inner set gives 0.75.
    EXPECT_EQ (heard.values, juce::Array<float> ({ 0.25f, 0.75f }));
    outer->removeListener (&heard);

    // The generic editor is the wrapper's, so it shows the parameters the host moves.
    auto* editor = instance->createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    // The editor refers back to the wrapper, not to the inner processor.
    EXPECT_EQ (&editor->processor, instance.get());
    // editorBeingDeleted comes before delete so the processor lets go of the editor first.
    instance->editorBeingDeleted (editor);
    delete editor;
}

TEST (InternalPlugin, BusLayoutFollowsTheInnerProcessor)
{
    auto instance = create ("Surround PlugIn");
    auto& inner = dynamic_cast<InternalPlugin&> (*instance).getInnerProcessor();

    const auto fiveOne = layout ({ Set::create5point1() }, { Set::create5point1() });
    EXPECT_TRUE (instance->setBusesLayout (fiveOne));
    // When the wrapper accepts a layout it also sets it on the inner processor, so both report the
    // same 5.1 layout.
    EXPECT_EQ (inner.getBusesLayout(), fiveOne);

    // Layouts the processor refuses leave both on 5.1.
    for (auto& refused : { layout ({ Set::discreteChannels (6) }, { Set::discreteChannels (6) }),
                           layout ({ Set::stereo() }, { Set::mono() }),
                           layout ({ Set::disabled() }, { Set::disabled() }) })
    {
        EXPECT_FALSE (instance->setBusesLayout (refused));
        EXPECT_EQ (instance->getBusesLayout(), fiveOne);
        EXPECT_EQ (inner.getBusesLayout(), fiveOne);
    }

    // No bus is added or removed that the processor would not add or remove too.
    EXPECT_FALSE (instance->addBus (true));
    EXPECT_FALSE (instance->removeBus (false));
    EXPECT_EQ (instance->getBusCount (true), inner.getBusCount (true));
    EXPECT_EQ (instance->getBusCount (false), inner.getBusCount (false));

    // The gain's disabled buses come on together.
    auto gain = create ("Gain PlugIn");
    // enableAllBuses on the wrapper also turns on the inner processor's buses, giving one stereo
    // input and one stereo output.
    ASSERT_TRUE (gain->enableAllBuses());
    EXPECT_EQ (dynamic_cast<InternalPlugin&> (*gain).getInnerProcessor().getBusesLayout(),
               layout ({ Set::stereo() }, { Set::stereo() }));
}

//==============================================================================
TEST (GainPlugin, MultipliesEveryChannel)
{
    auto instance = create ("Gain PlugIn");
    ASSERT_TRUE (instance->enableAllBuses());
    instance->prepareToPlay (rate, blockSize);

    for (float gain : { 0.5f, 1.0f, 0.0f })
    {
        SCOPED_TRACE (gain);
        // The gain is set through the host-side parameter before each block. A gain of 0.0 checks
        // that a zero gain silences the signal rather than passing it through.
        instance->getParameters()[0]->setValueNotifyingHost (gain);

        juce::AudioBuffer<float> buffer (2, blockSize);
        // Fills a ramp that starts at −0.2 at sample 0 and rises 0.001 per sample, negated on
        // channel 1. Every sample differs, so a channel swap or an offset would show.
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (c, i, 0.001f * (float) (i - 200) * (c == 0 ? 1.0f : -1.0f));
        auto expected = buffer;
        process (*instance, buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i) * gain) << c << ":" << i;

        // The double-precision processBlock overload must apply the same gain: for the first
        // value, 0.8 × 0.5 = 0.4.
        juce::AudioBuffer<double> doubles (2, 4);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (doubles.getWritePointer (c), 0.8, 4);
        juce::MidiBuffer midi;
        instance->processBlock (doubles, midi);
        EXPECT_DOUBLE_EQ (doubles.getSample (1, 3), 0.8 * gain);
    }
}

TEST (InternalPlugin, StateSavesAndRestoresTheParameters)
{
    auto gain = create ("Gain PlugIn");
    auto* parameter = gain->getParameters()[0];
    parameter->setValueNotifyingHost (0.25f);

    juce::MemoryBlock state;
    // The gain's state holds exactly its one parameter value, and those four bytes are compared
    // with a fixed table.
    gain->getStateInformation (state);
    const uint8_t quarter[] = { 0x00, 0x00, 0x80, 0x3e };
    EXPECT_EQ (state, juce::MemoryBlock (quarter, sizeof (quarter)));

    HeardValues heard;
    parameter->addListener (&heard);
    parameter->setValueNotifyingHost (0.9f);
    // Restoring overwrites 0.9 with the saved value and notifies listeners, so the last value
    // heard is the restored one.
    gain->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);
    EXPECT_EQ (heard.values.getLast(), 0.25f);
    parameter->removeListener (&heard);

    // Short or non-finite data changes nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Three inputs that must be ignored: a non-finite value of the right size, three bytes of an
    // otherwise accepted table, and no data at all.
    gain->setStateInformation (&nan, sizeof (nan));
    gain->setStateInformation (quarter, 3);
    gain->setStateInformation (nullptr, 0);
    EXPECT_FLOAT_EQ (parameter->getValue(), 0.25f);

    auto gate = create ("NoiseGate");
    gate->getParameters()[0]->setValueNotifyingHost (0.125f);
    gate->getParameters()[1]->setValueNotifyingHost (0.375f);
    state.reset();
    gate->getStateInformation (state);
    // Two parameters give eight bytes, four per value, and a fresh instance restores both in
    // order.
    ASSERT_EQ (state.getSize(), 8u);
    auto restored = create ("NoiseGate");
    restored->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_FLOAT_EQ (restored->getParameters()[0]->getValue(), 0.125f);
    EXPECT_FLOAT_EQ (restored->getParameters()[1]->getValue(), 0.375f);

    // Processors without parameters write an empty state.
    for (auto* stateless : { "Reverb", "Surround PlugIn" })
    {
        state.reset();
        create (stateless)->getStateInformation (state);
        EXPECT_EQ (state.getSize(), 0u) << stateless;
    }
}

//==============================================================================
namespace
{
// A prepared gate with threshold 0.5 and no smoothing, so the level is the
// side-chain mean.
std::unique_ptr<juce::AudioPluginInstance> makeGate()
{
    auto gate = create ("NoiseGate");
    gate->getParameters()[1]->setValueNotifyingHost (0.0f);
    // No layout is set here; runGate then feeds the gate four-channel buffers, main channels first
    // and side-chain last.
    gate->prepareToPlay (rate, blockSize);
    return gate;
}

// Runs the gate block by block over main channels of 1 and the given
// side-chain; returns main channel 0 (channel 1 must match it).
std::vector<float> runGate (juce::AudioProcessor& gate, const std::vector<float>& side)
{
    std::vector<float> out;
    // Walks the side-chain in blockSize steps, and the last block is shorter when the length is
    // not a multiple: 100 samples with blocks of 64 give blocks of 64 and 36.
    for (size_t start = 0; start < side.size(); start += (size_t) blockSize)
    {
        const int n = (int) juce::jmin ((size_t) blockSize, side.size() - start);
        // All four channels start at 1, then channels 2 and 3 are overwritten with the side-chain.
        // Main channels 0 and 1 therefore carry a constant 1, so the output reads 1 where the gate
        // is open and 0 where it is shut.
        auto buffer = filled (4, n, 1.0f);
        for (int c = 2; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, side[start + (size_t) i]);
        process (gate, buffer);
        for (int i = 0; i < n; ++i)
        {
            // The non-fatal check lets every sample still be collected.
            EXPECT_EQ (buffer.getSample (1, i), buffer.getSample (0, i));
            out.push_back (buffer.getSample (0, i));
        }
    }
    return out;
}
} // namespace

TEST (NoiseGatePlugin, StaysShutBelowTheThreshold)
{
    auto gate = makeGate();
    // Feeds one second of side-chain at 0.49, just under the 0.5 threshold. With no smoothing the
    // level never reaches the threshold, so every output sample stays 0.
    const auto out = runGate (*gate, std::vector<float> ((size_t) rate, 0.49f));
    EXPECT_TRUE (std::all_of (out.begin(), out.end(), [] (float x) { return x == 0.0f; }));
}

TEST (NoiseGatePlugin, OpensForOneSecondAfterTheLastLoudSample)
{
    auto gate = makeGate();
    std::vector<float> side ((size_t) (2 * rate), 0.0f);
    // The side-chain is silent for two seconds except for 100 samples at indices 1000..1099. Their
    // value, 0.5, equals the threshold and still opens the gate, so reaching the threshold counts
    // as loud.
    std::fill (side.begin() + 1000, side.begin() + 1100, 0.5f);
    const auto out = runGate (*gate, side);

    const int lastLoud = 1099, hold = (int) rate;
    for (int i = 0; i < (int) out.size(); ++i)
        ASSERT_EQ (out[(size_t) i], (i >= 1000 && i < lastLoud + hold) ? 1.0f : 0.0f) << i;
}

TEST (NoiseGatePlugin, WithoutSideChainChannelsTheLevelStaysUsable)
{
    auto gate = makeGate();

    // No side-chain bus: shut, and the level stays a number.
    ASSERT_TRUE (gate->setBusesLayout (layout ({ Set::stereo(), Set::disabled() }, { Set::stereo() })));
    auto buffer = filled (2, blockSize, 1.0f);
    process (*gate, buffer);
    EXPECT_TRUE (isSilent (buffer));

    // A buffer narrower than the layout is read no further than it goes.
    ASSERT_TRUE (gate->setBusesLayout (layout ({ Set::stereo(), Set::stereo() }, { Set::stereo() })));
    buffer = filled (2, blockSize, 1.0f);
    process (*gate, buffer);
    EXPECT_TRUE (isSilent (buffer));

    // The side-chain back: a loud sample opens the gate.
    std::vector<float> side ((size_t) blockSize, 0.0f);
    side[10] = 1.0f;
    const auto out = runGate (*gate, side);
    EXPECT_EQ (out[9], 0.0f);
    EXPECT_EQ (out[10], 1.0f);
    EXPECT_EQ (out.back(), 1.0f);
}

TEST (NoiseGatePlugin, InAGraphHearsItsSideChainOnTheChannelsAfterTheMainOnes)
{
    using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    juce::AudioProcessorGraph graph;
    // The graph has four input and two output channels, so its input node offers channels 0–3 and
    // its output node 0–1.
    graph.setPlayConfigDetails (4, 2, rate, blockSize);
    auto input = graph.addNode (std::make_unique<IO> (IO::audioInputNode));
    auto gate = graph.addNode (makeGate());
    auto output = graph.addNode (std::make_unique<IO> (IO::audioOutputNode));
    // Graph inputs 0–3 go straight to the gate's channels 0–3, so the gate's channels 2 and 3, the
    // ones after the main pair, are its side-chain.
    for (int c = 0; c < 4; ++c)
        ASSERT_TRUE (graph.addConnection ({ { input->nodeID, c }, { gate->nodeID, c } }));
    for (int c = 0; c < 2; ++c)
        ASSERT_TRUE (graph.addConnection ({ { gate->nodeID, c }, { output->nodeID, c } }));
    graph.prepareToPlay (rate, blockSize);

    auto buffer = filled (4, blockSize, 1.0f);
    // In the first block the main channels are at 1 and the side-chain is silent, so the gate's
    // output channel 0 is all zero.
    buffer.clear (2, 0, blockSize);
    buffer.clear (3, 0, blockSize);
    process (graph, buffer);
    EXPECT_EQ (buffer.getMagnitude (0, 0, blockSize), 0.0f);

    // In the second block the side-chain is at 1 too, which opens the gate from the first sample
    // to the last.
    buffer = filled (4, blockSize, 1.0f);
    process (graph, buffer);
    EXPECT_EQ (buffer.getSample (0, 0), 1.0f);
    EXPECT_EQ (buffer.getSample (1, blockSize - 1), 1.0f);
    graph.releaseResources();
}

//==============================================================================
TEST (SurroundPlugin, ChecksTheChannelsThatBothThePreparationAndTheBufferHave)
{
    auto instance = create ("Surround PlugIn");
    auto& surround = dynamic_cast<SurroundProcessor&> (dynamic_cast<InternalPlugin&> (*instance).getInnerProcessor());

    // Prepared for 5.1, given two channels.
    ASSERT_TRUE (instance->setBusesLayout (layout ({ Set::create5point1() }, { Set::create5point1() })));
    instance->prepareToPlay (rate, blockSize);
    auto narrow = filled (2, blockSize, 0.2f);
    // Prepared for six channels but given two: only channels 0 and 1 are measured, and the 0.2
    // signal makes them active while 2–5 stay inactive.
    process (*instance, narrow);
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ (surround.channelIsActive (c), c < 2) << c;

    // Prepared for stereo, given eight.
    ASSERT_TRUE (instance->setBusesLayout (layout ({ Set::stereo() }, { Set::stereo() })));
    instance->prepareToPlay (rate, blockSize);

    auto wide = filled (8, blockSize, 0.2f);
    // Prepared for two channels but given eight: activity again covers only the channels both
    // have, and with nothing clicked every sample passes through at 0.2.
    process (*instance, wide);
    for (int c = 0; c < 8; ++c)
    {
        EXPECT_EQ (surround.channelIsActive (c), c < 2) << c;
        EXPECT_EQ (wide.getSample (c, blockSize - 1), 0.2f) << c; // no tone before a click
    }
    // Indices below 0 or at maxChannels report false.
    EXPECT_FALSE (surround.channelIsActive (-1));
    EXPECT_FALSE (surround.channelIsActive (SurroundProcessor::maxChannels));

    // A click on a channel beyond the prepared ones still plays in a buffer that has it.
    surround.channelClicked (5);
    wide.clear();
    process (*instance, wide);
    EXPECT_NE (wide.getSample (5, 1), 0.0f);
    EXPECT_EQ (wide.getSample (4, 1), 0.0f);
}

TEST (SurroundPlugin, ActivityLastsHalfASecondAndAClickPlaysOneSecondOfTone)
{
    auto instance = create ("Surround PlugIn");
    auto& surround = dynamic_cast<SurroundProcessor&> (dynamic_cast<InternalPlugin&> (*instance).getInnerProcessor());
    // No layout is set, and only channels 0 and 1 are used below.
    instance->prepareToPlay (rate, blockSize);

    auto buffer = filled (2, blockSize, 0.0f);
    // Writing 0.2 to channel 0 alone makes only that channel active.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.2f, blockSize);
    process (*instance, buffer);
    EXPECT_TRUE (surround.channelIsActive (0));
    EXPECT_FALSE (surround.channelIsActive (1));

    // Silence: the level falls under 0.1 after three samples; the channel
    // then stays active for 0.5 s, counted in whole blocks.
    for (int block = 1; block <= 47; ++block)
    {
        buffer.clear();
        process (*instance, buffer);
        EXPECT_EQ (surround.channelIsActive (0), block <= 46) << block;
    }

    surround.channelClicked (1);
    // omega is the phase step per sample of a 440 Hz sine at the test rate.
    const auto omega = (float) (juce::MathConstants<double>::twoPi * 440.0 / rate);
    const int toneLength = (int) rate;
    // Covers the tone's length plus two extra blocks, so the silence after the tone is checked
    // too.
    for (int start = 0; start < toneLength + 2 * blockSize; start += blockSize)
    {
        buffer.clear();
        process (*instance, buffer);
        for (int i = 0; i < blockSize; ++i)
        {
            const int p = start + i;
            // The clicked channel 1 must equal sin(p·omega) exactly for rate samples and then 0,
            // with p counted from the first block processed after the click. Channel 0 stays
            // silent throughout.
            ASSERT_EQ (buffer.getSample (1, i), p < toneLength ? std::sin ((float) p * omega) : 0.0f) << p;
            ASSERT_EQ (buffer.getSample (0, i), 0.0f) << p;
        }
    }
}

TEST (SurroundPlugin, EditorShowsOneButtonPerOutputChannel)
{
    auto instance = create ("Surround PlugIn");
    auto& surround = dynamic_cast<SurroundProcessor&> (dynamic_cast<InternalPlugin&> (*instance).getInnerProcessor());
    instance->prepareToPlay (rate, blockSize);
    std::unique_ptr<juce::AudioProcessorEditor> editor (instance->createEditorIfNeeded());
    ASSERT_NE (dynamic_cast<SurroundEditor*> (editor.get()), nullptr);
    // The editor opens at 600 by 100.
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (0, 0, 600, 100));

    auto buttons = buttonsOf (*editor);
    ASSERT_EQ (buttons.size(), 2);
    EXPECT_EQ (buttons[0]->getButtonText(), "L");
    EXPECT_EQ (buttons[1]->getButtonText(), "R");
    // The two buttons share the 600-pixel width at 300 each and are 84 high.
    EXPECT_EQ (buttons[1]->getBounds(), juce::Rectangle<int> (300, 0, 300, 84));
    EXPECT_FALSE (labelNamed (*editor, "noChannelsLabel")->isVisible());
    // The title label shows the description of the current layout, which here is stereo.
    EXPECT_EQ (labelNamed (*editor, "LayoutTitleLabel")->getText(), Set::stereo().getDescription());

    // Activity lights a button.
    const auto& lf = editor->getLookAndFeel();
    const auto colourOf = [] (juce::TextButton* b) { return b->findColour (juce::TextButton::buttonColourId); };
    // An idle channel's button uses the look-and-feel's slider track colour, while an active one
    // uses the thumb colour.
    EXPECT_EQ (colourOf (buttons[0]), lf.findColour (juce::Slider::trackColourId));
    auto buffer = filled (2, blockSize, 0.0f);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 0.5f, blockSize);
    process (*instance, buffer);
    // Button colours change only when refreshChannels runs, so it is called here directly after
    // processing.
    dynamic_cast<SurroundEditor&> (*editor).refreshChannels();
    EXPECT_EQ (colourOf (buttons[0]), lf.findColour (juce::Slider::thumbColourId));
    EXPECT_EQ (colourOf (buttons[1]), lf.findColour (juce::Slider::trackColourId));

    // A click plays the tone on its channel.
    buttons[1]->triggerClick();
    pumpMessages (20);
    buffer.clear();
    process (*instance, buffer);
    EXPECT_NE (buffer.getSample (1, 1), 0.0f);
    EXPECT_EQ (buffer.getSample (0, 1), 0.0f);

    // A new layout reaches the editor after the next prepare, by an asynchronous update.
    ASSERT_TRUE (instance->setBusesLayout (layout ({ Set::create5point1() }, { Set::create5point1() })));
    instance->prepareToPlay (rate, blockSize);
    // Right after prepare the editor still shows two buttons; only once messages are pumped does
    // it rebuild for 5.1 with six.
    EXPECT_EQ (buttonsOf (*editor).size(), 2);
    pumpMessages (50);
    EXPECT_EQ (buttonsOf (*editor).size(), 6);
    // Channel 5 is new in this layout and starts inactive.
    EXPECT_FALSE (surround.channelIsActive (5));

    // Tells the processor its editor is going away before the editor is destroyed.
    instance->editorBeingDeleted (editor.get());
    editor.reset();

    // On a processor without output channels: "Input disabled" and no button.
    GainProcessor disabled;
    // A GainProcessor built directly has no output channels enabled, so the editor shows the Input
    // disabled label and no buttons.
    SurroundEditor empty (disabled);
    EXPECT_TRUE (buttonsOf (empty).isEmpty());
    EXPECT_TRUE (labelNamed (empty, "noChannelsLabel")->isVisible());
    EXPECT_EQ (labelNamed (empty, "noChannelsLabel")->getText(), "Input disabled");
}

//==============================================================================
TEST (ReverbPluginTest, ProcessesTwoChannelsAndSilencesTheRest)
{
    auto reverb = create ("Reverb");
    // The reverb offers no editor.
    EXPECT_FALSE (reverb->hasEditor());
    reverb->prepareToPlay (rate, blockSize);
    const int length = 8192; // longer than the reverb's delays

    juce::AudioBuffer<float> buffer (3, length);
    buffer.clear();
    // Places an impulse at sample 0 on all three channels.
    for (int c = 0; c < 3; ++c)
        buffer.setSample (c, 0, 1.0f);
    process (*reverb, buffer);

    // Channels 0 and 1 carry a tail after the impulse, while channel 2 is cleared completely, the
    // impulse included.
    EXPECT_GT (buffer.getMagnitude (0, 1, length - 1), 0.0f);
    EXPECT_GT (buffer.getMagnitude (1, 1, length - 1), 0.0f);
    EXPECT_EQ (buffer.getMagnitude (2, 0, length), 0.0f);

    // One channel in mono.
    reverb->reset();
    juce::AudioBuffer<float> mono (1, length);
    mono.clear();
    mono.setSample (0, 0, 1.0f);
    process (*reverb, mono);
    // A single-channel buffer is processed too and produces a tail after sample 0.
    EXPECT_GT (mono.getMagnitude (0, 1, length - 1), 0.0f);
}

TEST (ReverbPluginTest, SoundsExactlyAsTheFrameworkReverb)
{
    // Denormal flushing applies to both the plugin and the reference inside this scope, so both
    // take the same arithmetic path and exact equality can hold.
    const juce::ScopedNoDenormals noDenormals;
    for (const int channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        auto plugin = create ("Reverb");
        plugin->prepareToPlay (rate, blockSize);
        juce::Reverb reference;
        reference.setSampleRate (rate);

        // The fixed seed makes the noise the same on every run.
        juce::Random random (7);
        for (int block = 0; block < 200; ++block) // 2 s, past every delay's length
        {
            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (c, i, block < 20 ? random.nextFloat() - 0.5f : 0.0f);
            auto expected = buffer;
            // The reference uses its stereo or mono routine to match the channel count.
            if (channels == 2)
                reference.processStereo (expected.getWritePointer (0), expected.getWritePointer (1), blockSize);
            else
                reference.processMono (expected.getWritePointer (0), blockSize);

            process (*plugin, buffer);
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < blockSize; ++i)
                    ASSERT_EQ (buffer.getSample (c, i), expected.getSample (c, i)) << block << ":" << c << ":" << i;
        }
    }
}
