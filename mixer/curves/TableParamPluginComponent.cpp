/*
 * Lists the plug-in parameters found in a tracks tree and lets the user bind each one to a curve
 * through two Yes/No combo-box columns. rebuildTable copies each track's blocks and their
 * PluginParameter children into a private DATA tree, one row each, and rebuilds a COLUMNS tree
 * whose names are the row property each column shows. paintCell draws text from DATA, while
 * refreshComponentForCell gives the two curve columns a CurveColumnCustomComponent. A choice goes
 * from the combo box's applyChoice to setCurveCell, which writes the row's flags and hands the
 * parameter's state to the document. Any change in the tracks tree only schedules a rebuild
 * through the AsyncUpdater, so a burst of changes gives one rebuild.
 */
#include "mixer/curves/TableParamPluginComponent.h"
#include "audio/SoundsPlayer.h"
#include "mixer/ParameterDisplayComponent.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "base/Keys.h"

namespace
{
// Type of every row tree in DATA.
const juce::Identifier paramRow { "Param" };

// The first child whose property reads as that number.
juce::ValueTree childWithNumber (const juce::ValueTree& parent, const juce::Identifier& property, int number)
{
    // A blank or whitespace property would read as 0 through getIntValue, so it is skipped:
    // looking for 0 does not match a child with no number. An invalid parent has no children, so a
    // lookup below an invalid result also returns invalid.
    for (auto child : parent)
        if (child[property].toString().trim().isNotEmpty() && child[property].toString().getIntValue() == number)
            return child;
    return {};
}

// The values a discrete curve of the parameter holds to: those of its own steps
// while its plug-in is in the track's graph, else those its entry keeps.
juce::Array<double> discreteValuesOf (const PluginParamKey& key, const juce::ValueTree& parameterEntry)
{
    // With no player the values stored in the parameter's entry are used.
    auto* player = DocumentContext::getSoundsPlayer();
    auto* graph = player != nullptr ? player->getTrackGraph (key.trackId) : nullptr;
    // A node id of 0 or less is not looked up in the graph; an out-of-range parameter index reads
    // as null from the juce::Array and falls through to the stored values.
    if (graph != nullptr && key.nodeId > 0)
        if (auto node = graph->getTrack().getNodeForId (AudioTrackGraph::NodeID ((juce::uint32) key.nodeId)))
            if (auto* parameter = node->getProcessor()->getParameters()[key.paramIndex])
                if (auto values = ParameterDisplayComponent::discreteValuesFor (*parameter); ! values.isEmpty())
                    return values;

    return ParameterCurve::readDiscreteValues (parameterEntry);
}
} // namespace

TableParamPluginComponent::TableParamPluginComponent (AudioMediator& doc, juce::ValueTree tracks)
    : document (doc), tracksTree (tracks)
{
    addAndMakeVisible (table);
    table.setModel (this);
    table.setColour (juce::ListBox::outlineColourId, juce::Colour (0xff808080));
    table.setOutlineThickness (1);

    // The COLUMNS tree is filled by rebuildTable, so it must run before the header columns are
    // made from it.
    rebuildTable();
    for (auto column : columns)
        table.getHeader().addColumn (column["name"].toString(), (int) column["columnId"], (int) column["width"], 50, 400);
    table.setMultipleSelectionEnabled (true);

    // Listening starts only after the first build, so constructing the table schedules no extra
    // rebuild.
    tracksTree.addListener (this);
}

TableParamPluginComponent::~TableParamPluginComponent()
{
    // The listener is removed and any queued rebuild cancelled so handleAsyncUpdate cannot run on
    // a destroyed table.
    tracksTree.removeListener (this);
    cancelPendingUpdate();
    table.setModel (nullptr);
}

void TableParamPluginComponent::rebuildTable()
{
    // A choice whose change message has not come yet stands: it reaches the
    // document before the rows are read again.
    for (int row = 0; row < numRows; ++row)
        for (auto column : { editableColumn, visibleColumn })
            if (auto* cell = dynamic_cast<CurveColumnCustomComponent*> (table.getCellComponent (column, row)))
                cell->applyChoice();

    // A new tree replaces the old one each time; rows are read by index from it, so an index taken
    // before a rebuild may name another parameter after it.
    data = juce::ValueTree ("DATA");
    for (auto track : tracksTree)
    {
        // A track number that is not numeric reads as 0.
        const int trackNumber = track[Keys::TrackNumber].toString().getIntValue();
        for (auto block : track)
        {
            const auto type = block[Keys::PluginType].toString();
            if (type == "Audio Input" || type == "Audio Output")
                continue;

            for (auto parameter : block)
            {
                if (! parameter.hasType (Keys::PluginParameter))
                    continue;
                juce::ValueTree row (paramRow);
                row.setProperty (Keys::TrackNumber, trackNumber, nullptr);
                row.setProperty (Keys::PluginType, type, nullptr);
                // Node and parameter ids are stored as numbers so setCurveCell can find the
                // parameter again through childWithNumber.
                row.setProperty (Keys::NodeUniqueID, block[Keys::NodeUniqueID].toString().getIntValue(), nullptr);
                row.setProperty (Keys::parameterID, parameter[Keys::parameterID].toString().getIntValue(), nullptr);
                row.setProperty (Keys::PluginParamName, parameter[Keys::PluginParamName], nullptr);
                // A flag is copied only if the parameter has it; without it getCellValue returns
                // 0, which is neither combo item, so the box shows no choice.
                for (auto& flag : { Keys::PluginParamIsEditableByCurve, Keys::PluginParamCurveIsVisible })
                    if (parameter.hasProperty (flag))
                        row.setProperty (flag, parameter[flag].toString().getIntValue(), nullptr);
                data.appendChild (row, nullptr);
            }
        }
    }
    // The row count follows the tree, also when the tracks were emptied.
    numRows = data.getNumChildren();

    // The columns are rebuilt on every call, but header columns are added only in the constructor;
    // these names matter to paintCell and getColumnPropertyName, e.g. editableColumn (4) names the
    // row property PluginParamIsEditableByCurve.
    columns = juce::ValueTree ("COLUMNS");
    const std::tuple<int, const char*, int> layout[] = {
        { trackColumn, "TrackNumber", 100 },
        { pluginColumn, "PluginType", 100 },
        { parameterColumn, "PluginParamName", 150 },
        { editableColumn, "PluginParamIsEditableByCurve", 220 },
        { visibleColumn, "PluginParamCurveIsVisible", 200 },
    };
    for (auto& [id, name, width] : layout)
        columns.appendChild (juce::ValueTree ("COLUMN", { { "columnId", id }, { "name", name }, { "width", width } }), nullptr);
}

void TableParamPluginComponent::handleAsyncUpdate()
{
    rebuildTable();
    table.updateContent();
    table.repaint();
}

juce::String TableParamPluginComponent::getColumnPropertyName (int columnId) const
{
    for (auto column : columns)
        if ((int) column["columnId"] == columnId)
            return column["name"].toString();
    return {};
}

int TableParamPluginComponent::getCellValue (int row, int columnId) const
{
    const auto entry = data.getChild (row);
    if (! entry.isValid())
        return 0;
    if (columnId == editableColumn)
        return (int) entry.getProperty (Keys::PluginParamIsEditableByCurve, 0);
    if (columnId == visibleColumn)
        return (int) entry.getProperty (Keys::PluginParamCurveIsVisible, 0);
    return 0;
}

void TableParamPluginComponent::setCellValue (int row, int columnId, int value)
{
    auto entry = data.getChild (row);
    if (columnId == editableColumn)
        entry.setProperty (Keys::PluginParamIsEditableByCurve, value, nullptr);
    else if (columnId == visibleColumn)
        entry.setProperty (Keys::PluginParamCurveIsVisible, value, nullptr);
}

void TableParamPluginComponent::setCurveCell (int row, int columnId, int selectedId)
{
    const auto entry = data.getChild (row);
    if (! entry.isValid())
        return;

    // The row's parameter by its numbers; a row whose track, block or parameter is gone does nothing.
    const auto track = childWithNumber (tracksTree, Keys::TrackNumber, (int) entry[Keys::TrackNumber]);
    const auto block = childWithNumber (track, Keys::NodeUniqueID, (int) entry[Keys::NodeUniqueID]);
    const auto parameter = childWithNumber (block, Keys::parameterID, (int) entry[Keys::parameterID]);
    if (! parameter.isValid())
    {
        // The row no longer matches a parameter, so the rows are rebuilt instead of sending
        // anything to the document.
        triggerAsyncUpdate();
        return;
    }

    setCellValue (row, columnId, selectedId);
    // Choosing "editable" also sets "visible" to the same choice: editable Yes (2) makes the curve
    // shown, No (1) hides it.
    if (columnId == editableColumn)
        setCellValue (row, visibleColumn, selectedId);

    PluginParamKey key;
    key.name = block[Keys::PluginType].toString() + " " + parameter[Keys::PluginParamName].toString();
    key.trackId = (int) entry[Keys::TrackNumber];
    key.nodeId = (int) entry[Keys::NodeUniqueID];
    key.paramIndex = (int) entry[Keys::parameterID];

    const auto value = (float) parameter[Keys::PluginParamValue];
    // A flag counts only when it holds 2, the id of "Yes".
    const bool editable = getCellValue (row, editableColumn) == 2;
    const bool visible = getCellValue (row, visibleColumn) == 2;

    // Text that matches none of the names leaves index 0, the same as "discrete"; "smooth" gives
    // 2.
    int interpolation = 0;
    const auto text = parameter[Keys::Interpolation].toString();
    const char* names[] = { "discrete", "linear", "smooth" };
    for (int i = 0; i < 3; ++i)
        if (text == names[i])
            interpolation = i;

    // A value that is NaN or infinite is sent as 0.
    document.setParameterCurveState (key, std::isfinite (value) ? value : 0.0f, editable, visible, interpolation,
                                     discreteValuesOf (key, parameter));
}

void TableParamPluginComponent::paintRowBackground (juce::Graphics& g, int row, int, int, bool selected)
{
    auto& lf = getLookAndFeel();
    // Selected rows are filled with a fixed colour; odd unselected rows are tinted 3% from the
    // list background toward its text colour; even rows are left unpainted.
    if (selected)
        g.fillAll (juce::Colour (0xffadd8e6));
    else if (row % 2 == 1)
        g.fillAll (lf.findColour (juce::ListBox::backgroundColourId)
                       .interpolatedWith (lf.findColour (juce::ListBox::textColourId), 0.03f));
}

void TableParamPluginComponent::paintCell (juce::Graphics& g, int row, int columnId, int width, int height, bool)
{
    auto& lf = getLookAndFeel();
    g.setColour (lf.findColour (juce::ListBox::textColourId));
    g.setFont (font);
    const auto entry = data.getChild (row);
    if (entry.isValid())
        g.drawText (entry[juce::Identifier (getColumnPropertyName (columnId))].toString(), 2, 0, width - 4, height,
                    juce::Justification::centred, true);
    g.setColour (lf.findColour (juce::ListBox::backgroundColourId));
    // A one-pixel line in the background colour at the right edge separates the cells.
    g.fillRect (width - 1, 0, 1, height);
}

juce::Component* TableParamPluginComponent::refreshComponentForCell (int row, int columnId, bool, juce::Component* existing)
{
    // The list may pass back a component made for another column, so plain-text columns delete it
    // and draw through paintCell.
    if (columnId != editableColumn && columnId != visibleColumn)
    {
        delete existing;
        return nullptr;
    }

    auto* cell = dynamic_cast<CurveColumnCustomComponent*> (existing);
    if (cell == nullptr)
    {
        delete existing;
        // A component of any other kind is replaced; the returned component then belongs to the
        // list.
        cell = new CurveColumnCustomComponent (*this);
    }
    // setCell applies a pending choice of the reused cell before moving it to its new row.
    cell->setCell (row, columnId);
    return cell;
}

void TableParamPluginComponent::resized()
{
    table.setBoundsInset (juce::BorderSize<int> (8));
}

//==============================================================================
TableParamPluginComponent::CurveColumnCustomComponent::CurveColumnCustomComponent (TableParamPluginComponent& table)
    : owner (table)
{
    // Ids 2 for Yes and 1 for No; id 0, nothing selected, is what a row without the flag shows.
    addAndMakeVisible (comboBox);
    comboBox.addItem ("Yes", 2);
    comboBox.addItem ("No", 1);
    comboBox.setWantsKeyboardFocus (false);
    comboBox.onChange = [this] { applyChoice(); };
}

void TableParamPluginComponent::CurveColumnCustomComponent::applyChoice()
{
    const int chosen = comboBox.getSelectedId();
    // Nothing selected, or the value already held, does nothing, so the repeated calls from
    // setCell and rebuildTable send a choice once.
    if (chosen == 0 || chosen == shownValue)
        return;
    // Updated before setCurveCell so any later call sees the choice as already sent.
    shownValue = chosen;
    owner.setCurveCell (row, columnId, chosen);
}

void TableParamPluginComponent::CurveColumnCustomComponent::resized()
{
    comboBox.setBoundsInset (juce::BorderSize<int> (2));
}

void TableParamPluginComponent::CurveColumnCustomComponent::setCell (int newRow, int newColumnId)
{
    // The list refreshes its cells when it likes: a choice whose change message
    // has not come yet is applied first, or the value shown below would undo it.
    applyChoice();
    row = newRow;
    columnId = newColumnId;
    // Taken from the table, so the box shows what DATA holds after the latest rebuild.
    shownValue = owner.getCellValue (row, columnId);
    // No notification, so showing the stored value does not count as a new choice.
    comboBox.setSelectedId (shownValue, juce::dontSendNotification);
}
