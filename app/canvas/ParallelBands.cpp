#include "app/canvas/ParallelBands.h"

#include <atomic>

ParallelBands::ParallelBands (int threadsToUse)
    : threads (juce::jmax (1, threadsToUse))
{
    if (threads > 1)
        pool = std::make_unique<juce::ThreadPool> (threads - 1);
}

ParallelBands::~ParallelBands()
{
    if (pool != nullptr)
        pool->removeAllJobs (true, 10000);
}

void ParallelBands::paint (juce::Rectangle<int> area, const std::function<void (juce::Rectangle<int>)>& paintBand)
{
    const int bands = juce::jmin (threads, area.getHeight());
    if (pool == nullptr || bands < 2 || area.getWidth() * area.getHeight() < smallestSharedArea)
    {
        paintBand (area);
        return;
    }

    auto bandAt = [area, bands] (int index)
    {
        const int top = area.getY() + area.getHeight() * index / bands;
        const int bottom = area.getY() + area.getHeight() * (index + 1) / bands;
        return area.withTop (top).withBottom (bottom);
    };

    std::atomic<int> remaining { bands - 1 };
    juce::WaitableEvent finished;
    for (int index = 1; index < bands; ++index)
        pool->addJob ([&, band = bandAt (index)]
                      {
                          paintBand (band);
                          if (--remaining == 0)
                              finished.signal();
                      });

    paintBand (bandAt (0));
    finished.wait();
}
