/*
 * Renders one gesture's sound block by block, either as an oscillator stepped sample by sample
 * through a phase or as overlapping grains of an analysed sound passed through a ring buffer. The
 * constructors choose the mode from the synthesis method; an oscillator also picks its waveform
 * from the file path and compiles any expression ahead of time. prepareToPlay sizes the oscillator
 * scratch vectors, or sets up the high-pass filters and the grain buffers. getNextAudioBlock reads
 * the stored position and hands the block to renderOscillatorBlock or renderGrainBlock. Pitch,
 * gain and position arrive through atomics from setParameters, and lastGain carries the gain from
 * one block to the next so each block ramps from where the last one ended.
 */
#include "audio/GestureAudioSource.h"
#include "audio/WaveformExpression.h"
#include "base/Folders.h"
#include "base/RegularFileInputStream.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr double piHi = 3.141592653589793;
constexpr double piLo = 1.2246467991473532e-16; // pi - piHi
constexpr double halfPi = 1.5707963267948966;
// pi rounded to float, the divisor in sawValue; for phases just below 2 pi the quotient cast to
// float can round up to 2, which the jmin in sawValue keeps below 2.
constexpr double singlePrecisionPi = 3.1415927410125732;
constexpr float largestSawValue = 1.99999988f; // the float just below 2
// Both constructors compare the synthesis method with this exact string; any other method makes a
// grain source.
const juce::String oscillatorMethod ("BasicOscillator");

// a when the condition holds, else b, without a branch (so loops vectorise).
inline double pick (bool condition, double a, double b) noexcept
{
    uint64_t ua, ub;
    std::memcpy (&ua, &a, sizeof (a));
    std::memcpy (&ub, &b, sizeof (b));
    // 0 - 1 wraps to all ones, so a true condition keeps every bit of a and a false one every bit
    // of b.
    const uint64_t mask = (uint64_t) 0 - (uint64_t) condition;
    const uint64_t bits = (ua & mask) | (ub & ~mask);
    double result;
    std::memcpy (&result, &bits, sizeof (result));
    return result;
}

// sin(x) for 0 <= x < 2 pi, well inside one float ulp of std::sin: folded onto
// [0, pi/2] with pi split in two parts (the folds subtract exactly), then an
// odd polynomial of degree 17.
inline double sineOfPhase (double x) noexcept
{
    // Above pi the angle is moved down by pi (sin(x) = -sin(x - pi), negated at the end). Past
    // pi/2 it is reflected as pi - angle, since sin(pi - a) = sin a. Example: x = 4.0 gives y +
    // tail ≈ 0.858, s ≈ 0.757 and a result of -0.757.
    const bool upperHalf = x > piHi;
    const double y = x - pick (upperHalf, piHi, 0.0); // the angle is y + tail
    const double tail = pick (upperHalf, -piLo, 0.0);
    const double r = pick (y > halfPi, (piHi - y) + (piLo - tail), y + tail);
    const double r2 = r * r;
    // Horner evaluation of the Taylor series from its highest term down, in powers of r squared;
    // the last step forms r + r^3 * (...).
    double s = 1.0 / 355687428096000.0;        //  1/17!
    s = s * r2 - 1.0 / 1307674368000.0;        // -1/15!
    s = s * r2 + 1.0 / 6227020800.0;           //  1/13!
    s = s * r2 - 1.0 / 39916800.0;             // -1/11!
    s = s * r2 + 1.0 / 362880.0;               //  1/9!
    s = s * r2 - 1.0 / 5040.0;                 // -1/7!
    s = s * r2 + 1.0 / 120.0;                  //  1/5!
    s = s * r2 - 1.0 / 6.0;                    // -1/3!
    s = (s * r2) * r + r;
    return pick (upperHalf, -s, s);
}

// out[i] = sin (phases[i]) * gains[i], vectorised; built for AVX2 too where
// the processor has it.
#if defined(__GNUC__) && defined(__x86_64__) && ! defined(__SANITIZE_THREAD__) && ! defined(__SANITIZE_ADDRESS__)
__attribute__ ((target_clones ("avx2", "default")))
#endif
void writeSines (float* __restrict out, const double* __restrict phases, const float* __restrict gains, int n) noexcept
{
    // sineOfPhase uses pick rather than branches, so this loop has no branch inside; n of 0 writes
    // nothing.
    for (int i = 0; i < n; ++i)
        out[i] = (float) sineOfPhase (phases[i]) * gains[i];
}

// One step of the phase: fmod (phase + increment, 2 pi), which for an increment
// below 2 pi is a single exact subtraction.
inline double advancePhase (double phase, double increment) noexcept
{
    // Example: phase 6.2 plus 0.2 gives 6.4, which is at least 2 pi, so it becomes about 0.117.
    // fmod is reached only when a single increment pushes the phase past 4 pi.
    phase += increment;
    if (phase >= twoPi)
        phase = phase - twoPi < twoPi ? phase - twoPi : std::fmod (phase, twoPi);
    return phase;
}

// The saw is x / pi: 0 at phase 0, 1 at pi, rising towards 2 just before 2 pi.
inline float sineValue (double x) noexcept   { return (float) sineOfPhase (x); }
inline float sawValue (double x) noexcept    { return juce::jmin ((float) (x / singlePrecisionPi), largestSawValue); }
inline float squareValue (double x) noexcept { return x < piHi ? -1.0f : 1.0f; }
} // namespace

// The length comes from the shared timing record through lengthInSeconds.
GestureAudioSource::GestureAudioSource (GestureTiming::Ptr gestureTiming, const juce::String& synthMethod,
                                        const juce::String& originalFile)
    : timing (std::move (gestureTiming))
{
    isOscillator = synthMethod == oscillatorMethod;
    if (isOscillator)
        loadOscillator (originalFile);
}

// With no timing record, lengthInSeconds returns this stored length.
GestureAudioSource::GestureAudioSource (const juce::String& synthMethod, const juce::String& originalFile, double lengthSeconds)
{
    ownLengthSeconds = lengthSeconds;
    isOscillator = synthMethod == oscillatorMethod;
    if (isOscillator)
        loadOscillator (originalFile);
}

GestureAudioSource::~GestureAudioSource()
{
    // Clears the weak references before the members go, so a gesture holding one sees null rather
    // than a source being destroyed.
    masterReference.clear();
}

float GestureAudioSource::oscillatorValue (int wave, double x)
{
    // The expression and grain waveforms have no fixed shape here and give 0.
    switch (wave)
    {
        case sine:   return sineValue (x);
        case saw:    return sawValue (x);
        case square: return squareValue (x);
        default:     return 0.0f;
    }
}

// Exact, case-sensitive comparisons with backslash separators; any other path means grains,
// including for an oscillator source.
int GestureAudioSource::waveformForFile (const juce::String& originalFile)
{
    if (originalFile == "Basic\\Sine.txt")   return sine;
    if (originalFile == "Basic\\Saw.txt")    return saw;
    if (originalFile == "Basic\\Square.txt") return square;
    if (originalFile == "Basic\\Expr.txt")   return expressionWave;
    return grains;
}

void GestureAudioSource::loadOscillator (const juce::String& originalFile)
{
    waveform = waveformForFile (originalFile);
    expressionIsUsable = false;

    // Only the expression oscillator has a formula to compile.
    if (waveform != expressionWave)
        return;

    // When the file cannot be opened the text keeps its previous value and is compiled anyway; a
    // null result leaves expressionIsUsable false and the source silent.
    if (auto stream = RegularFileInputStream::open (resolveInsideFolder (getSynthesisFolder(), originalFile)))
        expressionText = stream->readEntireStreamAsString().toStdString();

    // Compiled here, so the audio thread never parses.
    expression = WaveformExpression::compile (expressionText);
    expressionIsUsable = expression != nullptr;
}

double GestureAudioSource::lengthInSeconds() const
{
    // A gesture's source follows its cue length as it changes; a source without one uses the
    // length given at construction.
    if (timing != nullptr)
        return timing->cueLength.load();
    return ownLengthSeconds.load();
}

void GestureAudioSource::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // A rate of 0 or less leaves every member as it was.
    if (rate <= 0.0)
        return;

    sampleRate = rate;
    // Example: 440 Hz at 48000 Hz gives 2 pi * 440 / 48000 ≈ 0.0576 radians per sample.
    phaseIncrement = twoPi * frequency / rate;
    preparedBlockSize = samplesPerBlockExpected;

    // At least one element: renderOscillator steps through the block in chunks of this size, and a
    // chunk of 0 would never advance.
    const auto scratchLength = (size_t) juce::jmax (1, samplesPerBlockExpected);
    // Reallocated only when the size changes.
    if (isOscillator && phaseScratch.size() != scratchLength)
    {
        phaseScratch.assign (scratchLength, 0.0);
        gainScratch.assign (scratchLength, 0.0f);
    }

    // Oscillators never touch the grain buffers, which are large.
    if (isOscillator)
        return;

    // A 50 Hz high-pass with Q of 1/sqrt(2), applied to the grain output in renderGrainBlock.
    const auto coefficients = juce::IIRCoefficients::makeHighPass (rate, 50.0, 1.0 / std::sqrt (2.0));
    highPassLeft.setCoefficients (coefficients);
    highPassRight.setCoefficients (coefficients);

    prepareGrains();
}

void GestureAudioSource::prepareGrains()
{
    if (isOscillator || sampleRate <= 0.0)
        return;

    // The sound is only swapped on this thread, so it is read without the lock.
    if (mosaic == nullptr || ! mosaic->isAnalysed())
        return;

    // Example at 48000 Hz with 512-sample blocks: grain 7200, ring 3 * 7200 = 21600, crossfade
    // 2400. renderGrainBlock then accepts blocks of up to 21600 - 7200 - 2400 = 12000 samples and
    // needs the grain to be at least twice the crossfade, which 7200 is.
    const auto grainLength = (int) (0.15 * sampleRate);
    const auto ringLength = 3 * juce::jmax (grainLength, preparedBlockSize);
    const auto crossfade = (int) (0.05 * sampleRate);

    // Only this thread resizes them, so their sizes are read without the lock.
    if (grainBuffer.getNumSamples() == grainLength && ringBuffer.getNumSamples() == ringLength
        && crossfadeWindows.getNumSamples() == crossfade)
        return;

    // Made here and swapped in under the lock: the audio thread never waits on an allocation.
    juce::AudioBuffer<float> grain (2, grainLength), ring (2, ringLength), windows (2, crossfade);
    ring.clear();
    // Channel 0 holds a quarter-period sine fade-in and channel 1 a cosine fade-out; since sin^2 +
    // cos^2 = 1, overlapping grains keep constant power.
    for (int i = 0; i < crossfade; ++i)
    {
        const float a = (float) i * 1.5707964f / (float) crossfade;
        windows.setSample (0, i, std::sin (a));
        windows.setSample (1, i, std::cos (a));
    }

    {
        const AudioThreadLock::Scoped sl (audioThreadLock);
        std::swap (grainBuffer, grain);
        std::swap (ringBuffer, ring);
        std::swap (crossfadeWindows, windows);
        // Both positions restart at 0 because the new ring is empty.
        readPosition = writePosition = 0;
    }
    // The previous buffers are freed here, outside the lock.
}

void GestureAudioSource::setParameters (double pitchMidics, double gain, double normalisedPosition)
{
    // A gain beyond a float would turn the whole ramp, and the track's sum, into inf or NaN.
    const auto floatGain = (float) gain;
    pitch.exchange (pitchMidics);
    // Stored as float first, so a gain that overflows a float is caught as well as an infinite or
    // NaN double.
    targetGain.exchange (std::isfinite (floatGain) ? floatGain : 0.0f);
    position.exchange (normalisedPosition);
}

void GestureAudioSource::reset()
{
    lastGain = 0.0f;
    phase = 0.0;
    // The oscillator restarts at 440 Hz and glides from there to the next block's pitch.
    frequency = startingFrequency;
    if (sampleRate > 0.0)
        phaseIncrement = twoPi * frequency / sampleRate;
    grainPhase = 0.0;
    readPosition = writePosition = 0;
    ringBuffer.clear();
    highPassLeft.reset();
    highPassRight.reset();
}

void GestureAudioSource::setMosaic (AudioMosaic::Ptr newMosaic)
{
    {
        const AudioThreadLock::Scoped sl (audioThreadLock);
        // The old sound ends up in newMosaic and is released when it leaves scope, outside the
        // lock.
        std::swap (mosaic, newMosaic);
    }
    // The previous sound is released here, outside the lock.
    prepareGrains();
}

AudioMosaic::Ptr GestureAudioSource::getMosaic() const
{
    return mosaic;
}

GestureTiming* GestureAudioSource::getTiming() const
{
    return timing.get();
}

void GestureAudioSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    auto& buffer = *info.buffer;
    // Only channels 0 and 1 are written below, so any further channel is cleared here.
    for (int channel = 2; channel < buffer.getNumChannels(); ++channel)
        buffer.clear (channel, info.startSample, info.numSamples);

    const double p = position.load();

    // An oscillator whose file named no waveform goes to renderGrainBlock, which finds empty
    // buffers (prepareGrains skips oscillators) and writes silence.
    if (isOscillator && waveform != grains)
        renderOscillatorBlock (info, p);
    else
        renderGrainBlock (info, p);
}

template <typename WriteChunk>
void GestureAudioSource::renderOscillator (float* left, float* right, int numSamples, float startGain, float endGain, WriteChunk&& writeChunk)
{
    // The gain follows AudioBuffer::applyGainRamp: a float accumulator from the
    // start gain, stepping by (end - start) / n after every sample.
    const float increment = (endGain - startGain) / (float) numSamples;
    // MIDI pitch to hertz: 69 gives 440, 81 gives 880, 60 about 261.6.
    const double target = 440.0 * std::pow (2.0, (pitch.load() - 69.0) / 12.0);
    // A non-finite target (from a NaN pitch) leaves the frequency where it is.
    const bool glides = std::isfinite (target) && target != frequency;
    // A linear glide across the block: from 440 to 880 Hz over 512 samples, the frequency rises
    // about 0.86 Hz per sample.
    const double step = glides ? (target - frequency) / numSamples : 0.0;
    // The chunk is the prepared block size, so a longer block is written in several passes through
    // the scratch vectors.
    const int chunk = (int) phaseScratch.size();

    float gain = startGain;
    double ph = phase;
    double f = frequency;

    // First the phases and gains, a sample after the other; then the waveform
    // over the whole chunk, which the compiler can vectorise.
    for (int done = 0; done < numSamples; done += chunk)
    {
        const int length = juce::jmin (chunk, numSamples - done);
        double* phases = phaseScratch.data();
        float* gains = gainScratch.data();

        if (glides)
        {
            double inc = phaseIncrement;
            for (int i = 0; i < length; ++i)
            {
                phases[i] = ph;
                gains[i] = gain;
                gain += increment;
                f += step;
                // During a glide the increment is recomputed from the moving frequency for each
                // sample.
                inc = twoPi * f / sampleRate;
                ph = advancePhase (ph, inc);
            }
            phaseIncrement = inc;
        }
        else
        {
            const double inc = phaseIncrement;
            for (int i = 0; i < length; ++i)
            {
                phases[i] = ph;
                gains[i] = gain;
                gain += increment;
                ph = advancePhase (ph, inc);
            }
        }

        // Only the left channel is written here, at the chunk's offset in the block.
        writeChunk (left + done, phases, gains, length);
    }

    if (glides)
    {
        // Set exactly to the target so that rounding in the summed steps cannot build up across
        // blocks.
        frequency = target;
        phaseIncrement = twoPi * frequency / sampleRate;
    }
    phase = ph;

    if (right != nullptr)
        juce::FloatVectorOperations::copy (right, left, numSamples);
}

void GestureAudioSource::renderOscillatorBlock (const juce::AudioSourceChannelInfo& info, double p)
{
    auto& buffer = *info.buffer;
    const int n = info.numSamples;
    // Gesture length in samples.
    const double length = lengthInSeconds() * sampleRate;

    if (n <= 0)
        return;

    // A NaN position fails both comparisons and is silent; the scratch vectors stay empty until
    // prepareToPlay with a positive rate.
    if (! (p >= 0.0 && p <= 1.0) || ! (length > 0.0) || ! std::isfinite (length) || phaseScratch.empty()
        || (waveform == expressionWave && ! expressionIsUsable))
    {
        info.clearActiveBufferRegion();
        lastGain = 0.0f;
        return;
    }

    // The block that reaches the gesture's end fades out.
    const float endGain = length * p > length - n ? 0.0f : targetGain.load();
    const float startGain = lastGain;
    lastGain = endGain;

    float* left = buffer.getWritePointer (0, info.startSample);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1, info.startSample) : nullptr;

    // Writes out[i] = wave (phases[i]) * gains[i] for one chunk.
    auto eachSample = [] (auto wave)
    {
        return [wave] (float* out, const double* phases, const float* gains, int count) mutable
        {
            for (int i = 0; i < count; ++i)
                out[i] = wave (phases[i]) * gains[i];
        };
    };

    switch (waveform)
    {
        case sine:
            renderOscillator (left, right, n, startGain, endGain, writeSines);
            break;

        case saw:
            renderOscillator (left, right, n, startGain, endGain, eachSample ([] (double x) { return sawValue (x); }));
            break;

        case square:
            renderOscillator (left, right, n, startGain, endGain, eachSample ([] (double x) { return squareValue (x); }));
            break;

        case expressionWave:
        default:
        {
            // expressionIsUsable was checked above, so an expression is compiled whenever this
            // case runs.
            auto& formula = *expression;
            try
            {
                renderOscillator (left, right, n, startGain, endGain, eachSample ([&formula] (double x)
                {
                    const auto value = (float) formula.evaluate (x);
                    // A non-finite value from the formula becomes 0 rather than reaching the mix.
                    return std::isfinite (value) ? value : 0.0f;
                }));
            }
            catch (...)
            {
                // A throwing formula silences the block, and the next block ramps up from zero
                // gain.
                info.clearActiveBufferRegion();
                lastGain = 0.0f;
            }
            break;
        }
    }
}

void GestureAudioSource::addGrainToRing (int grainLength, int crossfade, int available)
{
    // Overlap-adds one grain: the write position backs up by as many as crossfade samples, though
    // never more than are still unread; the grain's faded start is added onto the previous grain's
    // fade-out, and the rest overwrites the ring. Example: ring 21600, write 1000, available 3000,
    // crossfade 2400 and grain 7200 start at 20200 and end at 5800, a net advance of 4800.
    const int ringLength = ringBuffer.getNumSamples();
    const int back = juce::jmin (available, crossfade);

    // Adding ringLength keeps the left operand of % from going negative.
    writePosition = (writePosition - back + ringLength) % ringLength;

    for (int channel = 0; channel < 2; ++channel)
    {
        const float* grain = grainBuffer.getReadPointer (channel);
        float* ring = ringBuffer.getWritePointer (channel);
        int w = writePosition;

        for (int i = 0; i < crossfade; ++i)
        {
            ring[w] += grain[i];
            if (++w == ringLength)
                w = 0;
        }
        // Past the overlap the samples are copied, replacing what the ring held there.
        for (int i = crossfade; i < grainLength; ++i)
        {
            ring[w] = grain[i];
            if (++w == ringLength)
                w = 0;
        }
    }

    writePosition = (writePosition + grainLength) % ringLength;
}

void GestureAudioSource::renderGrainBlock (const juce::AudioSourceChannelInfo& info, double p)
{
    auto& buffer = *info.buffer;
    const int n = info.numSamples;

    const int ringLength = ringBuffer.getNumSamples();
    const int grainLength = grainBuffer.getNumSamples();
    const int crossfade = crossfadeWindows.getNumSamples();

    if (mosaic == nullptr || ! mosaic->isAnalysed() || ! (p >= 0.0 && p <= 1.0) || ! (lengthInSeconds() > 0.0)
        || crossfade <= 0 || grainLength < 2 * crossfade || n > ringLength - grainLength - crossfade)
    {
        info.clearActiveBufferRegion();
        lastGain = 0.0f;
        return;
    }

    const int outputChannels = juce::jmin (2, buffer.getNumChannels());
    const double currentPitch = pitch.load();
    const int segment = mosaic->getSegmentIndexAt ((float) p);
    const bool tonal = mosaic->getSegmentClass (segment) == AudioMosaic::classTonal;

    // Unread samples between the read and write positions.
    auto available = [&] { return (writePosition - readPosition + ringLength) % ringLength; };

    // Grains are added until more than n + crossfade samples are unread, so the block can be read
    // out while the last crossfade samples wait for the next grain to overlap them.
    for (int a = available(); n >= a - crossfade; a = available())
    {
        int u = tonal ? mosaic->renderPitchedGrain (grainBuffer, (float) p, currentPitch, crossfade, grainPhase)
                      : mosaic->renderGrain (grainBuffer, (float) p, currentPitch, crossfade);
        // The analysed sound's grain length is clamped to [2 * crossfade, grainLength] so both
        // fades fit inside it.
        u = juce::jlimit (2 * crossfade, grainLength, u);

        // The next grain starts where this one's fade-out begins, in the phase it
        // has reached there: grains then add up to one continuous tone at the
        // drawn pitch instead of restarting every hop.
        const double hertz = 440.0 * std::pow (2.0, (currentPitch - 69.0) / 12.0);
        // The phase advances in cycles over the hop: at 441 Hz, a hop of 4800 samples at 48000 Hz
        // adds 44.1 cycles and leaves 0.1. A noise segment or a non-finite pitch starts the next
        // grain at phase 0.
        grainPhase = tonal && std::isfinite (hertz) ? std::fmod (grainPhase + (double) (u - crossfade) * hertz / sampleRate, 1.0) : 0.0;

        for (int channel = 0; channel < outputChannels; ++channel)
        {
            // Fade-in over the first crossfade samples and fade-out over the last crossfade
            // samples of the grain's u samples.
            juce::FloatVectorOperations::multiply (grainBuffer.getWritePointer (channel),
                                                   crossfadeWindows.getReadPointer (0), crossfade);
            juce::FloatVectorOperations::multiply (grainBuffer.getWritePointer (channel, u - crossfade),
                                                   crossfadeWindows.getReadPointer (1), crossfade);
        }

        addGrainToRing (u, crossfade, a);
    }

    for (int channel = 0; channel < outputChannels; ++channel)
    {
        // The read may wrap past the ring's end, in which case it is copied in two parts.
        const int first = juce::jmin (n, ringLength - readPosition);
        buffer.copyFrom (channel, info.startSample, ringBuffer, channel, readPosition, first);
        if (first < n)
            buffer.copyFrom (channel, info.startSample + first, ringBuffer, channel, 0, n - first);
    }
    readPosition = (readPosition + n) % ringLength;

    highPassLeft.processSamples (buffer.getWritePointer (0, info.startSample), n);
    if (outputChannels > 1)
        highPassRight.processSamples (buffer.getWritePointer (1, info.startSample), n);

    // The gain ramps from the last block's gain to the current target.
    const float gain = targetGain.load();
    for (int channel = 0; channel < outputChannels; ++channel)
        buffer.applyGainRamp (channel, info.startSample, n, lastGain, gain);
    lastGain = gain;

    float endGain = gain;
    const auto lastIndex = (double) mosaic->getPitchEnvelope().getLastX();
    // Fades out when the rest of the pitch envelope is shorter than 4 * n. Example: last x of
    // 10000 and n = 512 fade once p exceeds (10000 - 2048) / 10000 = 0.7952.
    if (lastIndex < lastIndex * p + 4.0 * n)
    {
        for (int channel = 0; channel < outputChannels; ++channel)
            buffer.applyGainRamp (channel, info.startSample, n, gain, 0.0f);
        endGain = lastGain = 0.0f;
    }

    // Each block of a noise segment ends at zero gain and the next starts from zero.
    if (! tonal)
    {
        for (int channel = 0; channel < outputChannels; ++channel)
            buffer.applyGainRamp (channel, info.startSample, n, endGain, 0.0f);
        lastGain = 0.0f;
    }
}
