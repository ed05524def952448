#include "base/MouseOverWatch.h"

MouseOverWatch::MouseOverWatch (juce::Component& watched, std::function<void (bool)> changed)
    : component (&watched), onChange (std::move (changed))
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
}
