#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells when the mouse comes over a component (or any of its children) and when
// it has left it, so that what follows the mouse there (a tooltip window, a tip
// bar) runs only in between and an idle program does not wake for it.
class MouseOverWatch : private juce::MouseListener
{
public:
    MouseOverWatch (juce::Component& watched, std::function<void (bool isOver)> changed);
    ~MouseOverWatch() override;

    bool isOver() const { return over; }
    juce::Component* getWatched() const { return component.getComponent(); }

private:
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void update (const juce::MouseEvent& e, bool entering);

    juce::Component::SafePointer<juce::Component> component;
    std::function<void (bool)> onChange;
    bool over = false;
};
