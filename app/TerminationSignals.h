#pragma once

#include <juce_events/juce_events.h>

#include <csignal>

// SIGTERM and SIGHUP end the program through its normal shutdown, so that it
// cleans up behind itself (its temporary folder above all), without the Quit
// command's question about unsaved changes. The handler only writes a byte
// into a pipe, which is all a signal handler may safely do; the message
// thread reads it and has the application quit. A second signal
// while the first one waits (a message thread that no longer answers) ends
// the program at once, as the signal would have without this.
class TerminationSignals
{
public:
    TerminationSignals();
    // Restores the previous handlers.
    ~TerminationSignals();

    bool isInstalled() const { return readEnd >= 0; }

private:
    static void handleSignal (int number);
    void quitRequested();

    int readEnd = -1, writeEnd = -1;
    struct sigaction previousTerm {}, previousHangUp {};

    JUCE_DECLARE_NON_COPYABLE (TerminationSignals)
};
