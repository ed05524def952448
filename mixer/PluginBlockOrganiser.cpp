/*
 * Shows a track's processing chain as a row of blocks, one per graph node in chain order, and
 * keeps each block's entry in the project's track tree matching its node. syncWithGraph is the
 * hub: it drops blocks and connectors whose node or connection has gone, then inserts and reorders
 * blocks to follow the graph's chain. It then attaches each block to its entry, renumbers the
 * blocks and animates the row into place. Dragging a block along the row moves it in the chain,
 * and dragging it out of the row deletes it. A right click opens either the mixer window's plug-in
 * menu or the block's own menu.
 */
#include "mixer/PluginBlockOrganiser.h"
#include "mixer/MixTableWindow.h"
#include "mixer/ParameterDisplayComponent.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "base/Dialogs.h"
#include "model/DisplaySettings.h"
#include "model/UnsavedChanges.h"
#include "base/Keys.h"

namespace
{
juce::Colour paletteColour (int number)
{
    if (auto* settings = DocumentContext::getDisplaySettings())
        return settings->colour (number);
    // Without the document's settings, a default DisplaySettings supplies the colour.
    return DisplaySettings().colour (number);
}

juce::String nameOf (const juce::AudioProcessorGraph::Node* node)
{
    return node != nullptr && node->getProcessor() != nullptr ? node->getProcessor()->getName() : juce::String();
}

bool sameConnection (const juce::AudioProcessorGraph::Connection& a, const juce::AudioProcessorGraph::Connection& b)
{
    // Only the end points are compared, so any two connections between the same pins count as one.
    return a.source == b.source && a.destination == b.destination;
}

juce::ValueTree parameterEntry (const juce::AudioProcessorParameter& parameter)
{
    juce::ValueTree entry (Keys::PluginParameter);
    entry.setProperty (Keys::parameterID, parameter.getParameterIndex(), nullptr);
    // The name is cut to 68 characters. Both curve flags start at 1, which the curve toggles show
    // as off, since only "2" is on.
    entry.setProperty (Keys::PluginParamName, parameter.getName (68), nullptr);
    entry.setProperty (Keys::PluginParamValue, (double) parameter.getValue(), nullptr);
    entry.setProperty (Keys::Interpolation, ParameterDisplayComponent::interpolationFor (parameter), nullptr);
    entry.setProperty (Keys::PluginParamIsEditableByCurve, 1, nullptr);
    entry.setProperty (Keys::PluginParamCurveIsVisible, 1, nullptr);
    return entry;
}

// The first child of that type whose property reads as that number (entries read from a file hold text).
juce::ValueTree childWithNumber (const juce::ValueTree& parent, const juce::Identifier& type,
                                 const juce::Identifier& property, int number)
{
    for (auto child : parent)
        if (child.hasType (type) && child.hasProperty (property) && child[property].toString().getIntValue() == number)
            return child;
    return {};
}
} // namespace

//==============================================================================
PluginBlockOrganiser::PluginBlockOrganiser (AudioTrackGraph& g, int number)
    : graph (g), trackNumber (number)
{
    setOpaque (true);
    // layoutBlocks returns at once while the organiser still has no size.
    graph.addChangeListener (this);
    layoutBlocks();
    // The nodes that exist now get their blocks once the track's entry is there too.
    triggerAsyncUpdate();
}

PluginBlockOrganiser::~PluginBlockOrganiser()
{
    // A pending async update must not run on a destroyed organiser, so it is cancelled first.
    // Freeing the blocks then runs their destructors, which remove their entries from the track
    // tree.
    cancelPendingUpdate();
    graph.removeChangeListener (this);
    pluginMenu = nullptr;
    blocks.clear();
    connectors.clear();
}

juce::ValueTree PluginBlockOrganiser::getTrackEntry() const
{
    // Empty without a mediator. Blocks then get no entry until a later attachEntry finds the
    // track.
    if (auto* document = DocumentContext::getAudioMediator())
        return document->getTrackTree (trackNumber);
    return {};
}

PluginBlockOrganiser::PluginBlock* PluginBlockOrganiser::findBlock (NodeID id) const
{
    for (auto* block : blocks)
        if (block->getNodeId() == id)
            return block;
    return nullptr;
}

void PluginBlockOrganiser::syncWithGraph()
{
    auto& track = graph.getTrack();

    // Blocks whose node left the graph, or was replaced by another under the same id.
    for (int i = blocks.size(); --i >= 0;)
        if (track.getNodeForId (blocks[i]->getNodeId()) != blocks[i]->getNode())
            blocks.remove (i);

    const auto connections = track.getConnections();
    for (int i = connectors.size(); --i >= 0;)
    {
        bool present = false;
        for (auto& c : connections)
            present = present || sameConnection (c, connectors[i]->connection);
        // A connector stays only while an equal connection remains in the graph.
        if (! present)
            connectors.remove (i);
    }

    // One block per node of the chain, in chain order.
    const auto chain = graph.getChainOrder();
    int index = 0;
    for (auto id : chain)
    {
        auto* node = track.getNodeForId (id);
        // An id in the chain without a node is skipped and takes no index.
        if (node == nullptr)
            continue;

        if (auto* block = findBlock (id))
        {
            // An existing block moves to its node's place in the chain. Example: for chain [in,
            // gain, eq] and blocks [in, eq, gain], index 1 moves gain from 2 to 1, giving [in,
            // gain, eq].
            blocks.move (blocks.indexOf (block), index);
        }
        else
        {
            auto* added = blocks.insert (index, new PluginBlock (*this, node, index));
            // Inserted at the same position in the child order as in the block list.
            addAndMakeVisible (added, index);
        }
        ++index;
    }

    // Blocks whose node is in the graph but not in the chain stay after the chained ones. Each
    // block's item id becomes its position in the list.
    for (int i = 0; i < blocks.size(); ++i)
    {
        auto* block = blocks[i];
        block->attachEntry();
        block->setItemId (i);
        block->update();
    }

    // The blocks are laid out before the missing connectors are added.
    layoutBlocks();

    for (auto& c : connections)
    {
        bool present = false;
        for (auto* connector : connectors)
            present = present || sameConnection (c, connector->connection);
        if (! present)
            addChildComponent (connectors.add (new ConnectorComponent (c)));
    }
}

void PluginBlockOrganiser::layoutBlocks()
{
    // Without a size nothing is laid out; resized calls this again once the organiser has one.
    if (getWidth() <= 0 || getHeight() <= 0)
        return;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int x = 0;
    for (auto* block : blocks)
    {
        const int width = block->getBlockWidth();
        block->repaint();
        // A block is hidden when its x lies beyond the right edge or it is being dragged.
        block->setVisible (getWidth() >= x && ! block->isBeingDragged());
        // Each block slides over 300 ms to its slot, at full height with x the sum of the widths
        // before it. For example, widths 80, 120 and 100 give x positions 0, 80 and 200.
        animator.animateComponent (block, { x, 0, width, getHeight() }, 1.0f, 300, false, 3.0, 0.0);
        x += width;
    }
}

void PluginBlockOrganiser::removeAllBlocks()
{
    blocks.clear();
}

//==============================================================================
void PluginBlockOrganiser::createPluginAt (const juce::PluginDescription& description, juce::Point<int> position)
{
    // The position is stored as fractions of the organiser's size. For example, (50, 25) in 200 x
    // 100 gives (0.25, 0.25); with a zero size the fraction is 0.
    const double x = getWidth() > 0 ? position.x / (double) getWidth() : 0.0;
    const double y = getHeight() > 0 ? position.y / (double) getHeight() : 0.0;
    graph.addPlugin (description, { x, y });
}

void PluginBlockOrganiser::showPluginMenu (juce::Point<int> position)
{
    auto* mixer = findParentComponentOfClass<MixTableWindow>();
    if (mixer == nullptr)
        return;

    // Held as a member so the menu lives on while it shows asynchronously.
    pluginMenu = std::make_unique<juce::PopupMenu>();
    mixer->fillPluginMenu (*pluginMenu);
    pluginMenu->showMenuAsync (juce::PopupMenu::Options(),
                               [safe = juce::Component::SafePointer<PluginBlockOrganiser> (this), position] (int itemId)
                               {
                                   if (safe != nullptr)
                                       safe->pluginMenuItemChosen (itemId, position);
                               });
}

void PluginBlockOrganiser::pluginMenuItemChosen (int itemId, juce::Point<int> position)
{
    // An id of 0 or below means the menu closed without a choice.
    if (itemId <= 0)
        return;
    if (auto* mixer = findParentComponentOfClass<MixTableWindow>())
    {
        const auto description = mixer->descriptionForMenuItem (itemId);
        // An empty name means the id matched no item of the last menu, so nothing is created.
        if (description.name.isNotEmpty())
            createPluginAt (description, position);
    }
}

void PluginBlockOrganiser::deleteBlock (NodeID id)
{
    auto* block = findBlock (id);
    if (block == nullptr)
        return;

    // The input, output, gain and pan blocks stay, and the user is told so.
    if (! block->isDeletable())
    {
        if (auto* dialogs = AppContext::getDialogs())
            dialogs->showMessage (Dialogs::Icon::info, TRANS ("Oops!"), TRANS ("This default plugin can not be deleted"));
        return;
    }

    // Its curves first: nothing may drive the node once it has left the graph.
    if (auto* document = DocumentContext::getAudioMediator())
        document->deleteParamEnvelopeEditorsOf (trackNumber, (int) id.uid);
    // After the node leaves and the chain is rebuilt, removeObject deletes the block, whose
    // destructor removes its entry. The sync then renumbers what remains.
    graph.removePluginNode (id);
    graph.rebuildChain();
    blocks.removeObject (block);
    syncWithGraph();
}

//==============================================================================
void PluginBlockOrganiser::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showPluginMenu (e.getPosition());
}

void PluginBlockOrganiser::paint (juce::Graphics& g)
{
    // Fills with palette colour 2, the same fill the blocks use.
    g.fillAll (paletteColour (2));
}

void PluginBlockOrganiser::resized()
{
    // Each block keeps its position but takes its width and the full height at once, then slides
    // to its slot.
    for (auto* block : blocks)
        block->setBounds (block->getX(), block->getY(), block->getBlockWidth(), getHeight());
    layoutBlocks();
}

bool PluginBlockOrganiser::isInterestedInDragSource (const SourceDetails& details)
{
    // Accepts only drags carrying dragDescription, the description a block starts its drag with.
    return details.description.toString() == dragDescription;
}

int PluginBlockOrganiser::reorderTarget (const PluginBlock& dragged, int centreX) const
{
    // The input and a gain right after it stay at the front, the output at the end.
    if (! dragged.isPluginBlock() || nameOf (dragged.getNode()) == "GainPlugin")
        return -1;

    juce::Array<PluginBlock*> others;
    for (auto* block : blocks)
        if (block != &dragged)
            others.add (block);

    // others is the row without the dragged block. first skips a leading input and a gain right
    // behind it, and last leaves out a trailing output. Example: dragging A in [in, gain, A, B,
    // out] gives others [in, gain, B, out], first 2 and last 3.
    int first = 0;
    if (first < others.size() && nameOf (others[first]->getNode()) == "Audio Input")
        ++first;
    if (first < others.size() && nameOf (others[first]->getNode()) == "GainPlugin")
        ++first;
    int last = others.size();
    if (last > first && nameOf (others.getLast()->getNode()) == "Audio Output")
        --last;

    auto& animator = juce::Desktop::getInstance().getAnimator();
    int target = first;
    for (int j = first; j < last; ++j)
        if (animator.getComponentDestination (others[j]).getCentreX() < centreX)
            target = j + 1;
    return target;
}

void PluginBlockOrganiser::moveBlock (PluginBlock& block, int newIndex)
{
    // Every block's item id is renumbered to its new place before the graph learns the node's
    // chain position and rebuilds the chain.
    blocks.move (blocks.indexOf (&block), newIndex);
    for (int i = 0; i < blocks.size(); ++i)
        blocks[i]->setItemId (i);
    graph.setChainPosition (block.getNodeId(), newIndex);
    graph.rebuildChain();
    layoutBlocks();
}

void PluginBlockOrganiser::itemDragMove (const SourceDetails& details)
{
    auto* dragged = dynamic_cast<PluginBlock*> (details.sourceComponent.get());
    if (dragged == nullptr || ! blocks.contains (dragged))
        return;

    // The dragged block's centre in organiser coordinates is the mouse x, minus where in the block
    // it was pressed, plus half its width. Example: mouse at 300, pressed 20 in, width 100 gives
    // 330.
    const int centreX = details.localPosition.x - dragged->getPressX() + dragged->getBlockWidth() / 2;
    const int target = reorderTarget (*dragged, centreX);
    // Moves only when the target differs from the current place, so a drag within one slot changes
    // nothing.
    if (target >= 0 && target != blocks.indexOf (dragged))
        moveBlock (*dragged, target);
}

void PluginBlockOrganiser::itemDragExit (const SourceDetails& details)
{
    auto* dragged = dynamic_cast<PluginBlock*> (details.sourceComponent.get());
    if (dragged == nullptr || ! blocks.contains (dragged))
        return;

    // Dragging a block out of the row deletes its node, except for default blocks, where the
    // message appears.
    deleteBlock (dragged->getNodeId());
    layoutBlocks();
}

//==============================================================================
PluginBlockOrganiser::PluginBlock::PluginBlock (PluginBlockOrganiser& o, Node::Ptr n, int chainIndex)
    : organiser (o), node (std::move (n)), itemId (chainIndex),
      pluginBlock (nameOf (node.get()) != "Audio Input" && nameOf (node.get()) != "Audio Output")
{
    if (auto* processor = getProcessor())
    {
        // The processor's bypass parameter, if it has one, is heard until the destructor removes
        // the listener.
        bypassParameter = processor->getBypassParameter();
        if (bypassParameter != nullptr)
            bypassParameter->addListener (this);
    }

    // A block is 100 high until the organiser has a height.
    setSize (getBlockWidth(), organiser.getHeight() > 0 ? organiser.getHeight() : 100);
    setRepaintsOnMouseActivity (true);
    setAlwaysOnTop (true);
    // Takes over or creates its entry now. Nothing happens while the track has no entry;
    // syncWithGraph tries again later.
    attachEntry();
}

PluginBlockOrganiser::PluginBlock::~PluginBlock()
{
    cancelPendingUpdate();
    if (bypassParameter != nullptr)
        bypassParameter->removeListener (this);

    // What a block writes into its entry follows the graph it shows: no change
    // of the project of its own (a change of the graph is one).
    auto parent = entry.getParent();
    const UnsavedChanges::ScopedCompletion completing;
    // An entry that was never attached has no parent, so nothing is removed.
    if (parent.isValid())
        parent.removeChild (entry, nullptr);
}

bool PluginBlockOrganiser::PluginBlock::isDeletable() const
{
    // The blocks the row always keeps, matched by processor name.
    static const juce::StringArray defaults { "Audio Input", "Audio Output", "GainPlugin", "PanPlugin" };
    return ! defaults.contains (nameOf (node.get()));
}

juce::ValueTree PluginBlockOrganiser::PluginBlock::makeEntry() const
{
    juce::ValueTree block (Keys::PluginBlock);
    block.setProperty (Keys::NodeUniqueID, (int) getNodeId().uid, nullptr);
    block.setProperty (Keys::NodeItemID, itemId, nullptr);
    block.setProperty (Keys::PluginType, nameOf (node.get()), nullptr);
    block.setProperty (Keys::PluginBypass, node->isBypassed(), nullptr);

    // Each parameter entry is inserted at index 0, so the children end up in reverse parameter
    // order. Lookups go by parameterID, not by position.
    if (auto* processor = getProcessor())
        for (auto* parameter : processor->getParameters())
            if (parameter->isAutomatable())
                block.addChild (parameterEntry (*parameter), 0, nullptr);
    return block;
}

void PluginBlockOrganiser::PluginBlock::completeEntry()
{
    // A taken-over entry keeps its flags and curves; a parameter it lacks gets its entry.
    if (auto* processor = getProcessor())
        for (auto* parameter : processor->getParameters())
            if (parameter->isAutomatable()
                && ! childWithNumber (entry, Keys::PluginParameter, Keys::parameterID, parameter->getParameterIndex()).isValid())
                entry.addChild (parameterEntry (*parameter), 0, nullptr);

    // The input's bypass is the track's loudspeaker, which the track editor restores.
    if (pluginBlock && entry.hasProperty (Keys::PluginBypass))
        node->setBypassed ((bool) entry[Keys::PluginBypass]);
    // The item id comes from the block's place in the row, not from the stored entry.
    entry.setProperty (Keys::NodeItemID, itemId, nullptr);
}

void PluginBlockOrganiser::PluginBlock::attachEntry()
{
    auto track = organiser.getTrackEntry();
    // Nothing to do without a track entry, or when the entry already hangs under this track.
    if (! track.isValid() || (entry.isValid() && entry.getParent() == track))
        return;

    const UnsavedChanges::ScopedCompletion completing;
    const int id = (int) getNodeId().uid;
    auto existing = childWithNumber (track, Keys::PluginBlock, Keys::NodeUniqueID, id);
    // An entry under this node id is taken over only if it names the same plug-in.
    if (existing.isValid() && existing[Keys::PluginType].toString() == nameOf (node.get()))
    {
        entry = existing;
        completeEntry();
        repaint();
        return;
    }

    // Another plug-in's entry under this id is stale.
    if (existing.isValid())
        track.removeChild (existing, nullptr);

    // An earlier entry under another tree is detached before a fresh one replaces it.
    auto previous = entry.getParent();
    if (previous.isValid())
        previous.removeChild (entry, nullptr);
    entry = makeEntry();
    track.appendChild (entry, nullptr);
}

void PluginBlockOrganiser::PluginBlock::setItemId (int index)
{
    itemId = index;
    const UnsavedChanges::ScopedCompletion completing;
    // Writes only to an entry that hangs in a tree.
    if (entry.isValid() && entry.getParent().isValid())
        entry.setProperty (Keys::NodeItemID, index, nullptr);
}

void PluginBlockOrganiser::PluginBlock::update()
{
    auto* processor = getProcessor();
    if (processor == nullptr)
        return;

    // MIDI counts as one extra pin on each side. For example, a stereo synth with MIDI in and no
    // MIDI out has 1 input and 2 outputs.
    const int inputs = processor->getTotalNumInputChannels() + (processor->acceptsMidi() ? 1 : 0);
    const int outputs = processor->getTotalNumOutputChannels() + (processor->producesMidi() ? 1 : 0);
    setName (processor->getName());
    // The block is laid out again only when its pin counts change.
    if (inputs != numInputs || outputs != numOutputs)
    {
        numInputs = inputs;
        numOutputs = outputs;
        resized();
    }
}

void PluginBlockOrganiser::PluginBlock::toggleBypass()
{
    node->setBypassed (! node->isBypassed());
    // The new state goes into the entry, from which completeEntry sets the node again when the
    // entry is taken over.
    if (entry.isValid())
        entry.setProperty (Keys::PluginBypass, node->isBypassed(), nullptr);
    repaint();
}

juce::PopupMenu PluginBlockOrganiser::PluginBlock::createBlockMenu() const
{
    juce::PopupMenu menu;
    // Default blocks get no delete item.
    if (isDeletable())
        menu.addItem (deleteItem, TRANS ("Delete this filter"));
    menu.addItem (bypassItem, TRANS ("Toggle Bypass"));

    auto* processor = getProcessor();
    if (processor != nullptr && processor->hasEditor())
    {
        menu.addSeparator();
        menu.addItem (showEditorItem, TRANS ("Show plugin GUI"));
        menu.addItem (showProgramsItem, TRANS ("Show all programs"));
        menu.addItem (showParametersItem, TRANS ("Show all parameters"));
        // The tick follows the node's "DPIAware" property, which the menu item flips.
        menu.addItem (dpiAwareItem, TRANS ("Enable DPI awareness"), true, (bool) node->properties["DPIAware"]);
        menu.addItem (showDebugItem, TRANS ("Show debug log"));
    }

    menu.addSeparator();
    menu.addItem (testStateItem, TRANS ("Test state save/load"));
    return menu;
}

void PluginBlockOrganiser::PluginBlock::showBlockMenu()
{
    // Held as a member while it shows asynchronously. The SafePointer drops the choice if the
    // block was deleted in the meantime.
    blockMenu = std::make_unique<juce::PopupMenu> (createBlockMenu());
    blockMenu->showMenuAsync (juce::PopupMenu::Options(),
                              [safe = juce::Component::SafePointer<PluginBlock> (this)] (int chosen)
                              {
                                  if (safe != nullptr)
                                      safe->performMenuItem (chosen);
                              });
}

void PluginBlockOrganiser::PluginBlock::performMenuItem (int item)
{
    switch (item)
    {
        case deleteItem:
            // Deletes this block: nothing of it is touched afterwards.
            organiser.deleteBlock (getNodeId());
            return;
        case bypassItem: toggleBypass(); break;
        case showEditorItem: openWindow (AudioTrackGraph::normal); break;
        case showProgramsItem: openWindow (AudioTrackGraph::programs); break;
        case showParametersItem: openWindow (AudioTrackGraph::generic); break;
        case dpiAwareItem: node->properties.set ("DPIAware", ! (bool) node->properties["DPIAware"]); break;
        case showDebugItem: openWindow (AudioTrackGraph::debug); break;
        case testStateItem:
            if (auto* processor = getProcessor())
            {
                // Reads the processor's state into memory and hands that same state straight back.
                juce::MemoryBlock state;
                processor->getStateInformation (state);
                processor->setStateInformation (state.getData(), (int) state.getSize());
            }
            break;
        default: break;
    }
}

void PluginBlockOrganiser::PluginBlock::openWindow (int windowType)
{
    auto& graph = organiser.getGraph();
    // Opens nothing if the node left the graph or was replaced under its id.
    if (graph.getTrack().getNodeForId (getNodeId()) != node.get())
        return;
    if (auto* window = graph.openPluginWindow (node.get(), windowType))
        window->bringToFront();
}

void PluginBlockOrganiser::PluginBlock::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (paletteColour (2));

    g.setColour (paletteColour (7));
    g.drawRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, 10.0f, 4.0f);

    const auto body = juce::Colour (0xff555555);
    // A bypassed block is drawn lighter.
    g.setColour (node->isBypassed() ? body.brighter (0.4f) : body);
    g.fillRoundedRectangle (2.0f, 2.0f, (float) (w - 4), (float) (h - 4), 4.0f);

    // The glow sits 10 in from each side, clamped to zero size for tiny blocks.
    glow.drawForRectangle (g, { 10, 10, juce::jmax (0, w - 20), juce::jmax (0, h - 20) });

    g.setColour (juce::Colours::black);
    g.setFont (juce::Font (13.0f, juce::Font::bold));
    g.drawFittedText (getName(), 0, 0, w, h, juce::Justification::centred, 2);

    if (isMouseButtonDown())
    {
        g.setColour (findColour (juce::Toolbar::editingModeOutlineColourId, true));
        // The outline is 2 thick, less for tiny blocks: a block 3 wide gets 1.
        g.drawRect (getLocalBounds(), juce::jmin (2, (w - 1) / 2, (h - 1) / 2));
    }
}

void PluginBlockOrganiser::PluginBlock::resized()
{
    // Follows the organiser's height, and keeps its own until the organiser has one.
    const int height = organiser.getHeight() > 0 ? organiser.getHeight() : getHeight();
    // Calls setSize only on a change, since setSize runs resized again.
    if (getWidth() != getBlockWidth() || getHeight() != height)
        setSize (getBlockWidth(), height);
}

void PluginBlockOrganiser::PluginBlock::mouseDown (const juce::MouseEvent& e)
{
    if (e.mods.isPopupMenu())
        showBlockMenu();
    // Each press resets the drag state and records where in the block it was pressed, for the drag
    // centre.
    dragStarted = false;
    pressX = e.x;
}

void PluginBlockOrganiser::PluginBlock::mouseDrag (const juce::MouseEvent& e)
{
    // A drag starts only once per press: with the left button, after real movement, and on a
    // plug-in block.
    if (! e.mods.isLeftButtonDown() || ! pluginBlock || dragStarted || ! e.mouseWasDraggedSinceMouseDown())
        return;

    dragStarted = true;
    beingDragged = true;
    organiser.startDragging (dragDescription, this, juce::ScaledImage(), true);
    // Lays the row out again so that the block being dragged is hidden.
    organiser.layoutBlocks();
}

void PluginBlockOrganiser::PluginBlock::mouseUp (const juce::MouseEvent& e)
{
    auto& graph = organiser.getGraph();
    // After a drag, the graph announces its change. A double click without a drag opens the
    // plug-in's own window.
    if (e.mouseWasDraggedSinceMouseDown())
        graph.changed();
    else if (e.getNumberOfClicks() >= 2)
        openWindow (AudioTrackGraph::normal);

    dragStarted = false;
    beingDragged = false;
    // Everything used below is a local reference, because syncWithGraph may delete this block.
    auto& owner = organiser;
    owner.syncWithGraph();
    graph.rebuildChain();
}
