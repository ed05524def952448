#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>

// Paints an area in horizontal bands on worker threads while the calling
// thread copies each band out as soon as it is painted, in order from the top:
// the copy of one band overlaps the painting of the next. A paint job may only
// read what the other bands read and write only within its band. Without
// workers, or for a small area, each band is painted and copied in turn on the
// calling thread.
class ParallelBands
{
public:
    // workers: threads that paint besides the calling thread (0 for none).
    explicit ParallelBands (int workers);
    ~ParallelBands();

    void paintAndCopy (juce::Rectangle<int> area, const std::function<void (juce::Rectangle<int>)>& paintBand,
                       const std::function<void (juce::Rectangle<int>)>& copyBand);

    // Below this many pixels an area is not worth sharing out.
    static constexpr int smallestSharedArea = 64 * 1024;
    // Bands of an area worth sharing: the first copy waits for one of them.
    static constexpr int bandsPerArea = 8;

private:
    const int workers;
    std::unique_ptr<juce::ThreadPool> pool;

    // What the jobs of one call share with it. The jobs' last touch is on the
    // members, which outlive them.
    std::atomic<int> next { 0 }, running { 0 };
    std::array<std::atomic<bool>, bandsPerArea> painted {};
    juce::WaitableEvent bandPainted, allStopped;

    JUCE_DECLARE_NON_COPYABLE (ParallelBands)
};
