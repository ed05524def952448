#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class AudioMediator;

// Every parameter of every plug-in block of every track (but the audio input
// and output), one row each, with two columns that bind a parameter to a
// curve: editable by a curve, and curve shown ("Yes" 2, "No" 1). A choice goes
// to the document, which makes, shows or hides the curve; a discrete parameter's
// curve holds to the values of the parameter's own steps. Rows bind by the
// parameter's index; the table follows the project's "Tracks" entry as it changes,
// and a choice still on its way is applied before the rows are read again.
class TableParamPluginComponent : public juce::Component,
                                  public juce::TableListBoxModel,
                                  private juce::ValueTree::Listener,
                                  private juce::AsyncUpdater
{
public:
    enum ColumnIds { trackColumn = 1, pluginColumn, parameterColumn, editableColumn, visibleColumn };

    TableParamPluginComponent (AudioMediator& document, juce::ValueTree tracks);
    ~TableParamPluginComponent() override;

    void rebuildTable();
    juce::String getColumnPropertyName (int columnId) const;
    int getCellValue (int row, int columnId) const;
    void setCellValue (int row, int columnId, int value);
    // A choice in a curve cell: binds the row's parameter to its curve through the document.
    void setCurveCell (int row, int columnId, int selectedId);
    juce::ValueTree getRow (int row) const { return data.getChild (row); }
    juce::TableListBox& getTable() { return table; }

    int getNumRows() override { return numRows; }
    void paintRowBackground (juce::Graphics&, int row, int width, int height, bool selected) override;
    void paintCell (juce::Graphics&, int row, int columnId, int width, int height, bool selected) override;
    juce::Component* refreshComponentForCell (int row, int columnId, bool selected, juce::Component* existing) override;
    void resized() override;

    class CurveColumnCustomComponent : public juce::Component
    {
    public:
        explicit CurveColumnCustomComponent (TableParamPluginComponent& owner);
        void resized() override;
        void setCell (int row, int columnId);
        juce::ComboBox& getComboBox() { return comboBox; }
        // A choice the box shows but the table does not hold yet goes to the table's setCurveCell.
        void applyChoice();

    private:
        TableParamPluginComponent& owner;
        juce::ComboBox comboBox;
        int row = 0, columnId = 0;
        int shownValue = 0; // the table's value when the cell was last set or chosen
    };

private:
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override { triggerAsyncUpdate(); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    AudioMediator& document;
    juce::TableListBox table;
    juce::Font font { 14.0f };
    juce::ValueTree tracksTree, columns, data;
    int numRows = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TableParamPluginComponent)
};
