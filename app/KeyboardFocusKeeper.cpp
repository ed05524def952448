/*
 * Gives the keyboard focus back to the main content when a dialog closes or the main window itself
 * takes the focus. The hand-back always waits for a later message through giveFocusToContentSoon.
 * It happens only when nothing, or the main window, is focused by then.
 */
#include "app/KeyboardFocusKeeper.h"

KeyboardFocusKeeper::KeyboardFocusKeeper (juce::Component& mainWindow, juce::Component& mainContent)
    : window (mainWindow), content (&mainContent)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
}

KeyboardFocusKeeper::~KeyboardFocusKeeper()
{
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    // Clearing the weak references makes any callback still queued by giveFocusToContentSoon find
    // null and do nothing.
    masterReference.clear();
}

void KeyboardFocusKeeper::dialogClosed()
{
    giveFocusToContentSoon();
}

void KeyboardFocusKeeper::giveFocusToContent()
{
    if (content == nullptr || ! content->isShowing() || juce::Component::getCurrentlyModalComponent() != nullptr)
        return;
    content->grabKeyboardFocus();
}

void KeyboardFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    if (focused == &window)
        giveFocusToContentSoon();
}

void KeyboardFocusKeeper::giveFocusToContentSoon()
{
    // After the change has settled: a closing dialog is deleted first, and the
    // command it ran may open the next one.
    if (pending)
        return;
    pending = true;
    juce::MessageManager::callAsync ([safe = juce::WeakReference<KeyboardFocusKeeper> (this)]
    {
        if (safe == nullptr)
            return;
        safe->pending = false;
        auto* now = juce::Component::getCurrentlyFocusedComponent();
        if (now == nullptr || now == &safe->window)
            safe->giveFocusToContent();
    });
}
