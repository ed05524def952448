/*
 * Wraps an owned AudioProcessor as a plug-in instance. The constructor copies the inner
 * processor's bus properties and current layout, then builds one ForwardingParameter per inner
 * parameter. The base class owns these parameters, while forwarders keeps raw pointers to them so
 * the destructor can detach them before the inner processor, whose parameters they listen to, is
 * destroyed. Most overrides pass straight to the inner processor. Layout changes, the play head
 * and the non-realtime flag are applied to both the base and the inner processor, and a generic
 * inner editor is swapped for one built on the wrapper.
 */
#include "audio/plugins/InternalPlugin.h"

#include <cstdint>

//==============================================================================
// One parameter of the inner processor, shown as the wrapper's. Values are read
// and written straight through; a change or gesture that the inner parameter
// reports is reported again by this one, so the wrapper's listeners hear it.
class InternalPlugin::ForwardingParameter : public juce::HostedAudioProcessorParameter,
                                            private juce::AudioProcessorParameter::Listener
{
public:
    // Registers at once so the inner parameter's reports reach this one from construction;
    // attached starts true to match.
    explicit ForwardingParameter (juce::AudioProcessorParameter& parameterToForward)
        : target (parameterToForward)
    {
        target.addListener (this);
    }

    // The base class destroys this parameter after ~InternalPlugin has detached it, so detach then
    // does nothing.
    ~ForwardingParameter() override { detach(); }

    // Stops listening; called before the inner processor goes.
    void detach()
    {
        // The flag makes detach safe to repeat: a second call does not touch the inner parameter,
        // which by then may be destroyed.
        if (attached)
            target.removeListener (this);
        attached = false;
    }

    juce::String getParameterID() const override
    {
        // Uses the inner parameter's own ID when it has one. Otherwise it uses the parameter's
        // index in the inner processor as text, e.g. "2", which still differs between parameters.
        if (auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (&target))
            return withId->paramID;
        return juce::String (target.getParameterIndex());
    }

    // Reads and writes go directly to the inner parameter, and setValue adds no notification of
    // its own. Changes come back to listeners through parameterValueChanged.
    float getValue() const override { return target.getValue(); }
    void setValue (float newValue) override { target.setValue (newValue); }
    float getDefaultValue() const override { return target.getDefaultValue(); }
    juce::String getName (int maximumLength) const override { return target.getName (maximumLength); }
    juce::String getLabel() const override { return target.getLabel(); }
    int getNumSteps() const override { return target.getNumSteps(); }
    bool isDiscrete() const override { return target.isDiscrete(); }
    bool isBoolean() const override { return target.isBoolean(); }
    juce::String getText (float value, int maximumLength) const override { return target.getText (value, maximumLength); }
    float getValueForText (const juce::String& text) const override { return target.getValueForText (text); }
    bool isOrientationInverted() const override { return target.isOrientationInverted(); }
    bool isAutomatable() const override { return target.isAutomatable(); }
    bool isMetaParameter() const override { return target.isMetaParameter(); }
    Category getCategory() const override { return target.getCategory(); }
    juce::String getCurrentValueAsText() const override { return target.getCurrentValueAsText(); }
    juce::StringArray getAllValueStrings() const override { return target.getAllValueStrings(); }

private:
    // Resends the new normalised value to this parameter's listeners, so a change made on the
    // inner processor, e.g. by its own editor, is seen through the wrapper.
    void parameterValueChanged (int, float newValue) override { sendValueChangedMessageToListeners (newValue); }

    void parameterGestureChanged (int, bool gestureIsStarting) override
    {
        // Each begin and end the inner parameter reports is repeated here, so the gestures the
        // wrapper's listeners see stay paired.
        if (gestureIsStarting)
            beginChangeGesture();
        else
            endChangeGesture();
    }

    // A parameter owned by the inner processor, valid only while that processor lives; this is why
    // detach exists.
    juce::AudioProcessorParameter& target;
    bool attached = true;
};

//==============================================================================
namespace
{
// The framework's string hash (h = 31·h + code point from 0), wrapping in 32 bits.
int stringHash (const juce::String& text)
{
    // Unsigned arithmetic makes overflow wrap. Example: "ab" gives 31 * 97 + 98 = 3105.
    uint32_t hash = 0;
    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        hash = 31u * hash + (uint32_t) p.getAndAdvance();
    // The 32-bit value is reinterpreted as int, so some names give a negative id.
    return (int) hash;
}
} // namespace

juce::AudioProcessor::BusesProperties InternalPlugin::busesLike (const juce::AudioProcessor& processor)
{
    // Inputs come first, then outputs, each in the inner processor's order, so a bus index means
    // the same bus in the wrapper and the inner processor.
    BusesProperties buses;
    for (const bool isInput : { true, false })
        for (int i = 0; i < processor.getBusCount (isInput); ++i)
        {
            auto* bus = processor.getBus (isInput, i);
            buses.addBus (isInput, bus->getName(), bus->getDefaultLayout(), bus->isEnabledByDefault());
        }
    return buses;
}

// The base class is built before inner is initialised, so busesLike still reads the processor from
// processorToWrap.
InternalPlugin::InternalPlugin (std::unique_ptr<juce::AudioProcessor> processorToWrap)
    : AudioPluginInstance (busesLike (*processorToWrap)),
      inner (std::move (processorToWrap))
{
    // The inner processor's current layout may differ from its defaults, so the wrapper takes that
    // layout. The layout equals the inner one, so applyBusLayouts leaves the inner processor
    // unchanged.
    setBusesLayout (inner->getBusesLayout());

    for (auto* parameter : inner->getParameters())
    {
        auto forwarder = std::make_unique<ForwardingParameter> (*parameter);
        // The raw pointer is kept before ownership passes to the base class, so the destructor can
        // still reach the forwarder.
        forwarders.add (forwarder.get());
        addHostedParameter (std::move (forwarder));
    }
}

InternalPlugin::~InternalPlugin()
{
    // The forwarders outlive the inner processor (the base class owns them).
    for (auto* forwarder : forwarders)
        forwarder->detach();
    // Each forwarder has stopped listening, so none calls removeListener on a destroyed parameter.
    // The inner processor is then destroyed before the base class destroys the forwarders.
    inner.reset();
}

void InternalPlugin::fillInPluginDescription (juce::PluginDescription& description) const
{
    const auto name = inner->getName();
    const int inputs = getTotalNumInputChannels();

    description.name = name;
    description.descriptiveName = name;
    description.pluginFormatName = "Internal";
    // Example: a stereo gain with 2 inputs is "Effect". With no inputs, a processor that accepts
    // MIDI is "Synth" (and isInstrument below) and one that does not is "Generator".
    description.category = inputs > 0 ? "Effect" : (acceptsMidi() ? "Synth" : "Generator");
    description.manufacturerName = "JUCE";
    description.version = "3.0.1";
    description.fileOrIdentifier = name;
    // Both ids come from the name alone, so the same name always yields the same id.
    description.uniqueId = description.deprecatedUid = stringHash (name);
    description.isInstrument = inputs == 0 && acceptsMidi();
    description.numInputChannels = inputs;
    description.numOutputChannels = getTotalNumOutputChannels();
}

const juce::String InternalPlugin::getName() const                          { return inner->getName(); }
juce::StringArray InternalPlugin::getAlternateDisplayNames() const          { return inner->getAlternateDisplayNames(); }

void InternalPlugin::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The rate and block size are set first, so the inner processor's getSampleRate and
    // getBlockSize return the new values inside its own prepareToPlay.
    inner->setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
    inner->prepareToPlay (sampleRate, maximumBlockSize);
}

void InternalPlugin::releaseResources()                                     { inner->releaseResources(); }
void InternalPlugin::memoryWarningReceived()                                { inner->memoryWarningReceived(); }
void InternalPlugin::processBlock (juce::AudioBuffer<double>& b, juce::MidiBuffer& m)          { inner->processBlock (b, m); }
void InternalPlugin::processBlock (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)           { inner->processBlock (b, m); }
void InternalPlugin::processBlockBypassed (juce::AudioBuffer<double>& b, juce::MidiBuffer& m)  { inner->processBlockBypassed (b, m); }
void InternalPlugin::processBlockBypassed (juce::AudioBuffer<float>& b, juce::MidiBuffer& m)   { inner->processBlockBypassed (b, m); }
bool InternalPlugin::supportsDoublePrecisionProcessing() const              { return inner->supportsDoublePrecisionProcessing(); }
double InternalPlugin::getTailLengthSeconds() const                         { return inner->getTailLengthSeconds(); }
bool InternalPlugin::acceptsMidi() const                                    { return inner->acceptsMidi(); }
bool InternalPlugin::producesMidi() const                                   { return inner->producesMidi(); }
bool InternalPlugin::supportsMPE() const                                    { return inner->supportsMPE(); }
bool InternalPlugin::isMidiEffect() const                                   { return inner->isMidiEffect(); }
void InternalPlugin::reset()                                                { inner->reset(); }

void InternalPlugin::setNonRealtime (bool isNonRealtime) noexcept
{
    // Both hold the flag, so the wrapper and the inner processor report the same mode.
    AudioPluginInstance::setNonRealtime (isNonRealtime);
    inner->setNonRealtime (isNonRealtime);
}

juce::AudioProcessorEditor* InternalPlugin::createEditor()
{
    // The inner editor is made only to learn its kind. A generic one is freed and replaced by a
    // generic editor on the wrapper, whose sliders move the forwarding parameters that hosts see.
    // Any other editor is handed out as it is, still bound to the inner processor.
    std::unique_ptr<juce::AudioProcessorEditor> editor (inner->createEditor());
    if (dynamic_cast<juce::GenericAudioProcessorEditor*> (editor.get()) != nullptr)
        return new juce::GenericAudioProcessorEditor (*this);
    return editor.release();
}

bool InternalPlugin::hasEditor() const                                      { return inner->hasEditor(); }
void InternalPlugin::refreshParameterList()                                 { inner->refreshParameterList(); }
int InternalPlugin::getNumPrograms()                                        { return inner->getNumPrograms(); }
int InternalPlugin::getCurrentProgram()                                     { return inner->getCurrentProgram(); }
void InternalPlugin::setCurrentProgram (int index)                          { inner->setCurrentProgram (index); }
const juce::String InternalPlugin::getProgramName (int index)               { return inner->getProgramName (index); }
void InternalPlugin::changeProgramName (int index, const juce::String& n)   { inner->changeProgramName (index, n); }
void InternalPlugin::getStateInformation (juce::MemoryBlock& d)             { inner->getStateInformation (d); }
void InternalPlugin::getCurrentProgramStateInformation (juce::MemoryBlock& d)               { inner->getCurrentProgramStateInformation (d); }
void InternalPlugin::setStateInformation (const void* data, int size)                       { inner->setStateInformation (data, size); }
void InternalPlugin::setCurrentProgramStateInformation (const void* data, int size)         { inner->setCurrentProgramStateInformation (data, size); }

void InternalPlugin::setPlayHead (juce::AudioPlayHead* newPlayHead)
{
    // Stored on both, so getPlayHead returns it from the wrapper and from the inner processor.
    AudioPluginInstance::setPlayHead (newPlayHead);
    inner->setPlayHead (newPlayHead);
}

void InternalPlugin::updateTrackProperties (const TrackProperties& properties)
{
    inner->updateTrackProperties (properties);
}

bool InternalPlugin::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // The bus counts must match first, because the inner processor is asked about the wrapper's
    // layout bus by bus.
    return layouts.inputBuses.size() == inner->getBusCount (true)
        && layouts.outputBuses.size() == inner->getBusCount (false)
        && inner->checkBusesLayoutSupported (layouts);
}

bool InternalPlugin::applyBusLayouts (const BusesLayout& layouts)
{
    // The inner processor takes the layout first: one it refuses is refused here too.
    if (layouts.inputBuses.size() != inner->getBusCount (true)
        || layouts.outputBuses.size() != inner->getBusCount (false))
        return false;

    // An unchanged layout skips the inner call, as happens in the constructor. Any other layout
    // must be accepted by the inner processor.
    if (layouts != inner->getBusesLayout() && ! inner->setBusesLayout (layouts))
        return false;

    // The base class records the layout for the wrapper only after the inner processor holds it.
    return AudioPluginInstance::applyBusLayouts (layouts);
}

bool InternalPlugin::canApplyBusCountChange (bool isInput, bool isAddingBuses, BusProperties& outNewBusProperties)
{
    // The inner processor's answer decides whether the base class removes its own bus.
    if (! isAddingBuses)
        return inner->removeBus (isInput);

    if (! inner->addBus (isInput))
        return false;

    // The added bus is the last one. Copying its name, default layout and enabled flag keeps the
    // wrapper's new bus matching it.
    auto* added = inner->getBus (isInput, inner->getBusCount (isInput) - 1);
    outNewBusProperties.busName = added->getName();
    outNewBusProperties.defaultLayout = added->getDefaultLayout();
    outNewBusProperties.isActivatedByDefault = added->isEnabledByDefault();
    return true;
}
