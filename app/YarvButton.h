#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <functional>

// An image button that can also run an action on a double click. A double
// click is two ordinary clicks as well, so the click action runs first.
class YarvButton : public juce::ImageButton
{
public:
    explicit YarvButton (const juce::String& name);

    void setDoubleClickCallback (std::function<void()> callback) { doubleClickCallback = std::move (callback); }

    void mouseDoubleClick (const juce::MouseEvent& event) override;

private:
    std::function<void()> doubleClickCallback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (YarvButton)
};
