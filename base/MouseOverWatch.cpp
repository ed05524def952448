#include "base/MouseOverWatch.h"

MouseOverWatch::MouseOverWatch (juce::Component& watched, std::function<void (bool)> changed,
                                std::function<void()> activity)
    : component (&watched), onChange (std::move (changed)), onActivity (std::move (activity))
{
    watched.addMouseListener (this, true);
}

MouseOverWatch::~MouseOverWatch()
{
    if (component != nullptr)
        component->removeMouseListener (this);
}

void MouseOverWatch::mouseEnter (const juce::MouseEvent& e) { update (e, true); }
void MouseOverWatch::mouseMove (const juce::MouseEvent& e)  { update (e, true); }
void MouseOverWatch::mouseExit (const juce::MouseEvent& e)  { update (e, false); }
// A press, a release or a drag may lie outside (a drag that left it): the place decides.
void MouseOverWatch::mouseDown (const juce::MouseEvent& e)  { update (e, false); }
void MouseOverWatch::mouseUp (const juce::MouseEvent& e)    { update (e, false); }
void MouseOverWatch::mouseDrag (const juce::MouseEvent& e)  { update (e, false); }
void MouseOverWatch::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails&) { update (e, false); }

void MouseOverWatch::update (const juce::MouseEvent& e, bool entering)
{
    // Leaving one child for another, or for the component itself, stays over it.
    const bool nowOver = entering
                      || (component != nullptr && component->getLocalBounds().contains (e.getEventRelativeTo (component).getPosition()));
    if (nowOver != over)
    {
        over = nowOver;
        onChange (over);
    }
    if (over && onActivity)
        onActivity();
}
