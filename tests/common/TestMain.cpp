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
    return RUN_ALL_TESTS();
}
