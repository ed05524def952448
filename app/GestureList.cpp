/*
 * Lists the document's gestures in a ListBox, sorted by group number. Each positive group has a
 * header row that opens and closes its gestures, and ungrouped gestures follow at the end.
 * GestureListModel keeps a map from each group to its gesture indices and first row. refresh
 * rebuilds the map, recountRows renumbers the rows, and getRowInfo turns a row back into a group
 * and index. ListItem rows read their gesture from that index, edit its name, select it on a press
 * and start drags. GestureList listens to the document, the project tree and the model, and
 * updates the rows when any of them changes.
 */
#include "app/GestureList.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"
#include "app/SondrelApp.h"
#include "model/DocumentContext.h"
#include "model/Gesture.h"
#include "base/Keys.h"

#include <algorithm>

namespace
{
constexpr int rowHeight = 26;
constexpr int groupIndent = 10;
// Pixels a press must move before a row starts a drag; a movement of 5 pixels still counts as a
// click.
constexpr int dragThreshold = 5;
const juce::Colour frameColour (0xffff8c00);
const juce::Colour ungroupedColour (0xffffa500);

// Falls back to a fixed colour when no display settings are registered.
juce::Colour panelColour()
{
    if (auto* settings = DocumentContext::getDisplaySettings())
        return settings->colour (3);
    return juce::Colour (0xff282828);
}
} // namespace

//==============================================================================
GestureList::GestureList (AudioMediator* documentToUse)
    : document (documentToUse)
{
    listBox = std::make_unique<juce::ListBox>();
    model = std::make_unique<GestureListModel> (document);
    addAndMakeVisible (*listBox);
    listBox->setModel (model.get());
    listBox->setRowHeight (rowHeight);
    listBox->setColour (juce::ListBox::backgroundColourId, panelColour());

    if (document != nullptr)
    {
        // Three registrations, each undone in the destructor.
        document->getProjectTree().addListener (this);
        document->addChangeListener (this);
        document->addListener (this);
    }
    model->addChangeListener (this);
}

GestureList::~GestureList()
{
    // Cancelled so that handleAsyncUpdate cannot run once the model is gone.
    cancelPendingUpdate();
    if (document != nullptr)
    {
        document->removeListener (this);
        document->removeChangeListener (this);
        document->getProjectTree().removeListener (this);
    }
    model->removeChangeListener (this);
    // The rows refer to the model: they go with the list box's content first.
    listBox->setModel (nullptr);
    model = nullptr;
    listBox = nullptr;
}

GestureList::GestureListModel::ListItem* GestureList::getItemForRow (int row) const
{
    return dynamic_cast<GestureListModel::ListItem*> (listBox->getComponentForRowNumber (row));
}

void GestureList::resized()
{
    listBox->setBounds (getLocalBounds().reduced (3));
}

void GestureList::paint (juce::Graphics& g)
{
    g.setColour (frameColour);
    g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 5.0f);
}

void GestureList::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // The model's own messages come from recountRows, which has just rebuilt the rows; refreshing
    // again would send another message and repeat without end.
    if (source != model.get())
        model->refresh();
    updateRows();
}

void GestureList::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A gesture that changes group moves to another place in the list.
    if (property == Keys::Group && tree.hasType (Keys::Gesture))
        triggerAsyncUpdate();
    updateRows();
}

void GestureList::updateRows()
{
    // Every row on screen is given its row again, and so reads its gesture again.
    listBox->updateContent();
    repaint();
}

void GestureList::handleAsyncUpdate()
{
    model->refresh();
    updateRows();
}

//==============================================================================
GestureList::GestureListModel::GestureListModel (AudioMediator* documentToUse)
    : document (documentToUse)
{
}

// An existing ListItem is reused for its new row; any other component is deleted and replaced, and
// a null one simply gets a new item.
juce::Component* GestureList::GestureListModel::refreshComponentForRow (int row, bool, juce::Component* existing)
{
    if (auto* item = dynamic_cast<ListItem*> (existing))
    {
        item->setRow (row);
        return item;
    }
    delete existing;
    return new ListItem (*this, row);
}

void GestureList::GestureListModel::refresh()
{
    std::map<int, std::vector<int>> byGroup;
    if (document != nullptr)
        byGroup = document->getGestureIndicesByGroup();

    // Negative groups, which only a foreign file can hold, are listed as ungrouped.
    std::vector<int> ungrouped;
    // The map is ordered, so groups at or below 0 come first and the loop stops at the first
    // positive one; groups −2, 0 and 3 give one ungrouped list from the first two and leave 3.
    for (auto it = byGroup.begin(); it != byGroup.end() && it->first <= 0;)
    {
        ungrouped.insert (ungrouped.end(), it->second.begin(), it->second.end());
        it = byGroup.erase (it);
    }
    if (! ungrouped.empty())
    {
        // Sorted so the merged ungrouped indices run in document order.
        std::sort (ungrouped.begin(), ungrouped.end());
        byGroup[0] = ungrouped;
    }

    for (auto& [group, indices] : byGroup)
        groups[group].gestureIndices = indices;

    // Groups that no longer have gestures are dropped.
    for (auto it = groups.begin(); it != groups.end();)
        it = byGroup.count (it->first) == 0 ? groups.erase (it) : std::next (it);

    recountRows();
}

void GestureList::GestureListModel::recountRows()
{
    // Positive groups come first in ascending order, each a header plus its gestures when open,
    // and group 0 follows without a header. For example, group 1 open with 2 gestures, group 4
    // closed and 3 ungrouped give rows 0–2, 3 and 4–6, and numRows is 7.
    numRows = 0;
    for (auto& [group, rows] : groups)
    {
        if (group <= 0)
            continue;
        rows.firstRow = numRows;
        numRows += 1 + (rows.isOpen ? (int) rows.gestureIndices.size() : 0);
    }

    if (auto it = groups.find (0); it != groups.end())
    {
        it->second.firstRow = numRows;
        numRows += (int) it->second.gestureIndices.size();
    }
    // Reaches GestureList::changeListenerCallback, which updates the ListBox.
    sendChangeMessage();
}

bool GestureList::GestureListModel::getRowInfo (int row, int& group, int& gestureIndex) const
{
    for (auto& [g, rows] : groups)
    {
        if (g > 0 && row == rows.firstRow)
        {
            group = g;
            gestureIndex = -1;
            return true;
        }
        if (rows.isOpen || g == 0)
        {
            // The offset within the group's gestures, skipping the header of a positive group; in
            // the example above, row 5 gives group 0 with k = 1.
            const int k = row - rows.firstRow - (g > 0 ? 1 : 0);
            if (k >= 0 && k < (int) rows.gestureIndices.size())
            {
                group = g;
                gestureIndex = rows.gestureIndices[(size_t) k];
                return true;
            }
        }
    }
    // For rows out of range, group and gestureIndex are left untouched.
    return false;
}

void GestureList::GestureListModel::toggleGroup (int group)
{
    if (auto it = groups.find (group); it != groups.end())
        it->second.isOpen = ! it->second.isOpen;
    // Recounts even for an unknown group, so a change message is still sent.
    recountRows();
}

//==============================================================================
GestureList::GestureListModel::ListItem::ListItem (GestureListModel& modelToUse, int row)
    : model (modelToUse)
{
    addAndMakeVisible (nameLabel);
    nameLabel.addListener (this);
    setRow (row);
}

GestureList::GestureListModel::ListItem::~ListItem()
{
    nameLabel.removeListener (this);
}

Gesture* GestureList::GestureListModel::ListItem::getGesture() const
{
    auto* document = model.getDocument();
    // The range check keeps an index from an older refresh from reading past the end of the
    // gesture array.
    if (document == nullptr || gestureIndex < 0 || gestureIndex >= document->getGestures().size())
        return nullptr;
    return document->getGestures()[gestureIndex];
}

void GestureList::GestureListModel::ListItem::setRow (int row)
{
    // The result is ignored, so a row out of range keeps the item's previous group and index.
    model.getRowInfo (row, group, gestureIndex);

    if (auto* gesture = getGesture())
    {
        // A single click edits the name; leaving the editor keeps what was typed.
        nameLabel.setEditable (true, false, false);
        nameLabel.setInterceptsMouseClicks (true, true);
        nameLabel.setText (gesture->getDisplayName(), juce::dontSendNotification);
    }
    else
    {
        // A header's whole row opens and closes the group.
        nameLabel.setEditable (false, false, false);
        nameLabel.setInterceptsMouseClicks (false, false);
        nameLabel.setText ("Group #" + juce::String (group), juce::dontSendNotification);
    }
    resized();
    repaint();
}

int GestureList::GestureListModel::ListItem::getIndent() const
{
    // Only gesture rows inside a positive group are indented, and never by more than the row's
    // width.
    return group > 0 && gestureIndex >= 0 ? juce::jmin (groupIndent, getWidth()) : 0;
}

juce::String GestureList::GestureListModel::ListItem::getDragDescription() const
{
    if (auto* gesture = getGesture())
        return "%gesture:" + gesture->getUuid().toString();
    if (group > 0)
        return "%group:" + juce::String (group);
    return {};
}

juce::String GestureList::GestureListModel::ListItem::getRightHandText() const
{
    if (auto* gesture = getGesture())
        return juce::String (gesture->getCueTime(), 2) + " s";

    const auto& groups = model.getGroups();
    const auto it = groups.find (group);
    const int count = it != groups.end() ? (int) it->second.gestureIndices.size() : 0;
    return count > 0 ? juce::String (count) + " Gestures" : juce::String ("No Gestures");
}

juce::Colour GestureList::GestureListModel::ListItem::getRowColour() const
{
    // Groups 1 to 16 map to getGroupColour's zero-based index; every other group uses the fixed
    // ungrouped colour.
    return group >= 1 && group <= 16 ? getGroupColour (group - 1) : ungroupedColour;
}

float GestureList::GestureListModel::ListItem::getFillAlpha() const
{
    auto* gesture = getGesture();
    auto* document = model.getDocument();
    // The row of the edited gesture gets a stronger fill, alpha 0.5 instead of 0.2.
    return gesture != nullptr && document != nullptr && document->getEditedGesture() == gesture ? 0.5f : 0.2f;
}

void GestureList::GestureListModel::ListItem::labelTextChanged (juce::Label* label)
{
    if (label != &nameLabel)
        return;
    if (auto* gesture = getGesture())
        gesture->setDisplayName (nameLabel.getText());
}

void GestureList::GestureListModel::ListItem::mouseDown (const juce::MouseEvent&)
{
    auto* gesture = getGesture();
    auto* document = model.getDocument();
    if (gesture == nullptr || document == nullptr)
        return;

    document->setEditedGesture (gesture);
    if (auto* canvas = SondrelApp::getDisplayArea())
        canvas->getDrawingView()->showGesture (gesture);
}

void GestureList::GestureListModel::ListItem::mouseDrag (const juce::MouseEvent& e)
{
    // Small movements stay clicks: a 4.6-pixel move rounds to 5 and still returns here.
    if (juce::roundToInt (e.getDistanceFromDragStart()) <= dragThreshold)
        return;

    auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this);
    const auto description = getDragDescription();
    // A drag that is already running is not started again.
    if (container == nullptr || description.isEmpty() || container->isDragAndDropActive())
        return;

    container->startDragging (description, this);
}

void GestureList::GestureListModel::ListItem::mouseUp (const juce::MouseEvent& e)
{
    // Only a header clicked without dragging toggles, so dragging a group neither opens nor closes
    // it.
    if (getGesture() == nullptr && group > 0 && ! e.mouseWasDraggedSinceMouseDown())
        model.toggleGroup (group);
}

void GestureList::GestureListModel::ListItem::resized()
{
    const int indent = getIndent();
    // The name gets 60% of the width left after the indent; width 200 with indent 10 gives 114.
    const int width = (int) (0.6 * (double) (getWidth() - indent));
    nameLabel.setBounds (indent + 6, 6, juce::jmax (0, width), juce::jmax (0, getHeight() - 12));
}

void GestureList::GestureListModel::ListItem::paint (juce::Graphics& g)
{
    const int indent = getIndent();
    const auto colour = getRowColour();

    const juce::Rectangle<float> box ((float) (indent + 3), 3.0f, (float) juce::jmax (0, getWidth() - indent - 6),
                                      (float) juce::jmax (0, getHeight() - 6));
    g.setColour (colour.withAlpha (getFillAlpha()));
    g.fillRoundedRectangle (box, 5.0f);
    g.setColour (colour);
    g.drawRoundedRectangle (box, 5.0f, 1.0f);

    // contrasting(1.0f) picks a text colour fully contrasting with the row colour.
    g.setColour (colour.contrasting (1.0f));
    g.drawText (getRightHandText(),
                juce::Rectangle<int> (indent + 8, 8, juce::jmax (0, getWidth() - indent - 16), juce::jmax (0, getHeight() - 16)),
                juce::Justification::centredRight, true);
}
