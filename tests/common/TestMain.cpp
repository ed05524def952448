#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "app/DesktopAtoms.h"

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <unistd.h>

namespace
{
// JUCE forks helper programs (gsettings) on its own, and so does the JUCE
// inside each loaded compiled plug-in. Under AddressSanitizer a forked child
// can hang in the allocator before it runs its program, and would spin on
// after the test. The test program leads a process group of its own; at the
// end everything else in the group is ended.
void endLeftoverChildren()
{
    std::signal (SIGTERM, SIG_IGN);
    kill (0, SIGTERM);
}

// JUCE's message manager exists for the whole run; tests pump it when they
// wait for asynchronous messages.
int runTests()
{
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

    const int result = RUN_ALL_TESTS();
    // An animation still running (a drag image flying back, say) owns a window,
    // which must close while the display is still open.
    juce::Desktop::getInstance().getAnimator().cancelAllAnimations (false);
    return result;
}
} // namespace

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    setpgid (0, 0);
    // Device scans never start a JACK server through the client library: test
    // programs running side by side would each start one under the same name.
    // The recorder's JACK test runs a server of its own.
    setenv ("JACK_NO_START_SERVER", "1", 0);
    DesktopAtoms::ensure();
    const int result = runTests();
    // JUCE's shutdown may have started a helper program: it ends here. The
    // plug-ins' own JUCE copies could start more while the process unwinds, so
    // it ends at once.
    endLeftoverChildren();
    std::fflush (nullptr);
    _exit (result);
}
