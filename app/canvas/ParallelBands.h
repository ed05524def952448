#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <memory>

// Runs one painting job over horizontal bands of an area on several threads at
// once: the calling thread paints the first band and returns when every band
// is painted. The job must only read what other bands read and write only
// within its band. A small area is painted on the calling thread alone.
class ParallelBands
{
public:
    // threads: how many paint at once, the calling thread included.
    explicit ParallelBands (int threads);
    ~ParallelBands();

    void paint (juce::Rectangle<int> area, const std::function<void (juce::Rectangle<int>)>& paintBand);

    // Below this many pixels an area is not worth sharing out.
    static constexpr int smallestSharedArea = 64 * 1024;

private:
    const int threads;
    std::unique_ptr<juce::ThreadPool> pool;

    JUCE_DECLARE_NON_COPYABLE (ParallelBands)
};
