/*
 * Tests the compiled gain and pan plug-ins as a host loads them. The fixture's `load` helper makes
 * each instance through `CompiledPlugins::createInstance` with the context's format manager, then
 * prepares it. Free helpers build stereo signals and push one block through `processBlock`. Other
 * helpers wrap a plug-in's own XML or bytes in the host's `VST3PluginState` XML, as base64 text of
 * an `IComponent` child, and `pluginState` unwraps what an instance writes. The tests cover
 * descriptions and identity, the pan law, gain ramps, state round trips with clamping and
 * rejection, a default chain that leaves audio unchanged, and errors for missing or broken
 * bundles.
 */
#include "AudioTestSupport.h"

#include "audio/plugins/CompiledPlugins.h"

using namespace audiotest;

namespace
{
// Google Test builds a new fixture for each test, so each test gets a fresh `ctx`, and a test that
// moves `ctx.context.applicationFolder` leaves the others alone.
struct CompiledPluginsTest : ::testing::Test
{

    // A prepared instance from the bundles beside the test program.
    std::unique_ptr<juce::AudioPluginInstance> load (const juce::String& name)
    {
        juce::String error;
        // On failure `createInstance` returns null and puts the reason in `error`, which the
        // expectation below prints with the plug-in's name.
        auto instance = CompiledPlugins::createInstance (ctx.pluginFormatManager, name, rate, blockSize, error);
        // `EXPECT` rather than `ASSERT`, because a Google Test `ASSERT` can only be used in a
        // function returning void; callers assert on the null result themselves.
        EXPECT_NE (instance, nullptr) << name << ": " << error;
        if (instance != nullptr)
            instance->prepareToPlay (rate, blockSize);
        return instance;
    }

    TestContext ctx;
};

juce::AudioProcessorParameter& firstParameter (juce::AudioProcessor& processor)
{
    return *processor.getParameters().getFirst();
}

// Left a slow sine, right noise: both channels differ at every sample.
juce::AudioBuffer<float> testSignal (int numSamples, int seed = 1)
{
    juce::AudioBuffer<float> buffer (2, numSamples);
    juce::Random random (seed);
    for (int i = 0; i < numSamples; ++i)
    {
        // A slow sine at 0.8 keeps the left channel smooth and inside ±1.
        buffer.setSample (0, i, 0.8f * std::sin (0.01f * (float) i));
        // `nextFloat()` lies in [0, 1), so noise spans [-1, 1); the fixed seed gives equal noise
        // for equal seeds, which lets two instances be fed identical input.
        buffer.setSample (1, i, random.nextFloat() * 2.0f - 1.0f);
    }
    return buffer;
}

juce::AudioBuffer<float> run (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input)
{
    // `processBlock` works in place, so a copy leaves the caller's input reusable for the next
    // call.
    juce::AudioBuffer<float> buffer (input);
    // An empty MIDI buffer, since these plug-ins neither accept nor produce MIDI.
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    return buffer;
}

juce::AudioBuffer<float> constantBlock (float left, float right)
{
    // Exactly `blockSize` samples, so one `run` is one block of the prepared size.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), left, blockSize);
    juce::FloatVectorOperations::fill (buffer.getWritePointer (1), right, blockSize);
    return buffer;
}

// The host's state of a plug-in whose own state is the given XML text.
juce::MemoryBlock hostStateHolding (const juce::String& pluginXml)
{
    juce::MemoryBlock pluginState;
    // `copyXmlToBinary` frames the plug-in's XML in JUCE's binary form. That becomes the base64
    // text of `IComponent`, the same layout `pluginState` takes apart.
    juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (pluginXml), pluginState);
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

// The host's state of a plug-in whose own state is those bytes.
juce::MemoryBlock hostStateHoldingBytes (const juce::MemoryBlock& pluginState)
{
    // Like `hostStateHolding`, but the plug-in part is arbitrary bytes, so tests can hand over
    // states that are not framed XML.
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement (pluginState.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary (state, result);
    return result;
}

// The plug-in's own state inside the host's state.
std::unique_ptr<juce::XmlElement> pluginState (juce::AudioProcessor& processor)
{
    juce::MemoryBlock hostState;
    processor.getStateInformation (hostState);
    // An empty pointer comes back when the host state is not framed XML or lacks an `IComponent`
    // child.
    auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
        return {};
    juce::MemoryBlock component;
    component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
    // Null as well when the decoded component bytes are not framed XML.
    return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
}

// Range and default are in the parameter's own units. The normalised value is (v − minimum) /
// (maximum − minimum); for example, pan's default 0 gives 0.5.
struct PluginCase
{
    const char* name;
    const char* parameter;
    float minimum, maximum, defaultValue;
};

const PluginCase pluginCases[] = {
    { "GainPlugin", "gain", 0.0f, 1.0f, 1.0f },
    { "PanPlugin", "pan", -1.0f, 1.0f, 0.0f },
};
} // namespace

TEST_F (CompiledPluginsTest, BundlesBesideTheProgramLoadAsStereoEffectsWithTheirParameter)
{
    for (auto& c : pluginCases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_TRUE (CompiledPlugins::getBundle (c.name).isDirectory());

        juce::PluginDescription description;
        juce::String error;
        ASSERT_TRUE (CompiledPlugins::findDescription (ctx.pluginFormatManager, c.name, description, error)) << error;
        EXPECT_EQ (description.name, c.name);
        EXPECT_EQ (description.uniqueId, CompiledPlugins::getUniqueId (c.name));
        EXPECT_NE (description.uniqueId, 0);
        EXPECT_EQ (description.manufacturerName, "Sondrel");
        EXPECT_FALSE (description.isInstrument);
        EXPECT_TRUE (CompiledPlugins::isCompiledPlugin (description));

        auto instance = load (c.name);
        ASSERT_NE (instance, nullptr);
        EXPECT_EQ (instance->getName(), c.name);
        EXPECT_FALSE (instance->acceptsMidi());
        EXPECT_FALSE (instance->producesMidi());
        EXPECT_FALSE (instance->hasEditor());
        ASSERT_EQ (instance->getBusCount (true), 1);
        ASSERT_EQ (instance->getBusCount (false), 1);
        EXPECT_EQ (instance->getChannelLayoutOfBus (true, 0), juce::AudioChannelSet::stereo());
        EXPECT_EQ (instance->getChannelLayoutOfBus (false, 0), juce::AudioChannelSet::stereo());

        // The plug-in's one parameter comes first (JUCE's wrapper adds a bypass after it).
        auto& parameter = firstParameter (*instance);
        EXPECT_EQ (parameter.getName (100), c.parameter);
        // Worked values: gain default 1 over 0..1 gives 1; pan default 0 over −1..1 gives 0.5.
        EXPECT_FLOAT_EQ (parameter.getDefaultValue(), (c.defaultValue - c.minimum) / (c.maximum - c.minimum));
        EXPECT_FLOAT_EQ (parameter.getValue(), parameter.getDefaultValue());
        // Text shows the plain value with two decimals: pan at normalised 0 must read "-1.00", and
        // at 1 "1.00".
        EXPECT_EQ (parameter.getText (0.0f, 100), juce::String (c.minimum, 2));
        EXPECT_EQ (parameter.getText (1.0f, 100), juce::String (c.maximum, 2));
        EXPECT_EQ (parameter.getText (parameter.getDefaultValue(), 100), juce::String (c.defaultValue, 2));
    }
}

TEST_F (CompiledPluginsTest, OnlyTheirVst3NameAndIdTogetherMakeACompiledPlugin)
{
    juce::PluginDescription gain;
    juce::String error;
    ASSERT_TRUE (CompiledPlugins::findDescription (ctx.pluginFormatManager, "GainPlugin", gain, error)) << error;

    // Where the file lies does not matter; the name, id and format do.
    auto elsewhere = gain;
    elsewhere.fileOrIdentifier = "/somewhere/else/GainPlugin.vst3";
    EXPECT_TRUE (CompiledPlugins::isCompiledPlugin (elsewhere));

    auto otherId = gain;
    otherId.uniqueId = CompiledPlugins::getUniqueId ("PanPlugin");
    auto otherName = gain;
    otherName.name = "PanPlugin";
    auto otherFormat = gain;
    otherFormat.pluginFormatName = "Internal";
    auto unknown = gain;
    unknown.name = "Reverb";
    unknown.uniqueId = 0;
    // Each variant differs from the real description in exactly one of id, name or format, or is
    // wholly unknown; every one must be refused.
    for (auto& description : { otherId, otherName, otherFormat, unknown })
        EXPECT_FALSE (CompiledPlugins::isCompiledPlugin (description)) << description.name << " " << description.uniqueId;

    EXPECT_NE (CompiledPlugins::getUniqueId ("GainPlugin"), CompiledPlugins::getUniqueId ("PanPlugin"));
    EXPECT_EQ (CompiledPlugins::getUniqueId ("Reverb"), 0);
}

TEST_F (CompiledPluginsTest, PanFollowsTheBalanceLaw)
{
    auto pan = load ("PanPlugin");
    ASSERT_NE (pan, nullptr);

    struct Case { float pan, left, right; };
    // Balance law: left of centre keeps left at 1 and scales right by 1 + pan; right of centre
    // scales left by 1 − pan. So −0.5 gives right 0.5, and 0.25 gives left 0.75.
    const Case cases[] = {
        { -1.0f, 1.0f, 0.0f },
        { -0.5f, 1.0f, 0.5f },
        { 0.0f, 1.0f, 1.0f },
        { 0.25f, 0.75f, 1.0f },
        { 1.0f, 0.0f, 1.0f },
    };

    const auto input = constantBlock (0.5f, -0.25f);
    for (auto& c : cases)
    {
        SCOPED_TRACE (c.pan);
        // Maps pan −1..1 onto 0..1, for example −0.5 → 0.25.
        firstParameter (*pan).setValue ((c.pan + 1.0f) / 2.0f);
        run (*pan, input); // the change is ramped over this block
        const auto output = run (*pan, input);
        // Only every 97th sample of the settled second block is checked.
        for (int i = 0; i < blockSize; i += 97)
        {
            EXPECT_NEAR (output.getSample (0, i), 0.5f * c.left, 1.0e-6f);
            EXPECT_NEAR (output.getSample (1, i), -0.25f * c.right, 1.0e-6f);
        }
    }
}

TEST_F (CompiledPluginsTest, GainChangesRampOverOneBlockToTheirTarget)
{
    auto gain = load ("GainPlugin");
    ASSERT_NE (gain, nullptr);
    const auto ones = constantBlock (1.0f, 1.0f);

    // At the default gain of 1, a block of ones comes out exactly as ones.
    EXPECT_EQ (run (*gain, ones).getSample (1, 100), 1.0f);

    // Gain's range is 0..1, so normalised 0.25 is a gain of 0.25.
    firstParameter (*gain).setValue (0.25f);
    const auto ramp = run (*gain, ones);
    for (int channel = 0; channel < 2; ++channel)
    {
        // The ramp starts at the old gain. Each later sample falls by 0.75 / `blockSize`, so the
        // last is just above 0.25 and the next block starts there.
        EXPECT_FLOAT_EQ (ramp.getSample (channel, 0), 1.0f);
        for (int i = 1; i < blockSize; ++i)
        {
            // Even steps of 0.75 / blockSize: no jump.
            const float step = ramp.getSample (channel, i - 1) - ramp.getSample (channel, i);
            ASSERT_NEAR (step, 0.75f / blockSize, 1.0e-5f) << channel << " " << i;
        }
    }

    const auto after = run (*gain, ones);
    // Exact equality: once the ramp ends, the gain holds at its target with no drift.
    EXPECT_EQ (after.getMagnitude (0, blockSize), 0.25f);
    EXPECT_EQ (after.getMagnitude (1, 0, blockSize), 0.25f);
    EXPECT_EQ (after.findMinMax (0, 0, blockSize).getStart(), 0.25f);

    // Back up to 1 from 0.25, then steady.
    firstParameter (*gain).setValue (1.0f);
    const auto up = run (*gain, ones);
    // The upward ramp also starts at the old value, 0.25.
    EXPECT_FLOAT_EQ (up.getSample (0, 0), 0.25f);
    EXPECT_GT (up.getSample (0, blockSize - 1), 0.99f);
    EXPECT_EQ (run (*gain, ones).findMinMax (1, 0, blockSize), juce::Range<float> (1.0f, 1.0f));
}

TEST_F (CompiledPluginsTest, StateIsTheParameterAsXmlAndComesBack)
{
    // `normalised` is what is set; `value` is the plain value the XML holds. For pan, 0.25 maps to
    // −1 + 0.25 × 2 = −0.5.
    struct Case { const char* name; const char* parameter; float normalised, value; };
    const Case cases[] = {
        { "GainPlugin", "gain", 0.3f, 0.3f },
        { "PanPlugin", "pan", 0.25f, -0.5f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto saved = load (c.name);
        ASSERT_NE (saved, nullptr);
        firstParameter (*saved).setValue (c.normalised);
        auto xml = pluginState (*saved);
        ASSERT_NE (xml, nullptr);
        EXPECT_EQ (xml->getTagName(), c.name);
        // The plug-in's state is one element named after it, with one attribute named after the
        // parameter holding the plain value.
        EXPECT_EQ (xml->getNumAttributes(), 1);
        EXPECT_NEAR (xml->getDoubleAttribute (c.parameter), c.value, 1.0e-6);

        juce::MemoryBlock state;
        saved->getStateInformation (state);
        auto restored = load (c.name);
        ASSERT_NE (restored, nullptr);
        // The state written by `saved` is loaded into a fresh instance.
        restored->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (firstParameter (*restored).getValue(), c.normalised, 1.0e-6f);

        // And it sounds the same.
        const auto input = testSignal (blockSize);
        // Both instances may still be ramping toward the set value, so one block is spent before
        // the outputs are compared sample for sample.
        run (*saved, input);
        run (*restored, input);
        const auto a = run (*saved, input), b = run (*restored, input);
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << channel << " " << i;
    }
}

TEST_F (CompiledPluginsTest, StateValuesAreClampedAndNonNumbersIgnored)
{
    auto gain = load ("GainPlugin");
    ASSERT_NE (gain, nullptr);

    struct Case { const char* xml; float expected; };
    // The cases share one instance and run in order. In-range values are taken, 7 and −3 clamp to
    // 1 and 0, and after 0.4 is set each rejected state must leave 0.4 in place.
    const Case cases[] = {
        { "<GainPlugin gain=\"0.5\"/>", 0.5f },
        { "<GainPlugin gain=\"7\"/>", 1.0f },
        { "<GainPlugin gain=\"-3\"/>", 0.0f },
        { "<GainPlugin gain=\"0.4\"/>", 0.4f },
        { "<GainPlugin gain=\"loud\"/>", 0.4f },
        { "<GainPlugin gain=\"nan\"/>", 0.4f },
        { "<GainPlugin gain=\"inf\"/>", 0.4f },
        { "<GainPlugin gain=\"0.2x\"/>", 0.4f },
        { "<GainPlugin gain=\"\"/>", 0.4f },
        { "<GainPlugin/>", 0.4f },
        { "<PanPlugin gain=\"0.1\"/>", 0.4f },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);
        const auto state = hostStateHolding (c.xml);
        gain->setStateInformation (state.getData(), (int) state.getSize());
        EXPECT_NEAR (firstParameter (*gain).getValue(), c.expected, 1.0e-6f);
        // The first block lets any ramp finish; with an input of 1, a sample of the next block
        // equals the gain.
        run (*gain, constantBlock (1.0f, 1.0f));
        EXPECT_NEAR (run (*gain, constantBlock (1.0f, 1.0f)).getSample (0, 9), c.expected, 1.0e-6f);
    }

    // Bytes that are no state at all change nothing either.
    const char junk[] = "not a state";
    // Raw bytes that are no host state at all.
    gain->setStateInformation (junk, (int) sizeof (junk));
    EXPECT_NEAR (firstParameter (*gain).getValue(), 0.4f, 1.0e-6f);
}

TEST_F (CompiledPluginsTest, StatesThatAreNotTheirsLeaveTheDefaults)
{
    // Their framing of "<a>x" and one byte that starts a character the text lacks.
    juce::MemoryBlock cutShort;
    cutShort.fromBase64Encoding ("13.VMjLgT.....Og4Cd+C");
    ASSERT_EQ (cutShort.getSize(), 13u);
    ASSERT_EQ ((juce::uint8) cutShort[12], 0xffu);

    // The text as the framework frames XML: a magic number, the length, the text and a zero.
    auto framed = [] (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        // The length counts UTF-8 bytes, not characters, matching the bytes written on the next
        // line.
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    for (auto& plugin : pluginCases)
    {
        const juce::String name (plugin.name), id (plugin.parameter);
        // For example, for pan: −1 → 0, 0 → 0.5, 1 → 1.
        const auto normalise = [&plugin] (float value) { return (value - plugin.minimum) / (plugin.maximum - plugin.minimum); };

        struct Case { const char* what; juce::MemoryBlock state; float expected; };
        // Every rejected state leaves the default, out-of-range values clamp to the nearer limit,
        // and spaces around a number are accepted.
        const Case cases[] = {
            { "cut inside a character", cutShort, plugin.defaultValue },
            { "a foreign element", framed ("<Other " + id + "=\"0.5\"/>"), plugin.defaultValue },
            { "the other plug-in's", framed (juce::String (name == "GainPlugin" ? "<PanPlugin" : "<GainPlugin") + " " + id + "=\"0.5\"/>"),
              plugin.defaultValue },
            { "no frame", juce::MemoryBlock ("<GainPlugin gain=\"0.5\"/>", 24), plugin.defaultValue },
            { "a document type", framed ("<!DOCTYPE " + name + "><" + name + " " + id + "=\"0.5\"/>"), plugin.defaultValue },
            { "above the range", framed ("<" + name + " " + id + "=\"5\"/>"), plugin.maximum },
            { "below the range", framed ("<" + name + " " + id + "=\"-5\"/>"), plugin.minimum },
            { "not finite", framed ("<" + name + " " + id + "=\"inf\"/>"), plugin.defaultValue },
            { "theirs", framed ("<" + name + " " + id + "=\" 0.5 \"/>"), 0.5f },
        };

        for (auto& c : cases)
        {
            SCOPED_TRACE (name + ": " + c.what);
            auto instance = load (name);
            ASSERT_NE (instance, nullptr);
            const auto host = hostStateHoldingBytes (c.state);
            instance->setStateInformation (host.getData(), (int) host.getSize());
            EXPECT_NEAR (firstParameter (*instance).getValue(), normalise (c.expected), 1.0e-6f);

            // What it writes back reads the same.
            juce::MemoryBlock written;
            instance->getStateInformation (written);
            auto again = load (name);
            ASSERT_NE (again, nullptr);
            again->setStateInformation (written.getData(), (int) written.getSize());
            EXPECT_NEAR (firstParameter (*again).getValue(), normalise (c.expected), 1.0e-6f);
        }
    }
}

TEST_F (CompiledPluginsTest, DefaultChainPassesAudioUnchanged)
{
    auto gain = load ("GainPlugin");
    auto pan = load ("PanPlugin");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (pan, nullptr);

    // Four blocks with different seeds, so a fault that shows on only some samples is more likely
    // to be caught.
    for (int block = 0; block < 4; ++block)
    {
        const auto input = testSignal (blockSize, block + 1);
        // Gain 1 then centred pan means factors of 1 throughout, so output must equal input
        // exactly.
        const auto output = run (*pan, run (*gain, input));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (output.getSample (channel, i), input.getSample (channel, i)) << block << " " << channel << " " << i;
    }
}

TEST_F (CompiledPluginsTest, MissingOrBrokenBundleGivesNoInstanceAndAnErrorNamingIt)
{
    juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    ctx.context.applicationFolder = folder.getFile();
    const auto gainBundle = CompiledPlugins::getBundle ("GainPlugin");
    EXPECT_EQ (gainBundle, folder.getFile().getChildFile ("CompiledPlugins/LINUX/GainPlugin.vst3"));

    // No formats are added to this manager, so it has no VST3 format.
    juce::AudioPluginFormatManager withoutVst3;

    // A PanPlugin.vst3 whose library is the real GainPlugin's.
    const auto gainBundleAsPanBundle = []
    {
        const auto real = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                              .getSiblingFile ("CompiledPlugins/LINUX/GainPlugin.vst3");
        // For each `GainPlugin.so` in the real bundle, a symlink named `PanPlugin.so` is made at
        // the same relative path inside the temporary Pan bundle. The bundle then loads, but its
        // library is Gain's.
        for (auto& library : real.findChildFiles (juce::File::findFiles, true, "GainPlugin.so"))
        {
            const auto link = CompiledPlugins::getBundle ("PanPlugin")
                                  .getChildFile (library.getParentDirectory().getRelativePathFrom (real))
                                  .getChildFile ("PanPlugin.so");
            ASSERT_TRUE (link.getParentDirectory().createDirectory());
            ASSERT_TRUE (library.createSymbolicLink (link, true));
        }
    };

    struct Case
    {
        const char* what;
        juce::AudioPluginFormatManager& manager;
        juce::String name;
        std::function<void()> prepare;
        juce::StringArray mentioned;
    };
    const auto panBundle = CompiledPlugins::getBundle ("PanPlugin").getFullPathName();
    // Cases run in order in the same folder, so the Gain bundle made by "empty bundle" still
    // exists in later cases. `mentioned` lists text the error must contain.
    const Case cases[] = {
        { "missing bundle", ctx.pluginFormatManager, "GainPlugin", [] {}, { gainBundle.getFullPathName(), "missing" } },
        { "empty bundle", ctx.pluginFormatManager, "GainPlugin", [&] { gainBundle.createDirectory(); },
          { gainBundle.getFullPathName(), "does not hold" } },
        { "bundle holding another plug-in", ctx.pluginFormatManager, "PanPlugin", [&] { gainBundleAsPanBundle(); },
          { panBundle, "does not hold" } },
        { "no VST3 format", withoutVst3, "GainPlugin", [] {}, { "GainPlugin.vst3" } },
        { "unknown name", ctx.pluginFormatManager, "Reverb", [] {}, { "Reverb" } },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Sets up the folder before the load is tried.
        c.prepare();
        juce::String error;
        auto instance = CompiledPlugins::createInstance (c.manager, c.name, rate, blockSize, error);
        EXPECT_EQ (instance, nullptr);
        for (auto& text : c.mentioned)
            EXPECT_TRUE (error.contains (text)) << error;
    }

    // Removes the folder, the bundles and the symlinks made inside it.
    folder.getFile().deleteRecursively();
}
