/*
 * Grants memory shares in the order they are asked for, under one mutex and one condition
 * variable. take queues a ticket and sleeps until it is first in line and fits, or until its stop
 * test answers true. lowerTo and a share's destructor give bytes back and wake the waiters. growTo
 * raises a share at once or not at all, and only when the queue is empty, so it never overtakes a
 * waiter.
 */
#include "audio/analysis/AnalysisMemoryBudget.h"

#include <algorithm>

AnalysisMemoryBudget::AnalysisMemoryBudget (juce::int64 totalBytes)
    : total (juce::jmax<juce::int64> (0, totalBytes))
{
}

AnalysisMemoryBudget& AnalysisMemoryBudget::forThisMachine()
{
    // The megabyte count is widened to 64 bits before the multiplication: 16384 MB gives
    // 17179869184 bytes, halved to 8589934592, which is beyond a 32-bit int.
    static AnalysisMemoryBudget budget ((juce::int64) juce::SystemStats::getMemorySizeInMegabytes() * 1024 * 1024 / 2);
    return budget;
}

juce::int64 AnalysisMemoryBudget::getHeld() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return held;
}

juce::int64 AnalysisMemoryBudget::getMostHeld() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return mostHeld;
}

int AnalysisMemoryBudget::getNumWaiting() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return (int) queue.size();
}

void AnalysisMemoryBudget::wakeWaiting()
{
    // Taken so that a waiter between its question and its sleep hears it.
    {
        const std::lock_guard<std::mutex> lock (mutex);
    }
    changed.notify_all();
}

//==============================================================================
AnalysisMemoryBudget::Share::Outcome AnalysisMemoryBudget::Share::take (juce::int64 bytes,
                                                                        const std::function<bool()>& shouldStop)
{
    jassert (bytesHeld == 0);
    bytes = juce::jmax<juce::int64> (0, bytes);
    if (bytes > budget.total)
        return Outcome::tooLarge;

    std::unique_lock<std::mutex> lock (budget.mutex);
    const auto ticket = budget.nextTicket++;
    budget.queue.push_back (ticket);

    const auto stop = [&] { return shouldStop != nullptr && shouldStop(); };
    // Only the front ticket may go. With 100 in total and 70 held, a request for 50 waits, and a
    // later request for 10 waits behind it, though it would fit.
    const auto mayGo = [&] { return budget.queue.front() == ticket && budget.held + bytes <= budget.total; };
    budget.changed.wait (lock, [&] { return stop() || mayGo(); });

    // When a stop and a fit come together, the stop wins and nothing is taken.
    const bool granted = mayGo() && ! stop();
    budget.queue.erase (std::find (budget.queue.begin(), budget.queue.end(), ticket));
    if (granted)
    {
        bytesHeld = bytes;
        budget.held += bytes;
        budget.mostHeld = juce::jmax (budget.mostHeld, budget.held);
    }
    lock.unlock();

    // The next in line may fit too, or may now be first.
    budget.changed.notify_all();
    return granted ? Outcome::granted : Outcome::stopped;
}

void AnalysisMemoryBudget::Share::lowerTo (juce::int64 bytes)
{
    {
        const std::lock_guard<std::mutex> lock (budget.mutex);
        // This never raises a share. Holding 40, lowerTo(60) keeps 40 and wakes no one; a negative
        // argument gives everything back.
        bytes = juce::jlimit<juce::int64> (0, bytesHeld, bytes);
        if (bytes == bytesHeld)
            return;
        budget.held -= bytesHeld - bytes;
        bytesHeld = bytes;
    }
    budget.changed.notify_all();
}

bool AnalysisMemoryBudget::Share::growTo (juce::int64 bytes)
{
    const std::lock_guard<std::mutex> lock (budget.mutex);
    if (bytes <= bytesHeld)
        return true;
    // The share's own bytes are counted once. With a total of 100 and 90 held, 30 of them this
    // share's, growTo(40) needs 90 - 30 + 40 = 100 and succeeds.
    if (! budget.queue.empty() || budget.held - bytesHeld + bytes > budget.total)
        return false;
    budget.held += bytes - bytesHeld;
    bytesHeld = bytes;
    budget.mostHeld = juce::jmax (budget.mostHeld, budget.held);
    return true;
}

juce::int64 AnalysisMemoryBudget::Share::getBytes() const
{
    const std::lock_guard<std::mutex> lock (budget.mutex);
    return bytesHeld;
}
