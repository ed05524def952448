/*
 * Keeps one track's plug-in chain as a document. The AudioTrack's nodes are ordered in chainOrder,
 * from the input node through the plug-ins to the output node, and connectChain wires each node to
 * the next on channels 0 and 1. Plug-ins are created asynchronously: user additions return through
 * pluginCreated, while the default gain and pan are gathered until all have arrived and then
 * completeDefaultChain builds the chain. Loading from a file or a project builds a new AudioTrack
 * aside, and installTrack swaps it in, handing over the gesture sources and callback lock. A
 * generation counter discards plug-ins requested for a graph since replaced, and change listening
 * stays off during a load until settleAfterLoading.
 */
#include "audio/tracks/AudioTrackGraph.h"
#include "audio/SoundsPlayer.h"
#include "audio/plugins/CompiledPlugins.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "base/AppContext.h"
#include "base/Dialogs.h"
#include "base/Folders.h"
#include "base/SafeXml.h"
#include "audio/tracks/GraphFileCheck.h"
#include "audio/tracks/PluginStateCheck.h"

#include <cmath>

namespace
{
// Per-node property keys: x and y hold the node's editor position, TrackID the owning graph's id,
// and DPIAware is written and read back as stored.
const juce::Identifier xKey { "x" }, yKey { "y" }, trackIdKey { "TrackID" }, dpiAwareKey { "DPIAware" };

using NodeID = juce::AudioProcessorGraph::NodeID;
// Node ids asked for when the default chain is made; addChainNode falls back to a fresh id when
// one is already taken.
constexpr juce::uint32 inputId = 1, gainId = 2, panId = 3, outputId = 4;
// Limits that readBuses enforces: bus indices 0 to 15, and at most 64 channels summed over the
// enabled buses of one side.
constexpr int maximumBusIndex = 15;
constexpr int maximumLayoutChannels = 64;

juce::String processorName (const juce::AudioProcessorGraph::Node& node)
{
    // A node without a processor gets an empty name, which matches none of the names placeInChain
    // or fromXml look for.
    return node.getProcessor() != nullptr ? node.getProcessor()->getName() : juce::String();
}

void warn (const juce::String& title, const juce::String& message)
{
    // The warning is dropped silently when AppContext supplies no Dialogs object.
    if (auto* dialogs = AppContext::getDialogs())
        dialogs->showMessage (Dialogs::Icon::warning, title, message);
}

// One warning per missing compiled plug-in and run, however many tracks are made.
void warnOnceAboutMissingBundle (const juce::String& name, const juce::String& error)
{
    // Static, so it is shared by every graph for the whole run. Names are never removed, so a
    // bundle warned about once is never warned about again.
    static juce::StringArray warned;
    if (warned.contains (name))
        return;
    warned.add (name);
    warn (TRANS ("Couldn't create plugin"), error);
}

// The framework's VST3 speaker conversion gives discrete channel n the speaker
// bit n + 26: from 38 on it shifts past the 64 bits, and 37 takes the top bit,
// which the conversion back (in the host and in the plug-in) negates as a
// signed number. 36 is the last that goes there and back.
constexpr int maximumDiscreteChannel = 36;

// Whether the host's VST3 speaker conversion can represent every channel of the
// set: the named channels it knows, wide left and right only within the 9.x.6
// layouts it lists whole, and discrete channels up to the last it can number.
bool isConvertible (const juce::AudioChannelSet& set)
{
    using Set = juce::AudioChannelSet;
    // Accepts only the full 9.1.6 set or that same set without its LFE channel.
    const auto wideLayout = [] (const Set& s)
    {
        auto without = Set::create9point1point6();
        without.removeChannel (Set::LFE);
        return s == Set::create9point1point6() || s == without;
    };

    for (const auto type : set.getChannelTypes())
    {
        // The 36 types from discreteChannel0 on, matching the numbers 1 to 36 that readChannelSet
        // lets through.
        const bool discrete = type >= Set::discreteChannel0 && type < Set::discreteChannel0 + maximumDiscreteChannel;
        // The ambisonic ACN 16 to 35 types are excluded even though they lie inside the left to
        // bottomRearRight range.
        const bool named = type >= Set::left && type <= Set::bottomRearRight
                        && ! (type >= Set::ambisonicACN16 && type <= Set::ambisonicACN35);
        const bool wide = type == Set::wideLeft || type == Set::wideRight;
        // A channel passes if it is discrete, or if it is named and is either not wide or part of
        // a wide layout. Example: wideLeft in any other set fails the whole set.
        if (! discrete && ! (named && (! wide || wideLayout (set))))
            return false;
    }
    return true;
}

// The set a stored layout text names; false when a word of it names no channel
// the host can convert (the framework would drop it without a word) or the set
// cannot be converted.
bool readChannelSet (const juce::String& text, juce::AudioChannelSet& set)
{
    for (auto& token : juce::StringArray::fromTokens (text, true))
    {
        // A token starting with a digit is a discrete channel number. "7" passes; "0", "37", "007"
        // (too long) and "3a" (not only digits) fail.
        if (juce::CharacterFunctions::isDigit (token[0]))
        {
            if (token.length() > 2 || ! token.containsOnly ("0123456789"))
                return false;
            const int number = token.getIntValue();
            if (number < 1 || number > maximumDiscreteChannel)
                return false;
        }
        else if (juce::AudioChannelSet::getChannelTypeFromAbbreviation (token) == juce::AudioChannelSet::unknown)
        {
            return false;
        }
    }
    // Parsed only after every token has been checked, so fromAbbreviatedString never quietly drops
    // a word.
    set = juce::AudioChannelSet::fromAbbreviatedString (text);
    return isConvertible (set);
}

// The buses of one side of a "LAYOUT" element: (index, layout text) pairs; false
// when an index, a channel or the channel count is beyond what a layout may hold.
bool readBuses (const juce::XmlElement* side, juce::Array<std::pair<int, juce::String>>& buses)
{
    if (side == nullptr)
        return true;

    int channels = 0;
    // The count runs over all buses of the side. Example: two 36-channel buses make 72, and the
    // second one is refused.
    for (auto* bus : side->getChildWithTagNameIterator ("BUS"))
    {
        const int index = bus->getIntAttribute ("index", 0);
        const auto text = bus->getStringAttribute ("layout");
        if (index < 0 || index > maximumBusIndex)
            return false;
        // An empty text and "disabled" add no channels, but the bus is still recorded.
        if (text.isNotEmpty() && text != "disabled")
        {
            juce::AudioChannelSet set;
            if (! readChannelSet (text, set))
                return false;
            channels += set.size();
        }
        if (channels > maximumLayoutChannels)
            return false;
        // Kept in file order; an index named twice is applied twice, and the later text wins in
        // applySide.
        buses.add ({ index, text });
    }
    return true;
}

double finiteOrZero (double value)
{
    return std::isfinite (value) ? value : 0.0;
}

// Applies one side of a stored layout to the processor, as far as it allows.
void applySide (juce::AudioProcessor& processor, bool isInput, const juce::Array<std::pair<int, juce::String>>& buses,
                juce::Array<juce::AudioChannelSet>& sets)
{
    int highest = -1;
    for (auto& [index, text] : buses)
    {
        // Adds buses until the index exists; if the processor refuses to add one, the rest of this
        // side is left as it stands.
        while (processor.getBusCount (isInput) < index + 1)
            if (! processor.addBus (isInput))
                return;

        // Buses the file does not name are filled in with their current layouts, so they keep the
        // processor's own.
        while (sets.size() < index + 1)
        {
            auto* bus = processor.getBus (isInput, sets.size());
            sets.add (bus != nullptr ? bus->getCurrentLayout() : juce::AudioChannelSet());
        }

        // An empty layout text leaves the bus at the layout just copied from the processor.
        if (text.isNotEmpty())
            sets.set (index, text == "disabled" ? juce::AudioChannelSet::disabled()
                                                : juce::AudioChannelSet::fromAbbreviatedString (text));
        highest = juce::jmax (highest, index);
    }

    // Buses past the highest index named are removed from the end, as far as the processor allows.
    // Example: indices 0 and 1 named on a processor with three buses removes the third.
    while (sets.size() > highest + 1)
    {
        if (! processor.removeBus (isInput))
            break;
        sets.removeLast();
    }
}

// Applies a stored layout; false, leaving the processor's own, when the layout
// is beyond what a layout may hold or the processor does not take it.
bool readLayout (juce::AudioProcessor& processor, const juce::XmlElement& layout)
{
    juce::Array<std::pair<int, juce::String>> inputs, outputs;
    if (! readBuses (layout.getChildByName ("INPUTS"), inputs) || ! readBuses (layout.getChildByName ("OUTPUTS"), outputs))
        return false;

    // Starts from the processor's current layout, so whatever the file leaves out stays as it was.
    // The result is whatever setBusesLayout reports.
    auto buses = processor.getBusesLayout();
    applySide (processor, true, inputs, buses.inputBuses);
    applySide (processor, false, outputs, buses.outputBuses);
    return processor.setBusesLayout (buses);
}


std::unique_ptr<juce::XmlElement> writeLayout (const juce::AudioProcessor& processor)
{
    // Written in the shape readBuses reads: one BUS per bus, with its index and either "disabled"
    // or its speaker arrangement text.
    auto layout = std::make_unique<juce::XmlElement> ("LAYOUT");
    const auto buses = processor.getBusesLayout();
    for (const bool isInput : { true, false })
    {
        auto* side = layout->createNewChildElement (isInput ? "INPUTS" : "OUTPUTS");
        const auto& sets = isInput ? buses.inputBuses : buses.outputBuses;
        for (int i = 0; i < sets.size(); ++i)
        {
            auto* bus = side->createNewChildElement ("BUS");
            bus->setAttribute ("index", i);
            bus->setAttribute ("layout", sets.getReference (i).isDisabled() ? juce::String ("disabled")
                                                                            : sets.getReference (i).getSpeakerArrangementAsString());
        }
    }
    return layout;
}
} // namespace

//==============================================================================
juce::String AudioTrackGraph::getWindowTypeName (int type)
{
    // Indexed by window type; the names form the property keys such as "uiopen_Generic" that toXml
    // and addNodeFromXml use.
    static const char* const names[] = { "Normal", "Generic", "Programs", "IO", "Debug" };
    // Any type out of range yields an empty name.
    return type >= 0 && type < numWindowTypes ? names[type] : "";
}

AudioTrackGraph::AudioTrackGraph (juce::AudioPluginFormatManager& formats, juce::KnownPluginList& known, int id)
    : juce::FileBasedDocument (".filtergraph", "*.filtergraph", "Load a graph", "Save a graph"),
      track (std::make_unique<AudioTrack>()),
      formatManager (formats),
      knownPlugins (known),
      trackId (id)
{
    // Making the default graph also clears the file, so a new graph starts untitled.
    createDefaultGraph();
    // This listener receives the processor callbacks in audioProcessorChanged; it is separate from
    // the change broadcaster that listenToTrack switches on and off.
    track->addListener (this);
}

AudioTrackGraph::~AudioTrackGraph()
{
    // Listening stops before teardown, so clearing nodes broadcasts nothing to this graph.
    track->removeListener (this);
    listenToTrack (false);
    // Sources are released before the nodes go, and windows are closed before the nodes they were
    // opened for.
    track->removeAllGestureSources();
    windows.clear();
    track->clear();
    chainOrder.clear();
    // Invalidates the weak references held by pending creation and settle callbacks, so when they
    // run they find no graph and do nothing.
    masterReference.clear();
}

double AudioTrackGraph::creationRate() const
{
    // Before the track is prepared its rate reads 0, so plug-ins are created at the player's
    // fallback rate and block size.
    return track->getSampleRate() > 0.0 ? track->getSampleRate() : SoundsPlayer::fallbackSampleRate;
}

int AudioTrackGraph::creationBlockSize() const
{
    return track->getBlockSize() > 0 ? track->getBlockSize() : SoundsPlayer::fallbackBlockSize;
}

void AudioTrackGraph::listenToTrack (bool shouldListen)
{
    // Guards the listener from being added twice or removed without having been added.
    if (shouldListen == listeningToTrack)
        return;
    listeningToTrack = shouldListen;
    if (shouldListen)
        track->addChangeListener (this);
    else
        track->removeChangeListener (this);
}

void AudioTrackGraph::settleAfterLoading()
{
    // Posted after the change messages the load itself queued, so those arrive while the graph
    // still ignores the track. Only then is the flag cleared and listening resumed; the weak
    // reference covers a graph deleted in between.
    juce::MessageManager::callAsync ([weak = juce::WeakReference<AudioTrackGraph> (this)]
    {
        if (auto* graph = weak.get())
        {
            graph->setChangedFlag (false);
            graph->listenToTrack (true);
        }
    });
}

//==============================================================================
void AudioTrackGraph::createDefaultGraph()
{
    // Bumping the generation makes callbacks from earlier requests drop their plug-ins.
    ++generation;
    clear();
    setFile ({});
    listenToTrack (false);

    // The input and output are made at once, so the track sounds from the
    // start; the compiled plug-ins join between them once all have arrived.
    defaultArrivals.clear();
    // Counted up again by addCompiledPlugin for each plug-in whose description is found.
    defaultPluginsAwaited = 0;
    addMissingEnds (*track);
    // With only the two ends present, this wires the input directly to the output.
    rebuildChain();

    // Both plug-ins are given the same position; placeInChain puts the gain before the pan
    // whichever arrives first. If neither description is found, nothing is awaited and the chain
    // stays input to output.
    addCompiledPlugin ("GainPlugin", { 100, 0 }, NodeID (gainId));
    addCompiledPlugin ("PanPlugin", { 100, 0 }, NodeID (panId));

    settleAfterLoading();
}

juce::StringArray AudioTrackGraph::addMissingEnds (AudioTrack& target)
{
    juce::StringArray made;
    InternalPluginFormat internalFormat;
    for (auto [name, id, position] : { std::make_tuple ("Audio Input", inputId, juce::Point<double> (0, 0)),
                                       std::make_tuple ("Audio Output", outputId, juce::Point<double> (400, 0)) })
    {
        // Each end is made only when the target lacks it, so existing ends are never duplicated.
        if ((id == inputId ? target.getInputNode() : target.getOutputNode()) != nullptr)
            continue;
        juce::String error;
        // Any failure (no description, no instance, node refused) just leaves that name out of the
        // returned list; nothing is reported here.
        if (auto* description = internalFormat.findDescription (name))
            if (auto instance = internalFormat.createInstanceFromDescription (*description, creationRate(), creationBlockSize(), error))
                if (addChainNode (target, std::move (instance), position, NodeID (id)) != nullptr)
                    made.add (name);
    }
    // These names become the "recreated" list that fromXml warns about.
    return made;
}

void AudioTrackGraph::completeDefaultChain()
{
    // Taken out first, so the member is empty again before anything it calls can add to it.
    auto arrived = std::move (defaultArrivals);
    defaultArrivals.clear();

    // A chain changed meanwhile takes the plug-ins in place.
    const bool onlyInputAndOutput = track->getNumNodes() == 2 && track->getInputNode() != nullptr && track->getOutputNode() != nullptr;
    if (! onlyInputAndOutput)
    {
        for (auto& arrival : arrived)
            pluginCreated (std::move (arrival.instance), {}, arrival.position, arrival.wantedId);
        return;
    }

    // Otherwise the whole chain is made aside and swapped in, as a graph read from a file.
    const bool wasUnchanged = ! differsFromUnchanged();
    auto built = std::make_unique<AudioTrack>();
    // Emptied because addChainNode fills it afresh from the new track's nodes.
    chainOrder.clear();
    addMissingEnds (*built);
    for (auto& arrival : arrived)
        addChainNode (*built, std::move (arrival.instance), arrival.position, arrival.wantedId);
    connectChain (*built);
    installTrack (std::move (built));
    changed();

    // The chain the graph was begun with is no change of it.
    if (wasUnchanged)
        markUnchanged();
}

void AudioTrackGraph::addPlugin (const juce::PluginDescription& description, juce::Point<double> position)
{
    // Counts every outstanding request; it goes down on every callback, even a stale one.
    ++pluginsAwaited;
    formatManager.createPluginInstanceAsync (description, creationRate(), creationBlockSize(),
        [weak = juce::WeakReference<AudioTrackGraph> (this), position, requestedFor = generation] (std::unique_ptr<juce::AudioPluginInstance> instance,
                                                                                                 const juce::String& error)
        {
            if (auto* graph = weak.get())
            {
                --graph->pluginsAwaited;
                // A stale result is neither placed nor warned about; the instance is destroyed as
                // the callback ends.
                if (graph->generation == requestedFor)
                    graph->pluginCreated (std::move (instance), error, position);
            }
        });
}

void AudioTrackGraph::addCompiledPlugin (const juce::String& name, juce::Point<double> position, NodeID wantedId)
{
    juce::PluginDescription description;
    juce::String error;
    if (! CompiledPlugins::findDescription (formatManager, name, description, error))
    {
        // Nothing is counted for a missing bundle, so the default chain does not wait for it.
        warnOnceAboutMissingBundle (name, error);
        return;
    }

    // Listed among the known plug-ins, so that later isTrusted and createTrustedInstance calls can
    // also find it.
    knownPlugins.addType (description);
    ++pluginsAwaited;
    ++defaultPluginsAwaited;
    formatManager.createPluginInstanceAsync (description, creationRate(), creationBlockSize(),
        [weak = juce::WeakReference<AudioTrackGraph> (this), position, wantedId, name,
         requestedFor = generation] (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& creationError)
        {
            auto* graph = weak.get();
            if (graph == nullptr)
                return;
            --graph->pluginsAwaited;
            // The graph was read or made anew since: the plug-in was meant for the one replaced.
            if (graph->generation != requestedFor)
                return;
            // A failed creation is warned about once per name and not added.
            if (instance == nullptr)
                warnOnceAboutMissingBundle (name, creationError);
            else
                graph->defaultArrivals.push_back ({ std::move (instance), position, wantedId });
            // Counted down even on failure, so the chain is completed from whatever did arrive.
            if (--graph->defaultPluginsAwaited == 0)
                graph->completeDefaultChain();
        });
}

void AudioTrackGraph::pluginCreated (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                                     juce::Point<double> position, NodeID wantedId)
{
    if (instance == nullptr)
    {
        // A user-requested plug-in warns on every failure, unlike the once-only default ones.
        warn (TRANS ("Couldn't create plugin"), error);
        return;
    }

    if (addChainNode (*track, std::move (instance), position, wantedId) == nullptr)
        return;
    changed();
    // Rewires the whole chain, so the new node sits in series where placeInChain put it.
    rebuildChain();
}

AudioTrackGraph::Node::Ptr AudioTrackGraph::addChainNode (AudioTrack& target, std::unique_ptr<juce::AudioPluginInstance> instance,
                                                          juce::Point<double> position, NodeID wantedId)
{
    // Buses are enabled before preparing, so the plug-in is prepared with the channels it will run
    // with.
    instance->enableAllBuses();
    // A taken id is dropped; a uid of 0 means no preference, and addNode then picks a fresh id.
    if (wantedId.uid != 0 && target.getNodeForId (wantedId) != nullptr)
        wantedId = {};

    // A node joining a prepared (maybe playing) track is prepared before the
    // audio thread can reach it: the processor graph prepares only the node ids
    // it has not prepared before.
    const bool isGraphIO = dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (instance.get()) != nullptr;
    // Graph input and output processors are skipped here; they take their configuration from the
    // graph once added.
    if (! isGraphIO && target.getSampleRate() > 0.0 && target.getBlockSize() > 0)
    {
        instance->setRateAndBufferSizeDetails (target.getSampleRate(), target.getBlockSize());
        instance->prepareToPlay (target.getSampleRate(), target.getBlockSize());
    }

    // If addNode returns no node, the instance it was given is gone and nothing is placed.
    auto node = target.addNode (std::move (instance), wantedId);
    if (node == nullptr)
        return {};

    node->properties.set (xKey, position.x);
    node->properties.set (yKey, position.y);
    node->properties.set (trackIdKey, trackId);
    // The graph's input and output take their channels from the graph when
    // added; on a track that plays the audio thread waits while they change. A
    // plug-in's buses are set before the audio thread can reach it.
    if (isGraphIO)
    {
        // The buses change only while the audio thread is kept out through the track's lock.
        const AudioThreadLock::Scoped sl (target.getAudioThreadLock());
        node->getProcessor()->enableAllBuses();
    }

    // The chain order is updated but not wired; callers rebuild or connect afterwards.
    placeInChain (target, *node);
    return node;
}

void AudioTrackGraph::placeInChain (AudioTrack& target, Node& node)
{
    const auto id = node.nodeID;
    const auto name = processorName (node);
    // Any earlier entry is removed, so a node appears in the order only once.
    chainOrder.removeAllInstancesOf (id);

    auto insertAt = [this, id] (int index)
    {
        // An index out of range appends; an index of -1 + 1 = 0 puts the node at the front.
        if (index < 0 || index > chainOrder.size())
            chainOrder.add (id);
        else
            chainOrder.insert (index, id);
    };

    // Finds the first node in chain order whose processor has the given name.
    auto indexOfNamed = [this, &target] (const juce::String& named)
    {
        for (int i = 0; i < chainOrder.size(); ++i)
            if (auto* other = target.getNodeForId (chainOrder[i]); other != nullptr && processorName (*other) == named)
                return i;
        return -1;
    };

    // Example: with [in, gain, out], a plug-in of any other name goes to the output's index 2,
    // giving [in, gain, new, out].
    if (name == "Audio Input")
    {
        target.setInputNode (&node);
        insertAt (0);
    }
    else if (name == "Audio Output")
    {
        target.setOutputNode (&node);
        // The output is appended without any search, so it follows whatever was placed before it.
        chainOrder.add (id);
    }
    else if (name == "GainPlugin")
    {
        // Right after the input.
        const int input = indexOfNamed ("Audio Input");
        // Without an input, -1 + 1 gives 0, so the gain goes to the front.
        insertAt (input + 1);
    }
    else if (name == "PanPlugin")
    {
        // After the gain, or else right after the input.
        const int gain = indexOfNamed ("GainPlugin");
        insertAt ((gain >= 0 ? gain : indexOfNamed ("Audio Input")) + 1);
    }
    else
    {
        // Before the output.
        const int output = indexOfNamed ("Audio Output");
        // Without an output the node is appended; if the output is added later, it then follows.
        insertAt (output >= 0 ? output : chainOrder.size());
    }
}

void AudioTrackGraph::removePluginNode (NodeID id)
{
    // Walks backwards so that erasing keeps the lower indices valid; every window of the node is
    // closed.
    for (int i = (int) windows.size(); --i >= 0;)
        if (windows[(size_t) i]->getNodeId() == id)
            windows.erase (windows.begin() + i);

    // The track's own input or output reference is cleared first, so it does not keep the removed
    // node alive.
    if (auto* node = track->getNodeForId (id))
    {
        if (track->getInputNode() == node)
            track->setInputNode (nullptr);
        if (track->getOutputNode() == node)
            track->setOutputNode (nullptr);
    }
    // Detached here; the processor is deleted on this thread once neither the
    // graph nor a render sequence the audio thread may still run holds it.
    const auto removed = track->removeNode (id);
    // Removed from the order but not rewired; the caller rebuilds the chain for the change to
    // sound.
    chainOrder.removeAllInstancesOf (id);
}

void AudioTrackGraph::setChainPosition (NodeID id, int index)
{
    // Same placement rule as placeInChain's insertAt. Nothing is connected here, so rebuildChain
    // must follow.
    chainOrder.removeAllInstancesOf (id);
    if (index < 0 || index > chainOrder.size())
        chainOrder.add (id);
    else
        chainOrder.insert (index, id);
}

void AudioTrackGraph::rebuildChain()
{
    connectChain (*track);
}

void AudioTrackGraph::connectChain (AudioTrack& target)
{
    // Every connection goes, including any the user or the file added; after this the chain is the
    // only wiring. The loop runs over a copy of the connection list.
    for (auto& connection : target.getConnections())
        target.removeConnection (connection);

    auto connect = [&target] (NodeID from, NodeID to, int channel)
    {
        const juce::AudioProcessorGraph::Connection connection { { from, channel }, { to, channel } };
        // Skips a node paired with itself and any pair canConnect refuses, such as id 0 or a
        // channel the node lacks. A mono node thus gets only channel 0.
        if (from != to && target.canConnect (connection))
            target.addConnection (connection);
    };

    // Each node in the order is joined to the next on channels 0 and 1.
    for (int i = 0; i + 1 < chainOrder.size(); ++i)
        for (int channel = 0; channel < 2; ++channel)
            connect (chainOrder[i], chainOrder[i + 1], channel);

    const auto input = target.getInputNode() != nullptr ? target.getInputNode()->nodeID : NodeID();
    const auto output = target.getOutputNode() != nullptr ? target.getOutputNode()->nodeID : NodeID();
    for (int channel = 0; channel < 2; ++channel)
    {
        // Normally the input is first and the output last, so these pairs are a node with itself
        // and are skipped. They connect the ends only when chainOrder does not start or end with
        // them.
        connect (input, chainOrder.isEmpty() ? NodeID() : chainOrder.getFirst(), channel);
        connect (chainOrder.isEmpty() ? NodeID() : chainOrder.getLast(), output, channel);
    }
}

juce::Point<double> AudioTrackGraph::getNodePosition (NodeID id) const
{
    if (auto* node = track->getNodeForId (id))
        return { (double) node->properties.getWithDefault (xKey, 0.0), (double) node->properties.getWithDefault (yKey, 0.0) };
    return {};
}

void AudioTrackGraph::clear()
{
    windows.clear();
    // The end references are cleared before the nodes, so the track keeps none of them alive.
    track->setInputNode (nullptr);
    track->setOutputNode (nullptr);
    track->clear();
    chainOrder.clear();
    // Clearing counts as a change and marks the document changed.
    changed();
}

//==============================================================================
AudioTrackGraph::NodeWindow* AudioTrackGraph::findWindow (NodeID id, int windowType) const
{
    for (auto& window : windows)
        if (window->getNodeId() == id && window->getWindowType() == windowType)
            return window.get();
    return nullptr;
}

AudioTrackGraph::NodeWindow* AudioTrackGraph::openPluginWindow (Node* node, int windowType)
{
    if (node == nullptr)
        return nullptr;

    // At most one window per node and type; a second request returns the existing window.
    if (auto* existing = findWindow (node->nodeID, windowType))
        return existing;

    // Without a window factory, or for a node without a processor, no window opens.
    if (node->getProcessor() == nullptr || windowFactory == nullptr)
        return nullptr;

    // The factory may decline, in which case nothing is stored.
    auto window = windowFactory (node, windowType, *this);
    if (window == nullptr)
        return nullptr;

    windows.push_back (std::move (window));
    return windows.back().get();
}

void AudioTrackGraph::closeWindow (NodeWindow* window)
{
    for (auto it = windows.begin(); it != windows.end(); ++it)
    {
        if (it->get() == window)
        {
            windows.erase (it);
            return;
        }
    }
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AudioTrackGraph::toXml (int trackNumber) const
{
    // The root tag carries the number passed in; both loading paths accept only the tag that names
    // this graph's trackId.
    auto xml = std::make_unique<juce::XmlElement> ("FILTERGRAPH" + juce::String (trackNumber));

    for (auto* node : track->getNodes())
    {
        // The graph's input and output are plug-in instances too, so they are written like any
        // other node.
        auto* plugin = dynamic_cast<juce::AudioPluginInstance*> (node->getProcessor());
        if (plugin == nullptr)
            continue;

        auto* filter = xml->createNewChildElement ("FILTER");
        // The uid written here is what the CONNECTION elements refer to, and addNodeFromXml asks
        // for it again.
        filter->setAttribute ("uid", (int) node->nodeID.uid);
        filter->setAttribute ("x", node->properties[xKey].toString());
        filter->setAttribute ("y", node->properties[yKey].toString());
        filter->setAttribute ("DPIAware", node->properties[dpiAwareKey].toString());

        // Only window types that have a "uiopen_" property get their three attributes written.
        for (int type = 0; type < numWindowTypes; ++type)
        {
            const auto name = getWindowTypeName (type);
            if (! node->properties.contains ("uiopen_" + name))
                continue;
            for (auto* key : { "uiLastX_", "uiLastY_", "uiopen_" })
                filter->setAttribute (key + name, node->properties[juce::String (key) + name].toString());
        }

        // When an instance was made is no property of the graph: left out, so
        // that saving again gives the same file.
        juce::PluginDescription description;
        plugin->fillInPluginDescription (description);
        description.lastInfoUpdateTime = juce::Time();
        // The description is what addNodeFromXml later finds as the first child that loads as one.
        filter->addChildElement (description.createXml().release());

        juce::MemoryBlock state;
        plugin->getStateInformation (state);
        // The state is written as base64 text, which addNodeFromXml decodes and passes through
        // PluginStateCheck before applying it.
        filter->createNewChildElement ("STATE")->addTextElement (state.toBase64Encoding());
        filter->addChildElement (writeLayout (*plugin).release());
    }

    // Connections are written as connectChain left them; on loading they determine the chain
    // order.
    for (auto& connection : track->getConnections())
    {
        auto* element = xml->createNewChildElement ("CONNECTION");
        element->setAttribute ("srcFilter", (int) connection.source.nodeID.uid);
        element->setAttribute ("srcChannel", connection.source.channelIndex);
        element->setAttribute ("dstFilter", (int) connection.destination.nodeID.uid);
        element->setAttribute ("dstChannel", connection.destination.channelIndex);
    }

    return xml;
}

void AudioTrackGraph::markUnchanged()
{
    // Stores the snapshot text that differsFromUnchanged compares against.
    unchangedText = toXml (trackId)->toString();
}

bool AudioTrackGraph::differsFromUnchanged() const
{
    // Without a snapshot the graph always counts as changed.
    return unchangedText.isEmpty() || toXml (trackId)->toString() != unchangedText;
}

bool AudioTrackGraph::isTrusted (const juce::PluginDescription& description) const
{
    // An internal plug-in counts only when InternalPluginFormat knows its name.
    if (description.pluginFormatName == "Internal")
        return InternalPluginFormat().findDescription (description.name) != nullptr;

    if (CompiledPlugins::isCompiledPlugin (description))
        return true;

    // Format, uniqueId and name must all match; a known entry bearing a compiled plug-in's name
    // does not count, as those go only through isCompiledPlugin.
    for (auto& known : knownPlugins.getTypes())
        if (known.pluginFormatName == description.pluginFormatName && known.uniqueId == description.uniqueId
            && known.name == description.name && ! CompiledPlugins::isCompiledPluginName (known.name))
            return true;

    return false;
}

std::unique_ptr<juce::AudioPluginInstance> AudioTrackGraph::createTrustedInstance (const juce::PluginDescription& description,
                                                                                  juce::String& error) const
{
    if (description.pluginFormatName == "Internal")
    {
        InternalPluginFormat internalFormat;
        if (auto* found = internalFormat.findDescription (description.name))
            return internalFormat.createInstanceFromDescription (*found, creationRate(), creationBlockSize(), error);
        return {};
    }

    // The program's own plug-ins always come from the local bundles.
    if (CompiledPlugins::isCompiledPlugin (description))
        return CompiledPlugins::createInstance (formatManager, description.name, creationRate(), creationBlockSize(), error);

    // Others only as the user's known list has them, from the known path.
    for (auto& known : knownPlugins.getTypes())
        if (known.pluginFormatName == description.pluginFormatName && known.uniqueId == description.uniqueId
            && known.name == description.name && ! CompiledPlugins::isCompiledPluginName (known.name))
            return formatManager.createPluginInstance (known, creationRate(), creationBlockSize(), error);

    return {};
}

void AudioTrackGraph::addNodeFromXml (AudioTrack& target, const juce::XmlElement& filter, LoadProblems& problems,
                                      std::vector<std::pair<Node::Ptr, int>>& windowsToOpen)
{
    juce::PluginDescription description;
    bool described = false;
    // The first child that loads as a PluginDescription is taken; the STATE and LAYOUT children do
    // not load as one.
    for (auto* child : filter.getChildIterator())
        if ((described = description.loadFromXml (*child)))
            break;

    if (! described)
        return;

    juce::String error;
    auto instance = isTrusted (description) ? createTrustedInstance (description, error) : nullptr;
    if (instance == nullptr)
    {
        // Listed once, by name, or by its file or identifier when it has no name.
        problems.skipped.addIfNotAlreadyThere (description.name.isNotEmpty() ? description.name : description.fileOrIdentifier);
        return;
    }

    // The graph's input and output follow the graph's own layout.
    const bool isGraphIO = dynamic_cast<juce::AudioProcessorGraph::AudioGraphIOProcessor*> (instance.get()) != nullptr;
    // A refused layout is only reported; the node is still added with whatever layout the
    // processor now has.
    if (isGraphIO)
        instance->enableAllBuses();
    else if (auto* layout = filter.getChildByName ("LAYOUT"); layout != nullptr && ! readLayout (*instance, *layout))
        problems.refusedLayouts.addIfNotAlreadyThere (instance->getName());

    // A negative or missing uid becomes 0, and a uid already used in the target is dropped too;
    // either way addNode picks a fresh id.
    const auto uid = (juce::uint32) juce::jmax (0, filter.getIntAttribute ("uid", 0));
    auto node = target.addNode (std::move (instance), target.getNodeForId (NodeID (uid)) == nullptr ? NodeID (uid) : NodeID());
    if (node == nullptr)
        return;
    // Enabled again once the node is in the graph, since a graph input or output takes its
    // channels from the graph only after being added.
    if (isGraphIO)
        node->getProcessor()->enableAllBuses();

    if (auto* state = filter.getChildByName ("STATE"))
    {
        juce::MemoryBlock block;
        // Text that does not decode is neither applied nor reported.
        if (block.fromBase64Encoding (state->getAllSubText()))
        {
            if (PluginStateCheck::isSafe (block.getData(), block.getSize()))
                node->getProcessor()->setStateInformation (block.getData(), (int) block.getSize());
            else
                problems.damagedStates.addIfNotAlreadyThere (processorName (*node));
        }
    }

    // A position that is no finite number takes the place of a missing one.
    node->properties.set (xKey, finiteOrZero (filter.getDoubleAttribute ("x")));
    node->properties.set (yKey, finiteOrZero (filter.getDoubleAttribute ("y")));
    // An empty "DPIAware" (the node had none) stays absent, so the node writes the same again.
    if (filter.getStringAttribute ("DPIAware").isNotEmpty() && std::isfinite (filter.getDoubleAttribute ("DPIAware")))
        node->properties.set (dpiAwareKey, filter.getDoubleAttribute ("DPIAware"));
    // Always set to this graph's id, whatever track the file was saved from.
    node->properties.set (trackIdKey, trackId);

    for (int type = 0; type < numWindowTypes; ++type)
    {
        const auto name = getWindowTypeName (type);
        if (! filter.hasAttribute ("uiopen_" + name))
            continue;

        // The three window properties are restored only for types the file marked, matching what
        // toXml writes.
        node->properties.set ("uiLastX_" + name, filter.getIntAttribute ("uiLastX_" + name));
        node->properties.set ("uiLastY_" + name, filter.getIntAttribute ("uiLastY_" + name));
        node->properties.set ("uiopen_" + name, filter.getIntAttribute ("uiopen_" + name));

        // Windows open only after the swap, because until then the node belongs to a track nobody
        // plays.
        if (filter.getBoolAttribute ("uiopen_" + name))
            windowsToOpen.emplace_back (node, type);
    }
}

void AudioTrackGraph::chainFromConnections (const AudioTrack& source)
{
    // The chain is the path of channel 0 from the input to the output; nodes
    // off that path join it before the output, in node order.
    chainOrder.clear();
    auto* input = source.getInputNode().get();
    auto* output = source.getOutputNode().get();
    const auto connections = source.getConnections();

    // Follows the first connection that leaves the node on channel 0 and arrives on channel 0.
    auto next = [&connections] (NodeID from) -> NodeID
    {
        for (auto& connection : connections)
            if (connection.source.nodeID == from && connection.source.channelIndex == 0 && connection.destination.channelIndex == 0)
                return connection.destination.nodeID;
        return {};
    };

    if (input != nullptr)
    {
        // The walk stops at id 0 (no next node), at a node already visited (a loop), or at an id
        // the track lacks. Example: in→A→B→out with C unconnected gives [in, A, B, out], then [in,
        // A, B], then [in, A, B, C], and finally [in, A, B, C, out].
        for (auto id = input->nodeID; id.uid != 0 && ! chainOrder.contains (id); id = next (id))
        {
            if (source.getNodeForId (id) == nullptr)
                break;
            chainOrder.add (id);
        }
    }

    // The output is taken out of the walked path so that it can be put back last, after the nodes
    // that were off the path.
    if (output != nullptr)
        chainOrder.removeAllInstancesOf (output->nodeID);

    for (auto* node : source.getNodes())
        if (node != input && node != output && ! chainOrder.contains (node->nodeID))
            chainOrder.add (node->nodeID);

    // An input the walk could not start from is still put first.
    if (input != nullptr && ! chainOrder.contains (input->nodeID))
        chainOrder.insert (0, input->nodeID);
    if (output != nullptr)
        chainOrder.add (output->nodeID);
}

void AudioTrackGraph::fromXml (const juce::XmlElement& graph, LoadProblems& problems)
{
    // A graph larger than a track may hold is not built at all (loadDocument says why).
    if (GraphFileCheck::check (graph).failed())
        return;

    // Plug-ins still on their way were meant for the graph being replaced.
    ++generation;
    defaultArrivals.clear();
    // The old graph's gathered arrivals are dropped, and no completion is pending any more.
    defaultPluginsAwaited = 0;
    // Windows are closed before the swap, since they belong to nodes of the track being replaced.
    windows.clear();

    // Built aside: nothing here is seen by the audio thread until the swap. The
    // new track is unprepared, so the nodes and connections added build no
    // render sequence (and leave no rebuild pending for when it plays); the
    // one is built when it is prepared.
    auto built = std::make_unique<AudioTrack>();
    std::vector<std::pair<Node::Ptr, int>> windowsToOpen;
    for (auto* filter : graph.getChildWithTagNameIterator ("FILTER"))
        addNodeFromXml (*built, *filter, problems, windowsToOpen);

    // The ends are recognised by processor name, the same names placeInChain uses.
    for (auto* node : built->getNodes())
    {
        const auto name = processorName (*node);
        if (name == "Audio Input")
            built->setInputNode (node);
        else if (name == "Audio Output")
            built->setOutputNode (node);
    }
    // Ends the file lacked are made and named in the warning.
    problems.recreated.addArray (addMissingEnds (*built));

    for (auto* element : graph.getChildWithTagNameIterator ("CONNECTION"))
    {
        const juce::AudioProcessorGraph::Connection connection {
            { NodeID ((juce::uint32) juce::jmax (0, element->getIntAttribute ("srcFilter"))), element->getIntAttribute ("srcChannel") },
            { NodeID ((juce::uint32) juce::jmax (0, element->getIntAttribute ("dstFilter"))), element->getIntAttribute ("dstChannel") }
        };
        // Added only to find the chain order; connectChain then removes them all and wires the
        // chain in series.
        if (built->canConnect (connection))
            built->addConnection (connection);
    }

    chainFromConnections (*built);
    // The chain always runs in series from input to output, whatever the file
    // left out or could not load.
    connectChain (*built);
    // After the swap the built track is the one played, and the old one is destroyed inside
    // installTrack.
    installTrack (std::move (built));

    for (auto& [node, type] : windowsToOpen)
        if (auto* window = openPluginWindow (node.get(), type))
            window->bringToFront();

    changed();
    // The warning follows the swap, so the loaded graph is already in place when the dialog shows.
    warnAboutProblems (problems);
}

void AudioTrackGraph::installTrack (std::unique_ptr<AudioTrack> replacement)
{
    // A track switched off stays so.
    if (auto input = track->getInputNode(); input != nullptr && input->isBypassed())
        replacement->setInputBypassed (true);

    const bool wasListening = listeningToTrack;
    // Listening to the old track stops before the swap, and the processor listener moves to the
    // new track afterwards, so the old track's broadcasts never reach this graph.
    listenToTrack (false);
    track->removeListener (this);
    // Played as the track it replaces.
    replacement->setCallbackLock (track->getCallbackLock());

    // Sources move first and then the pointers swap; afterwards `replacement` holds the old track.
    auto swap = [this, &replacement]
    {
        replacement->takeGestureSourcesFrom (*track);
        std::swap (track, replacement);
    };

    if (host != nullptr)
    {
        // With a host, replaceTrack is given both tracks and the swap to run; preparing and the
        // moment of the swap are left to it.
        host->replaceTrack (*track, *replacement, swap);
    }
    else
    {
        // Without a host, the new track is prepared at the old track's settings before the swap,
        // unless the old one was never prepared.
        if (track->getSampleRate() > 0.0 && track->getBlockSize() > 0)
            replacement->prepareToPlay (track->getSampleRate(), track->getBlockSize());
        swap();
    }

    track->addListener (this);
    listenToTrack (wasListening);
    // The old track, out of the audio thread's reach.
    replacement.reset();
}

void AudioTrackGraph::warnAboutProblems (const LoadProblems& problems)
{
    juce::StringArray lines;
    const auto add = [&lines] (const juce::String& text, const juce::StringArray& names)
    {
        // Each section appears only when its list has names.
        if (! names.isEmpty())
            lines.add (text + "\n" + names.joinIntoString (", "));
    };
    add (TRANS ("These plugins are neither the program's own nor in your list of known plugins, or could not be loaded:"), problems.skipped);
    add (TRANS ("These plugins' saved settings are damaged; they keep their default settings:"), problems.damagedStates);
    add (TRANS ("These plugins' saved bus layouts cannot be used; they keep their own:"), problems.refusedLayouts);
    add (TRANS ("These nodes every track needs were missing and have been put back:"), problems.recreated);

    if (! lines.isEmpty())
        warn (problems.skipped.isEmpty() ? TRANS ("The graph was incomplete") : TRANS ("Some plugins were not loaded"),
              lines.joinIntoString ("\n\n"));
}

bool AudioTrackGraph::loadFromProject (const juce::XmlElement& filterGraphs, int trackIndex)
{
    // The index names the element looked for, but both loading paths require the tag to name this
    // graph's trackId. Loading therefore succeeds only when the index equals trackId.
    auto* element = filterGraphs.getChildByName ("FILTERGRAPH" + juce::String (trackIndex));
    if (element == nullptr)
        return false;

    // Through a temporary file, as a graph file loads, when one can be written;
    // from the element itself otherwise.
    juce::File temporary;
    if (const auto folder = createTempFolder(); folder != juce::File())
    {
        temporary = folder.getNonexistentChildFile ("track" + juce::String (trackIndex), ".filtergraph", false);
        // If the write fails, the element itself is loaded instead.
        if (! element->writeTo (temporary))
            temporary = juce::File();
    }

    const auto notEnoughMemory = TRANS ("There was not enough memory for its plugins.");
    auto result = juce::Result::ok();
    if (temporary != juce::File())
    {
        // No message box is shown by loadFrom; the warning below takes its place. The document's
        // file becomes the temporary one, which hasTemporaryFile detects.
        result = loadFrom (temporary, false, false);
        if (result.getErrorMessage() == SafeXml::outOfMemoryMessage (temporary))
            result = juce::Result::fail (notEnoughMemory);
    }
    else
    {
        result = loadElement (*element, notEnoughMemory);
    }

    // The track number is shown one-based: an index of 2 reads "track 3".
    if (result.failed())
        warn (TRANS ("Some plugins were not loaded"),
              TRANS ("The graph of track XYZ could not be loaded from the project; the track keeps the one it had, "
                     "which saving the project would write in its place.").replace ("XYZ", juce::String (trackIndex + 1))
                  + "\n" + result.getErrorMessage());
    return result.wasOk();
}

juce::Result AudioTrackGraph::loadElement (const juce::XmlElement& graph, const juce::String& outOfMemoryMessage)
{
    // The tag must name this graph's trackId, as the file path requires too.
    if (! graph.hasTagName ("FILTERGRAPH" + juce::String (trackId)))
        return juce::Result::fail (TRANS ("Not a valid graph file"));

    const bool wasListening = listeningToTrack;
    try
    {
        if (auto built = build (graph); built.failed())
            return built;
    }
    catch (const std::bad_alloc&)
    {
        // Restored because build may have stopped listening before the allocation failed; the
        // track in place stays, since the swap comes last.
        listenToTrack (wasListening);
        return juce::Result::fail (outOfMemoryMessage);
    }

    // No file of the user's holds it.
    setFile ({});
    settleAfterLoading();
    return juce::Result::ok();
}

juce::Result AudioTrackGraph::build (const juce::XmlElement& graph)
{
    if (auto checked = GraphFileCheck::check (graph); checked.failed())
        return checked;

    listenToTrack (false);
    LoadProblems problems;
    // fromXml reports its problems as warnings; once the check has passed, the load counts as
    // done.
    fromXml (graph, problems);
    return juce::Result::ok();
}

bool AudioTrackGraph::hasTemporaryFile() const
{
    const auto file = getFile();
    // True for a graph last loaded through loadFromProject's temporary file.
    return file != juce::File() && file.isAChildOf (getTempFolder());
}

//==============================================================================
juce::String AudioTrackGraph::getDocumentTitle()
{
    if (getFile().existsAsFile())
        return getFile().getFileNameWithoutExtension();
    // A graph without an existing file, such as one read from a project element, is titled
    // "Unnamed".
    return "Unnamed";
}

juce::Result AudioTrackGraph::loadDocument (const juce::File& file)
{
    // Running out of memory is a refusal: the new track is built aside, so the
    // one in place stays until the swap.
    const bool wasListening = listeningToTrack;
    try
    {
        juce::String error;
        SafeXml::Outcome outcome;
        const auto expectedRoot = "FILTERGRAPH" + juce::String (trackId);
        // Loading is bounded by the file size limit and by the expected root tag. Only the
        // too-large case keeps its own message; any other failure gets the generic one.
        auto xml = SafeXml::load (file, GraphFileCheck::maximumFileSize, error, expectedRoot, &outcome);
        if (xml == nullptr)
            return juce::Result::fail (outcome.failure == SafeXml::Failure::tooLarge ? error : TRANS ("Not a valid graph file"));
        if (auto built = build (*xml); built.failed())
            return built;
    }
    catch (const std::bad_alloc&)
    {
        listenToTrack (wasListening);
        return juce::Result::fail (SafeXml::outOfMemoryMessage (file));
    }

    // Listening resumes and the flag clears only after the queued change messages, as in
    // settleAfterLoading.
    settleAfterLoading();
    return juce::Result::ok();
}

juce::Result AudioTrackGraph::saveDocument (const juce::File& file)
{
    auto xml = toXml (trackId);
    // The file is written as toXml gives it, so saving an unchanged graph twice gives the same
    // text.
    if (! xml->writeTo (file))
        return juce::Result::fail (TRANS ("Couldn't write to the file"));
    return juce::Result::ok();
}

juce::File AudioTrackGraph::getLastDocumentOpened()
{
    // The list holds at most 10 files under "recentFilterGraphFiles"; getFile (0) is the most
    // recent, or an empty File when there are none.
    juce::RecentlyOpenedFilesList recent;
    recent.setMaxNumberOfItems (10);
    if (auto* properties = AppContext::getApplicationProperties())
        if (auto* settings = properties->getUserSettings())
            recent.restoreFromString (settings->getValue ("recentFilterGraphFiles"));
    return recent.getFile (0);
}

void AudioTrackGraph::setLastDocumentOpened (const juce::File& file)
{
    auto* properties = AppContext::getApplicationProperties();
    auto* settings = properties != nullptr ? properties->getUserSettings() : nullptr;
    // Without user settings nothing is stored.
    if (settings == nullptr)
        return;

    juce::RecentlyOpenedFilesList recent;
    recent.setMaxNumberOfItems (10);
    recent.restoreFromString (settings->getValue ("recentFilterGraphFiles"));
    // addFile moves a file already listed to the front instead of adding it twice.
    recent.addFile (file);
    settings->setValue ("recentFilterGraphFiles", recent.toString());
}

//==============================================================================
void AudioTrackGraph::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&)
{
    // Every change a node's processor reports marks the document changed.
    changed();
}

void AudioTrackGraph::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Each broadcast marks the document changed while listening is on; afterwards, windows whose
    // nodes have gone are closed.
    changed();

    // Walks backwards, so erasing keeps the remaining indices valid.
    for (int i = (int) windows.size(); --i >= 0;)
        if (track->getNodeForId (windows[(size_t) i]->getNodeId()) == nullptr)
            windows.erase (windows.begin() + i);
}
