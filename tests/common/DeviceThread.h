#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>
#include <thread>

// A thread standing in for the audio device's: it hands a stereo buffer to one
// block after another until it is stopped or destroyed.
class DeviceThread
{
public:
    explicit DeviceThread (std::function<void (juce::AudioBuffer<float>&)> nextBlock, int blockSize = 512)
        : thread ([this, nextBlock = std::move (nextBlock), blockSize]
                  {
                      juce::AudioBuffer<float> buffer (2, blockSize);
                      while (running)
                          nextBlock (buffer);
                  })
    {
    }

    ~DeviceThread() { stop(); }

    void stop()
    {
        running = false;
        if (thread.joinable())
            thread.join();
    }

private:
    std::atomic<bool> running { true };
    std::thread thread;
};
