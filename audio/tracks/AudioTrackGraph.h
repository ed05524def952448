#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include "audio/tracks/AudioTrack.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

// One track's plug-in graph as a document: it owns the track's AudioTrack, the
// serial order of its chain, the windows opened for its nodes and its track id.
// A new graph's chain is "Audio Input" (node 1), "GainPlugin" (2), "PanPlugin"
// (3), "Audio Output" (4); the input and output are made at once, the two
// compiled plug-ins arrive asynchronously and the chain with them is swapped in.
//
// The graph is written and read as a "FILTERGRAPH<track>" element, as a
// ".filtergraph" file and under the project file's "FilterGraphs". A plug-in
// named by a file is created only when it is an internal plug-in, one of the
// program's compiled plug-ins (made from the local bundle whatever path the
// file names) or an entry of the user's known-plug-in list (made from the known
// entry); any other is skipped and named in one warning.
//
// Reading a graph replaces the track: a new one is built aside from the
// element (its render sequence built once, at the end), prepared whole as the
// host plays its tracks, and swapped in by the host while the audio thread is
// kept out; the old track is deleted after that. Plug-ins requested before a
// graph was read or the default chain was made are dropped when they arrive.
//
// Message thread only. The audio thread reaches the nodes only through the
// track's processor graph, which swaps in a prepared render sequence of its
// own. A node joins a playing chain prepared at the track's rate and block size;
// a removed node is detached first and deleted on the message thread after.
// A track read from a file or a new default chain is built aside and swapped in
// by the host under the player's callback lock (see SoundsPlayer).
class AudioTrackGraph : public juce::FileBasedDocument,
                        public juce::AudioProcessorListener,
                        public juce::ChangeListener
{
public:
    using NodeID = juce::AudioProcessorGraph::NodeID;
    using Node = juce::AudioProcessorGraph::Node;

    // Window types of a node, 0 to 4.
    enum WindowType { normal = 0, generic = 1, programs = 2, audioIO = 3, debug = 4 };
    static constexpr int numWindowTypes = 5;
    // "Normal", "Generic", "Programs", "IO", "Debug".
    static juce::String getWindowTypeName (int type);

    // A window showing one node in one window type; the mixer makes them.
    class NodeWindow
    {
    public:
        virtual ~NodeWindow() = default;
        virtual NodeID getNodeId() const = 0;
        virtual int getWindowType() const = 0;
        virtual void bringToFront() = 0;
    };
    using WindowFactory = std::function<std::unique_ptr<NodeWindow> (Node::Ptr node, int windowType, AudioTrackGraph& graph)>;

    // What plays the track (the player): it puts a track read from a graph in
    // place of the one it plays.
    class Host
    {
    public:
        virtual ~Host() = default;
        // Prepares the replacement as the current track is played, then calls
        // swap while the audio thread is kept out of both tracks.
        virtual void replaceTrack (AudioTrack& current, AudioTrack& replacement, const std::function<void()>& swap) = 0;
    };

    AudioTrackGraph (juce::AudioPluginFormatManager& formatManager, juce::KnownPluginList& knownPlugins, int trackId);
    ~AudioTrackGraph() override;

    // Without a host a track read from a graph is prepared as the old one was and swapped directly.
    void setHost (Host* newHost) { host = newHost; }

    AudioTrack& getTrack() { return *track; }
    const AudioTrack& getTrack() const { return *track; }
    int getTrackId() const { return trackId; }
    void setTrackId (int id) { trackId = id; }

    //==============================================================================
    // The chain.

    // Empties the graph, then makes the default chain.
    void createDefaultGraph();
    // Requests a plug-in asynchronously at the track's rate and block size; it
    // joins the chain before the output when it arrives.
    void addPlugin (const juce::PluginDescription& description, juce::Point<double> position);
    // Requests "GainPlugin" or "PanPlugin" from the compiled plug-ins' folder for
    // the default chain; once every one requested has arrived, the chain is made
    // anew aside and swapped in whole (in place when the chain changed meanwhile).
    void addCompiledPlugin (const juce::String& name, juce::Point<double> position, NodeID wantedId = {});
    // Whether plug-ins it requested have not arrived yet.
    bool awaitsPlugins() const { return pluginsAwaited > 0; }
    // The arrival of a plug-in: a node at that position, placed in the chain by its
    // processor's name, and the chain reconnected.
    void pluginCreated (std::unique_ptr<juce::AudioPluginInstance> instance, const juce::String& error,
                        juce::Point<double> position, NodeID wantedId = {});
    // Removes the node and its connections, and the node from the chain; the
    // chain is not reconnected (call rebuildChain).
    void removePluginNode (NodeID id);
    // Moves a node to that place of the chain (appended when out of range).
    void setChainPosition (NodeID id, int index);
    juce::Array<NodeID> getChainOrder() const { return chainOrder; }
    // Connects the chain in series on channels 0 and 1, from the input node to the output node.
    void rebuildChain();
    // The node's "x" and "y"; (0, 0) for an id no node has.
    juce::Point<double> getNodePosition (NodeID id) const;
    // Closes every window and removes every node.
    void clear();

    //==============================================================================
    // Windows of nodes; none are made until the mixer installs its factory.
    void setWindowFactory (WindowFactory factory) { windowFactory = std::move (factory); }
    NodeWindow* openPluginWindow (Node* node, int windowType);
    NodeWindow* findWindow (NodeID id, int windowType) const;
    NodeWindow* findGenericWindow (NodeID id) const { return findWindow (id, generic); }
    void closeWindow (NodeWindow* window);
    int getNumWindows() const { return (int) windows.size(); }

    //==============================================================================
    // XML.
    std::unique_ptr<juce::XmlElement> toXml (int trackNumber) const;
    // What a graph element held that could not be used as it stands, by node name.
    struct LoadProblems
    {
        juce::StringArray skipped;        // refused by the trust rule or failed to load: left out
        juce::StringArray damagedStates;  // a state that fails PluginStateCheck: the node keeps its defaults
        juce::StringArray refusedLayouts; // a bus layout beyond what the host can hold: the node keeps its own
        juce::StringArray recreated;      // the input or output the graph lacked, put back
    };
    // Replaces the nodes by those of a graph element, and names in one warning
    // what it could not use.
    void fromXml (const juce::XmlElement& graph, LoadProblems& problems);
    // Loads this track's element ("FILTERGRAPH<index>") of a project's
    // "FilterGraphs" through a temporary file in the private temporary folder,
    // or from the element itself (the graph then has no file) when no such
    // file can be written. False, leaving the graph as it was, when there is
    // no such element or it does not load; one that does not load is said in
    // a warning naming the track (index + 1) and why.
    bool loadFromProject (const juce::XmlElement& filterGraphs, int trackIndex);
    // Whether the document's file is one of the temporary files made for loading.
    bool hasTemporaryFile() const;

    // juce::FileBasedDocument
    juce::String getDocumentTitle() override;
    juce::Result loadDocument (const juce::File& file) override;
    juce::Result saveDocument (const juce::File& file) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File& file) override;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;

    // juce::ChangeListener: the track's graph changed its nodes or connections.
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    // The graph as a save writes it is taken for the unchanged one (the document
    // marks it at a load, a save or a new project); the default chain arriving
    // into a graph unchanged since joins it.
    void markUnchanged();
    // Whether a save would write the graph otherwise than when it was marked
    // (always when it never was).
    bool differsFromUnchanged() const;

    // Whether a plug-in named by a file may be created: internal, compiled or known.
    bool isTrusted (const juce::PluginDescription& description) const;

private:
    double creationRate() const;
    int creationBlockSize() const;
    // The instance for a description read from a file, by the trust rule; null with the reason.
    std::unique_ptr<juce::AudioPluginInstance> createTrustedInstance (const juce::PluginDescription& description,
                                                                     juce::String& error) const;
    // A node of the element added to the target (a track being built); the
    // windows the element had open go to windowsToOpen.
    void addNodeFromXml (AudioTrack& target, const juce::XmlElement& filter, LoadProblems& problems,
                         std::vector<std::pair<Node::Ptr, int>>& windowsToOpen);
    // Adds the instance to the target at that position, with its buses, and places it in the chain.
    Node::Ptr addChainNode (AudioTrack& target, std::unique_ptr<juce::AudioPluginInstance> instance,
                            juce::Point<double> position, NodeID wantedId);
    void placeInChain (AudioTrack& target, Node& node);
    // Adds the "Audio Input" and "Audio Output" the target lacks, at their default
    // ids and places; returns the names of those made.
    juce::StringArray addMissingEnds (AudioTrack& target);
    void completeDefaultChain();
    void chainFromConnections (const AudioTrack& source);
    // Connects the target's nodes in series in chain order.
    void connectChain (AudioTrack& target);
    // Puts a track built aside in place of the current one (see Host), then deletes the old one.
    void installTrack (std::unique_ptr<AudioTrack> replacement);
    void listenToTrack (bool shouldListen);
    // Marks the document unchanged and listens to the track again, once pending messages are through.
    void settleAfterLoading();
    // Loads a graph element as loadDocument loads a file's; running out of memory fails with that message.
    juce::Result loadElement (const juce::XmlElement& graph, const juce::String& outOfMemoryMessage);
    // Checks the element, then builds the track from it; std::bad_alloc passes through.
    juce::Result build (const juce::XmlElement& graph);
    // One warning naming the nodes left out or not restored whole, and the input or output made anew.
    void warnAboutProblems (const LoadProblems& problems);

    std::unique_ptr<AudioTrack> track;
    Host* host = nullptr;
    juce::AudioPluginFormatManager& formatManager;
    juce::KnownPluginList& knownPlugins;
    std::vector<std::unique_ptr<NodeWindow>> windows;
    WindowFactory windowFactory;
    juce::Array<NodeID> chainOrder;
    int trackId;
    int pluginsAwaited = 0;
    // Counts the graphs read and default chains made; a plug-in arriving for an earlier one is dropped.
    int generation = 0;
    struct Arrival
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::Point<double> position;
        NodeID wantedId;
    };
    std::vector<Arrival> defaultArrivals;
    int defaultPluginsAwaited = 0;
    bool listeningToTrack = false;
    juce::String unchangedText; // empty until marked

    JUCE_DECLARE_WEAK_REFERENCEABLE (AudioTrackGraph)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioTrackGraph)
};
