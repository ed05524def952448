/*
 * Splits an area into at most eight horizontal bands and paints them on a thread pool while the
 * calling thread copies each finished band out, top to bottom. Without a pool, with fewer than two
 * bands or with a small area, it paints and copies each band in turn on the calling thread.
 * Workers take band indices from a shared atomic counter and set a per-band flag and signal an
 * event as each band is done. The caller waits on those flags in order, then waits for the running
 * count to reach zero, because the jobs capture the call's locals.
 */
#include "app/canvas/ParallelBands.h"

ParallelBands::ParallelBands (int workersToUse)
    : workers (juce::jmax (0, workersToUse))
{
    if (workers > 0)
        pool = std::make_unique<juce::ThreadPool> (workers);
}

ParallelBands::~ParallelBands()
{
    // Interrupts running jobs and waits up to ten seconds for them, so no job touches the members
    // after they are destroyed.
    if (pool != nullptr)
        pool->removeAllJobs (true, 10000);
}

void ParallelBands::paintAndCopy (juce::Rectangle<int> area, const std::function<void (juce::Rectangle<int>)>& paintBand,
                                  const std::function<void (juce::Rectangle<int>)>& copyBand)
{
    if (area.isEmpty())
        return;

    // There are never more bands than rows: an area 5 pixels high gets 5 bands of one row each.
    const int bands = juce::jmin (bandsPerArea, area.getHeight());
    auto bandAt = [area, bands] (int index)
    {
        // Integer division spreads the remainder, so bands touch without gaps or overlap: 100 rows
        // in 8 bands have edges at 0, 12, 25, 37, 50 and so on.
        const int top = area.getY() + area.getHeight() * index / bands;
        const int bottom = area.getY() + area.getHeight() * (index + 1) / bands;
        return area.withTop (top).withBottom (bottom);
    };

    if (pool == nullptr || bands < 2 || area.getWidth() * area.getHeight() < smallestSharedArea)
    {
        for (int index = 0; index < bands; ++index)
        {
            paintBand (bandAt (index));
            copyBand (bandAt (index));
        }
        return;
    }

    // The workers take the bands in order; each band tells it is painted.
    next = 0;
    for (auto& flag : painted)
        flag = false;
    const int jobs = juce::jmin (workers, bands);
    running = jobs;
    for (int job = 0; job < jobs; ++job)
        pool->addJob ([this, bands, &bandAt, &paintBand]
                      {
                          // next++ gives each index to exactly one job, and a job stops once the
                          // counter has passed the last band.
                          for (int index = next++; index < bands; index = next++)
                          {
                              paintBand (bandAt (index));
                              painted[(size_t) index].store (true, std::memory_order_release);
                              bandPainted.signal();
                          }
                          if (--running == 0)
                              allStopped.signal();
                      });

    for (int index = 0; index < bands; ++index)
    {
        while (! painted[(size_t) index].load (std::memory_order_acquire))
            bandPainted.wait (1);
        copyBand (bandAt (index));
    }

    // The jobs refer to this call's locals: they must be done before it returns.
    while (running.load() > 0)
        allStopped.wait (1);
}
