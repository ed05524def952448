#pragma once

#include "common/TestContext.h"

#include <dlfcn.h>

#include "audio/SoundsPlayer.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "mixer/MixTableWindow.h"
#include "model/AudioMediator.h"
#include "base/Keys.h"

// A document with its two tracks, a player without a device and the mixer
// window following the player's tracks, 1200 x 400 (each block row about 1120
// wide), reachable through the application context as in the program.
struct MixerFixture : ::testing::Test
{
    using NodeID = AudioTrackGraph::NodeID;
    using Block = PluginBlockOrganiser::PluginBlock;

    // A bare X server has no window manager, so the atoms a window manager
    // would have made are missing, and JUCE's windows ask the server about atom 0
    // (an X error that ends a program without JUCE's error handlers, as this
    // one is). They are made here, on a connection kept open for the whole run,
    // before anything reaches the desktop.
    struct WindowManagerAtoms
    {
        WindowManagerAtoms()
        {
            static void* display = []() -> void*
            {
                auto* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
                if (x11 == nullptr)
                    return nullptr;
                using OpenDisplay = void* (*) (const char*);
                using InternAtom = unsigned long (*) (void*, const char*, int);
                auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
                auto internAtom = (InternAtom) dlsym (x11, "XInternAtom");
                auto* connection = openDisplay != nullptr ? openDisplay (nullptr) : nullptr;
                if (connection != nullptr && internAtom != nullptr)
                    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                        internAtom (connection, name, 0);
                return connection;
            }();
            juce::ignoreUnused (display);
        }
    };

    WindowManagerAtoms windowManagerAtoms;
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    MixTableWindow::Ptr mixer;


    MixerFixture()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        mixer = new MixTableWindow (player, ctx.pluginFormatManager, ctx.deviceManager, false);
        document.resetTracks();
        mixer->setSize (1200, 400);
        settle();
    }

    ~MixerFixture() override
    {
        mixer = nullptr;
        document.clearGestures();
        player.removeAllTrackGraphs();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    // Lets plug-ins arrive and the block rows follow (up to three seconds on a busy machine).
    void settle()
    {
        pumpMessages (60);
        for (int i = 0; i < 150 && ! isSettled(); ++i)
            pumpMessages (20);
        pumpMessages (40);
    }

    bool isSettled()
    {
        for (int i = 0; i < mixer->getNumTrackEditors(); ++i)
            if (graph (i).getTrack().getNumNodes() < 4 || blocks (i) != chain (i))
                return false;
        return true;
    }

    AudioTrackGraph& graph (int track) { return mixer->getTrackEditor (track)->getGraph(); }
    PluginBlockOrganiser& organiser (int track) { return mixer->getTrackEditor (track)->getOrganiser(); }

    Block* blockNamed (int track, const juce::String& name)
    {
        for (int i = 0; i < organiser (track).getNumBlocks(); ++i)
            if (auto* block = organiser (track).getBlock (i); block->getProcessor()->getName() == name)
                return block;
        return nullptr;
    }

    NodeID addInternal (int track, const juce::String& name)
    {
        graph (track).addPlugin (*InternalPluginFormat().findDescription (name), { 0.5, 0.0 });
        settle();
        auto* block = blockNamed (track, name);
        return block != nullptr ? block->getNodeId() : NodeID();
    }

    // The chain as processor names, and the blocks' names in their order: they must agree.
    juce::String chain (int track)
    {
        juce::StringArray names;
        for (auto id : graph (track).getChainOrder())
            names.add (graph (track).getTrack().getNodeForId (id)->getProcessor()->getName());
        return names.joinIntoString (", ");
    }

    juce::String blocks (int track)
    {
        juce::StringArray names;
        for (int i = 0; i < organiser (track).getNumBlocks(); ++i)
            names.add (organiser (track).getBlock (i)->getProcessor()->getName());
        return names.joinIntoString (", ");
    }

    // The stereo connections as "a>b" pairs of node ids.
    juce::String series (int track)
    {
        auto& g = graph (track).getTrack();
        juce::StringArray pairs;
        for (auto& c : g.getConnections())
            if (c.source.channelIndex == 0 && c.destination.channelIndex == 0
                && g.isConnected ({ { c.source.nodeID, 1 }, { c.destination.nodeID, 1 } }))
                pairs.add (juce::String (c.source.nodeID.uid) + ">" + juce::String (c.destination.nodeID.uid));
        return pairs.joinIntoString (" ");
    }

    // The "PluginBlock" entries of a track as "node:item:type", by node id.
    juce::String entries (int track)
    {
        juce::StringArray result;
        for (auto block : document.getTrackTree (track))
            if (block.hasType (Keys::PluginBlock))
                result.add (block[Keys::NodeUniqueID].toString() + ":" + block[Keys::NodeItemID].toString() + ":"
                            + block[Keys::PluginType].toString());
        result.sortNatural(); // by node id
        return result.joinIntoString (" ");
    }

    juce::ValueTree entryOf (int track, NodeID id)
    {
        for (auto block : document.getTrackTree (track))
            if (block.hasType (Keys::PluginBlock) && block[Keys::NodeUniqueID].toString().getIntValue() == (int) id.uid)
                return block;
        return {};
    }

    juce::File scratchFile (const juce::String& name)
    {
        auto folder = ctx.documents.getFile().getChildFile ("mixer");
        folder.createDirectory();
        return folder.getChildFile (name);
    }
};
