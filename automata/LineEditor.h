#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// A one-line text field that commits its text only when Return is pressed or
// it loses the keyboard focus: it then keeps the text as its last committed
// text and calls its callback. Typing alone commits nothing.
class LineEditor : public juce::TextEditor
{
public:
    LineEditor() = default;
    ~LineEditor() override;

    void setUp (std::function<void()> onCommit);
    const juce::String& getLastCommittedText() const { return lastCommittedText; }

private:
    void commit();

    juce::String lastCommittedText;
    std::function<void()> callback;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LineEditor)
};
