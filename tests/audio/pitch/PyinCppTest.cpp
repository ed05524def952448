// The exported tracker class.

#include "TestSignals.h"

#include "audio/pitch/PyinCpp.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

// Live heap bytes allocated through operator new, in this program and in the tracker library.
static std::atomic<long long> liveHeapBytes{0};

// Tests PyinCpp, which takes samples in pieces of any length, cuts them into blocks of a fixed
// size at a fixed step, and returns one pitch per completed block, -1 when there is no candidate.
// Covered are the constructor checks, when a block completes, independence from how input is
// split, clear, reserve and the candidate cut-off, and that the shared library exports the class's
// members but not the inner tracker symbols. Global operator new and delete are replaced to keep
// liveHeapBytes, the usable bytes of all live allocations, so one test can measure heap growth
// while feeding a long input.
void* operator new(std::size_t size)
{
    // malloc(0) may return null, so a zero-size request takes one byte and a null result always
    // means failure.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    // The usable size is counted rather than the request, so delete, which has only the pointer,
    // subtracts exactly what was added.
    liveHeapBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}

void operator delete(void* p) noexcept
{
    if (p == nullptr)
        return;
    liveHeapBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    // The sized form ignores the size and forwards, so the count stays in usable bytes.
    operator delete(p);
}

using namespace testsignals;

namespace
{
TEST(PyinCpp, RejectsSizesItCannotWorkWith)
{
    struct Case
    {
        int sampleRate;
        int blockSize;
        int stepSize;
    };
    // The step limit follows the rate, not the block: a step of 1001 at rate 1000 is refused while
    // 44100 at 44100 passes; blocks of 2000 and 3 are refused, though 1, 2, 4 and 1024 are
    // accepted elsewhere.
    const std::vector<Case> invalid{
        {0, 2048, 256},   {-44100, 2048, 256}, {44100, 0, 256},  {44100, -2048, 256},
        {44100, 2048, 0}, {44100, 2048, -256}, {44100, 2000, 256}, {44100, 3, 1},
        {1000, 2048, 1001},
    };
    for (const auto& c : invalid)
        EXPECT_THROW(PyinCpp(c.sampleRate, c.blockSize, c.stepSize), std::invalid_argument)
            << c.sampleRate << " " << c.blockSize << " " << c.stepSize;

    EXPECT_NO_THROW(PyinCpp(44100, 2048, 44100));
    EXPECT_NO_THROW(PyinCpp(8000, 1024, 1));
}

TEST(PyinCpp, ProcessesABlockOnceOneMoreSampleHasArrived)
{
    PyinCpp tracker(44100, 2048, 256);
    const std::vector<float> tone = sine(440.0, 44100, 0.5);

    // 2048 samples fill a block but give no pitch yet; the block is processed only once sample
    // 2049 arrives.
    EXPECT_TRUE(tracker.feed({tone.begin(), tone.begin() + 2048}).empty());
    const std::vector<float> first = tracker.feed({tone[2048]});
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(cents(first[0], 440.0), 0.0, 1.0);

    // 256 more samples complete exactly one more block.
    const std::vector<float> next = tracker.feed({tone.begin() + 2049, tone.begin() + 2049 + 256});
    EXPECT_EQ(next.size(), 1u);
    // getPitches keeps every pitch returned so far.
    EXPECT_EQ(tracker.getPitches().size(), 2u);
}

TEST(PyinCpp, PiecesOfAnyLengthGiveTheSamePitches)
{
    const std::vector<float> tone = saw(196.0, 48000, 0.5);
    PyinCpp whole(48000, 2048, 256);
    const std::vector<float> expected = whole.feed(tone);

    PyinCpp pieces(48000, 2048, 256);
    std::vector<float> collected;
    size_t position = 0;
    // Piece lengths 1, 10, 37, 118, ... grow by × 3 + 7, so the splits fall at many places against
    // block and step boundaries.
    for (size_t length = 1; position < tone.size(); length = length * 3 + 7)
    {
        const size_t end = std::min(tone.size(), position + length);
        const std::vector<float> found = pieces.feed({tone.begin() + static_cast<long>(position), tone.begin() + static_cast<long>(end)});
        collected.insert(collected.end(), found.begin(), found.end());
        position = end;
    }
    EXPECT_EQ(collected, expected);
    EXPECT_EQ(pieces.getPitches(), expected);
    // One pitch per 256 samples after the first block plus one sample: 24000 samples at 48000 Hz
    // give (24000 - 2049) / 256 + 1 = 86.
    EXPECT_EQ(expected.size(), (tone.size() - 2048 - 1) / 256 + 1);
}

TEST(PyinCpp, StepIsAtMostTheBlock)
{
    // The step of 4096 is longer than the block and is applied as 2048.
    PyinCpp tracker(44100, 2048, 4096);
    // Blocks start at 0, 2048 and 4096: no overlap, and no gap.
    EXPECT_EQ(tracker.feed(std::vector<float>(3 * 2048 + 1, 0.1f)).size(), 3u);
}

TEST(PyinCpp, TinyBlocksGiveNoPitch)
{
    for (int blockSize : {1, 2, 4})
    {
        // Blocks of 1, 2 and 4 samples are accepted but must report -1 on every block.
        PyinCpp tracker(44100, blockSize, 1);
        for (float pitch : tracker.feed(sine(440.0, 44100, 0.01)))
            EXPECT_EQ(pitch, -1.0f) << blockSize;
    }
}

TEST(PyinCpp, SilenceGivesMinusOne)
{
    PyinCpp tracker(44100, 1024, 512);
    const std::vector<float> pitches = tracker.feed(std::vector<float>(10000, 0.0f));
    ASSERT_FALSE(pitches.empty());
    for (float pitch : pitches)
        EXPECT_EQ(pitch, -1.0f);
}

TEST(PyinCpp, CutOffHidesTheHighestCandidates)
{
    PyinCpp tracker(44100, 2048, 256);
    // Values are kept as whole numbers rounded toward zero, 2.9 to 2 and -1.5 to -1, and NaN
    // becomes 0.
    tracker.setCutOff(2.9f);
    EXPECT_EQ(tracker.getCutOff(), 2.0f);
    tracker.setCutOff(-1.5f);
    EXPECT_EQ(tracker.getCutOff(), -1.0f);
    tracker.setCutOff(std::nanf(""));
    EXPECT_EQ(tracker.getCutOff(), 0.0f);

    // A clean tone has a single candidate, index 0.
    const std::vector<float> tone = sine(523.25, 44100, 0.2);
    // Cut-off 1 hides the tone's only candidate, so every block reports -1; after clear, cut-off 0
    // lets it through.
    tracker.setCutOff(1.0f);
    for (float pitch : tracker.feed(tone))
        EXPECT_EQ(pitch, -1.0f);
    tracker.clear();
    tracker.setCutOff(0.0f);
    for (float pitch : tracker.feed(tone))
        EXPECT_NEAR(cents(pitch, 523.25), 0.0, 1.0);
}

TEST(PyinCpp, ClearStartsAgain)
{
    const std::vector<float> first = sine(220.0, 44100, 0.3);
    const std::vector<float> second = sine(660.0, 44100, 0.3);
    PyinCpp fresh(44100, 2048, 512);
    const std::vector<float> expected = fresh.feed(second);

    PyinCpp tracker(44100, 2048, 512);
    tracker.feed(first);
    tracker.clear();
    EXPECT_TRUE(tracker.getPitches().empty());
    // After clear the tracker gives the same pitches as a fresh one and nothing from the first
    // tone.
    EXPECT_EQ(tracker.feed(second), expected);
}

TEST(PyinCpp, ReserveRejectsANegativeCount)
{
    PyinCpp tracker(44100, 2048, 256);
    EXPECT_NO_THROW(tracker.reserve(0));
    EXPECT_NO_THROW(tracker.reserve(441000));
    EXPECT_THROW(tracker.reserve(-1), std::length_error);
    // Reserving changes no result: 4096 samples at step 256 give (4096 - 2049) / 256 + 1 = 8
    // pitches.
    EXPECT_EQ(tracker.feed(std::vector<float>(4096, 0.0f)).size(), 8u);
}

TEST(PyinCpp, MemoryGrowsOnlyWithThePitches)
{
    // A long noisy input fed in pieces: the consumed samples and the per-block candidates
    // must not pile up; only the pitches (one float per block) are kept.
    const int rate = 44100;
    std::vector<float> piece = gaussianNoise(4096, 0.2);
    const std::vector<float> tone = sine(300.0, rate, 4096.0 / rate);
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] += tone[i];

    PyinCpp tracker(rate, 2048, 128);
    // Ten warm-up pieces let the working buffers reach their size before the heap is measured.
    for (int i = 0; i < 10; ++i)
        tracker.feed(piece);
    const long long before = liveHeapBytes;
    const size_t pitchCapacityBefore = tracker.getPitches().capacity();
    for (int i = 0; i < 50; ++i)
        tracker.feed(piece);
    // Growth in the pitch vector's capacity is the only growth allowed, so it is taken off the
    // heap change.
    const long long pitchGrowth = static_cast<long long>((tracker.getPitches().capacity() - pitchCapacityBefore) * sizeof(float));

    // 60 pieces of 4096 samples at step 128 give (245760 - 2049) / 128 + 1 = 1904 pitches.
    EXPECT_EQ(tracker.getPitches().size(), (60u * 4096 - 2048 - 1) / 128 + 1);
    // Everything else may grow by less than 64 KiB over 50 pieces, 204800 samples.
    EXPECT_LT(liveHeapBytes - before - pitchGrowth, 64 * 1024);
}

TEST(PyinCpp, LibraryExportsOnlyTheClass)
{
    // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL keeps the library's symbols out of
    // the global scope.
    void* library = dlopen(PYINCPP_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // Mangled names of the constructor, the destructor and the six members clear, feed, getCutOff,
    // getPitches, reserve and setCutOff must all resolve.
    for (const char* name : {"_ZN7PyinCppC1Eiii", "_ZN7PyinCppD1Ev", "_ZN7PyinCpp5clearEv",
                             "_ZN7PyinCpp4feedERKSt6vectorIfSaIfEE", "_ZN7PyinCpp9getCutOffEv",
                             "_ZNK7PyinCpp10getPitchesEv", "_ZN7PyinCpp7reserveEi", "_ZN7PyinCpp9setCutOffEf"})
        EXPECT_NE(dlsym(library, name), nullptr) << name;
    // Inner symbols, PYIN::reset, yinDifference and SparseHMM::decode, must not be visible.
    for (const char* name : {"_ZN4PYIN5resetEv", "_Z13yinDifferencePKdPdm", "_ZNK9SparseHMM6decodeERKSt6vectorIS0_IdSaIdEESaIS2_EE"})
        EXPECT_EQ(dlsym(library, name), nullptr) << name;
    dlclose(library);
}
} // namespace
