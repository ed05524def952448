/*
 * Checks plugin windows opened through track 0's graph. A node's window is reused, and its open
 * state and last position are kept in the node's properties, so reopening restores the position.
 * Closing a window or deleting its block ends it. open() finds the node and casts what
 * openPluginWindow returns, which yields null for anything that is not a PluginWindow.
 */
#include "MixerFixture.h"

#include "audio/plugins/InternalPlugin.h"
#include "mixer/ParameterAudioProcessorEditor.h"
#include "mixer/PluginWindow.h"

namespace
{
struct PluginWindowTest : MixerFixture
{
    PluginWindow* open (NodeID id, int type)
    {
        auto* node = graph (0).getTrack().getNodeForId (id);
        return dynamic_cast<PluginWindow*> (graph (0).openPluginWindow (node, type));
    }
};
} // namespace

TEST_F (PluginWindowTest, AWindowKeepsItsPlaceAndOpenStateInTheNode)
{
    const auto reverb = addInternal (0, "Reverb");
    auto* node = graph (0).getTrack().getNodeForId (reverb);

    // The reverb has no editor of its own: its Normal window shows the generic one.
    auto* window = open (reverb, AudioTrackGraph::normal);
    ASSERT_NE (window, nullptr);
    EXPECT_NE (dynamic_cast<ParameterAudioProcessorEditor*> (window->getContentComponent()), nullptr);
    EXPECT_EQ (window->getName(), "Reverb");
    // Opening the same type again must return the existing window, not a second one.
    EXPECT_EQ (open (reverb, AudioTrackGraph::normal), window);
    EXPECT_TRUE ((bool) node->properties["uiopen_Normal"]);
    // Property names combine a prefix with the window type's name, here "Normal".
    EXPECT_EQ ((int) node->properties["uiLastX_Normal"], window->getX());

    window->setTopLeftPosition (120, 80);
    EXPECT_EQ ((int) node->properties["uiLastX_Normal"], 120);
    EXPECT_EQ ((int) node->properties["uiLastY_Normal"], 80);
    window->closeButtonPressed();
    EXPECT_EQ (graph (0).getNumWindows(), 0);
    EXPECT_FALSE ((bool) node->properties["uiopen_Normal"]);

    window = open (reverb, AudioTrackGraph::normal);
    // The reopened window takes the 120, 80 saved before it was closed.
    EXPECT_EQ (window->getPosition(), juce::Point<int> (120, 80));

    // Deleting the block closes its windows.
    blockNamed (0, "Reverb")->performMenuItem (PluginBlockOrganiser::PluginBlock::deleteItem);
    EXPECT_EQ (graph (0).getNumWindows(), 0);
}

TEST_F (PluginWindowTest, AWrappedProcessorsEditorIsReleasedByTheWrapper)
{
    const auto surround = addInternal (0, "Surround PlugIn");
    auto* wrapper = dynamic_cast<InternalPlugin*> (graph (0).getTrack().getNodeForId (surround)->getProcessor());
    ASSERT_NE (wrapper, nullptr);

    auto* window = open (surround, AudioTrackGraph::normal);
    ASSERT_NE (window, nullptr);
    auto* editor = wrapper->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (window->getContentComponent(), editor);

    window->closeButtonPressed();
    // Closing must leave neither the wrapper nor its inner processor holding an active editor.
    EXPECT_EQ (wrapper->getActiveEditor(), nullptr);
    EXPECT_EQ (wrapper->getInnerProcessor().getActiveEditor(), nullptr);

    // Programs and debug views of the same node.
    auto* programs = open (surround, AudioTrackGraph::programs);
    ASSERT_NE (programs, nullptr);
    EXPECT_EQ (programs->getContentComponent()->getWidth(), 400);
    EXPECT_NE (open (surround, AudioTrackGraph::debug), nullptr);
    // The count is two because the Normal window was closed, while the programs and debug windows
    // stay open side by side.
    EXPECT_EQ (graph (0).getNumWindows(), 2);
}
