/*
 * Catches SIGTERM and SIGHUP and turns each into an ordinary application quit on the message
 * thread, by way of a non-blocking pipe whose read end is registered with the Linux event loop.
 * The constructor installs nothing unless the pipe is created, and the destructor puts back the
 * saved handlers before it closes the pipe.
 */
#include "app/TerminationSignals.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// What the handler reaches: plain values only.
volatile sig_atomic_t signalWriteEnd = -1;
volatile sig_atomic_t quitAlreadyRequested = 0;
} // namespace

TerminationSignals::TerminationSignals()
{
    int fds[2];
    // If the pipe cannot be made, nothing is installed: readEnd stays -1, so isInstalled() is
    // false and the destructor returns at once.
    if (pipe2 (fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = fds[0];
    writeEnd = fds[1];
    signalWriteEnd = writeEnd;
    quitAlreadyRequested = 0;

    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int) { quitRequested(); });

    struct sigaction action {};
    action.sa_handler = handleSignal;
    sigemptyset (&action.sa_mask);
    // With SA_RESTART, a system call that the signal interrupts is restarted instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction (SIGTERM, &action, &previousTerm);
    sigaction (SIGHUP, &action, &previousHangUp);
}

TerminationSignals::~TerminationSignals()
{
    if (readEnd < 0)
        return;

    sigaction (SIGTERM, &previousTerm, nullptr);
    sigaction (SIGHUP, &previousHangUp, nullptr);
    // This is cleared before the descriptors close, so a signal that arrives late takes the
    // default path instead of writing to a closed descriptor.
    signalWriteEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    close (readEnd);
    close (writeEnd);
}

void TerminationSignals::handleSignal (int number)
{
    if (quitAlreadyRequested != 0 || signalWriteEnd < 0)
    {
        ::signal (number, SIG_DFL);
        raise (number);
        return;
    }

    quitAlreadyRequested = 1;
    // write() may change errno, and the interrupted code must still see its own value.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write (signalWriteEnd, &byte, 1);
    errno = savedErrno;
}

void TerminationSignals::quitRequested()
{
    char buffer[16];
    // The read end is non-blocking, so this loop drains every waiting byte and then stops instead
    // of blocking the message thread.
    while (read (readEnd, buffer, sizeof (buffer)) > 0)
    {
    }

    // At once: a signal asks nothing about unsaved changes.
    if (juce::JUCEApplicationBase::getInstance() != nullptr)
        juce::JUCEApplicationBase::quit();
}
