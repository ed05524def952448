#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/DesktopAtoms.h"

// JUCE's message manager exists for the whole run; tests pump it when they
// wait for asynchronous messages.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    DesktopAtoms::ensure();
    juce::ScopedJuceInitialiser_GUI juce;

    // JUCE installs its X error handlers, which ignore an error where Xlib's own
    // would end the process, only when the windowing system starts inside an
    // application: the test program starts it looking like one, so that its
    // windows behave as the program's do on a display without a window manager.
    // The displays are then read again as outside an application, at scale 1.
    juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
    juce::Desktop::getInstance();
    juce::JUCEApplicationBase::createInstance = nullptr;
    const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).refresh();

    return RUN_ALL_TESTS();
}
