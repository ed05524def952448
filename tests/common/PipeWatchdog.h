#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

// Watches a named pipe that no code may open for reading: such an open waits
// for a writer, so a test that made one would hang. From its own thread the
// watchdog keeps opening the pipe for writing, which fails at once while
// nothing reads it, and otherwise lets the reader go (it then reads an end of
// file) and records that one was there: the test fails on hadReader instead
// of hanging.
class PipeWatchdog : private juce::Thread
{
public:
    explicit PipeWatchdog (const juce::File& pipeToWatch)
        : juce::Thread ("Pipe watchdog"), pipe (pipeToWatch.getFullPathName())
    {
        startThread();
    }

    ~PipeWatchdog() override { hadReader(); }

    // Stops watching, then says whether anything had the pipe open
    // for reading when it looked.
    bool hadReader()
    {
        done.signal();
        stopThread (-1);
        return readerSeen.load();
    }

private:
    void run() override
    {
        do
        {
            // Without a reader this fails at once instead of waiting.
            const int descriptor = ::open (pipe.toRawUTF8(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (descriptor >= 0)
            {
                readerSeen = true;
                ::close (descriptor);
            }
        } while (! done.wait (10));
    }

    const juce::String pipe;
    juce::WaitableEvent done;
    std::atomic<bool> readerSeen { false };
};
