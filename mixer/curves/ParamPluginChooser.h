#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "mixer/curves/TableParamPluginComponent.h"

// The "Select plugin parameter" window: the parameter table. Closing it tells
// its owner (the strip), which lets it go.
class ParamPluginChooser : public juce::DocumentWindow
{
public:
    ParamPluginChooser (AudioMediator& document, juce::ValueTree tracks);
    ~ParamPluginChooser() override;

    TableParamPluginComponent& getTable() { return *tableComponent; }
    // Rebuilds the table's rows.
    void refresh();

    std::function<void()> onClose;
    void closeButtonPressed() override;

private:
    std::unique_ptr<TableParamPluginComponent> tableComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParamPluginChooser)
};
