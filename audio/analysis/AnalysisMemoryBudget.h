#pragma once

#include <juce_core/juce_core.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

// The memory that the sound analyses running at once may take together: one
// budget for all of them, whatever their number (the program's is half the
// machine's memory).
//
// Each analysis takes a share before it allocates anything: the most its
// buffers can reach at once for the samples it is to read (as its buffer grows
// too). It lowers its share as it learns that it needs less (a file shorter
// than it claimed) and as its buffers go, and gives all of it back at its end.
// It raises its share as it learns that it needs more (a sound read past its
// estimated length) only at once, when the bytes fit and nobody waits; else it
// frees what its share held, gives the share back and asks anew.
// A share larger than the whole budget is never granted: that sound is too
// long to analyse here. One that fits the budget but not beside the shares
// held waits, in the order of asking, until enough is given back or its
// analysis is asked to stop; it waits asleep and holding nothing, so no two
// analyses wait on each other.
//
// Thread-safe. The budget outlives its shares.
class AnalysisMemoryBudget
{
public:
    explicit AnalysisMemoryBudget (juce::int64 totalBytes);

    // The program's budget: half the machine's memory.
    static AnalysisMemoryBudget& forThisMachine();

    juce::int64 getTotal() const { return total; }
    // What the shares hold now, and the most they held at once so far.
    juce::int64 getHeld() const;
    juce::int64 getMostHeld() const;
    // How many wait for their share.
    int getNumWaiting() const;

    // Wakes those that wait, so that they ask again whether to stop.
    void wakeWaiting();

    // One analysis's share, given back whole when it goes.
    class Share
    {
    public:
        explicit Share (AnalysisMemoryBudget& budgetToUse) : budget (budgetToUse) {}
        ~Share() { lowerTo (0); }

        enum class Outcome { granted, tooLarge, stopped };

        // Takes that many bytes (a share holds nothing when it asks): at
        // once when they fit beside the shares held and nobody asked before,
        // else once they do. tooLarge at once beyond the whole budget; stopped,
        // holding nothing, as soon as shouldStop answers true after a wake.
        Outcome take (juce::int64 bytes, const std::function<bool()>& shouldStop);
        // Holds no more than that many bytes; what it gives back wakes those waiting.
        void lowerTo (juce::int64 bytes);
        // Holds that many bytes, when they fit beside the shares held and
        // nobody waits: at once, or not at all (false).
        bool growTo (juce::int64 bytes);
        juce::int64 getBytes() const;

    private:
        AnalysisMemoryBudget& budget;
        juce::int64 bytesHeld = 0;

        JUCE_DECLARE_NON_COPYABLE (Share)
    };

private:
    const juce::int64 total;
    mutable std::mutex mutex;
    std::condition_variable changed;
    juce::int64 held = 0, mostHeld = 0;
    std::uint64_t nextTicket = 0;
    std::deque<std::uint64_t> queue; // the tickets of those waiting, in the order they asked

    JUCE_DECLARE_NON_COPYABLE (AnalysisMemoryBudget)
};
