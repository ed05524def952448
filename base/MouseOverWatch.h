#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Tells when the mouse comes over a component (or any of its children) and when
// it has left it, so that what follows the mouse there (a tooltip window, a tip
// bar) runs only in between and an idle program does not wake for it; and, when
// asked, of every mouse event over it (a move, a press, a release, a drag, the
// wheel), so that such a follower may rest while the mouse does.
class MouseOverWatch : private juce::MouseListener
{
public:
    MouseOverWatch (juce::Component& watched, std::function<void (bool isOver)> changed,
                    std::function<void()> activity = {});
    ~MouseOverWatch() override;

    bool isOver() const { return over; }
    juce::Component* getWatched() const { return component.getComponent(); }

private:
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) override;
    void update (const juce::MouseEvent& e, bool entering);

    juce::Component::SafePointer<juce::Component> component;
    std::function<void (bool)> onChange;
    std::function<void()> onActivity;
    bool over = false;
};
