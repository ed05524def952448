#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include "audio/AudioThreadLock.h"
#include "audio/analysis/AudioMosaic.h"
#include "base/GestureTiming.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class WaveformExpression;

// Renders the sound of one gesture, a block at a time, on the audio thread:
// an oscillator (sine, saw, square or an expression of the phase "x") for a
// "BasicOscillator" gesture, grains of its analysed sound for any other.
//
// It follows three inputs its driver stores before each block: the pitch
// (fractional MIDI), a gain and the position inside the gesture (0..1; outside,
// a gesture of length <= 0 or a non-finite position is silence). The player
// owns the sources and works the inputs out from the gesture's timing record,
// which the source shares with its gesture; the gesture reaches its own source
// through a weak reference.
//
// Threads: getNextAudioBlock runs on the audio thread under the player's
// callback lock, which the player hands the source (setCallbackLock); the source
// takes no lock of its own. The sound and the grain buffers are made on the
// message thread and swapped in under that lock; the old ones are let go after
// it. prepareToPlay and reset run while no block reaches the source (before it
// joins a track, or while the player keeps blocks out of the mix). A source no
// player plays (a preview) is guarded by whatever plays it.
class GestureAudioSource : public juce::AudioSource
{
public:
    enum Waveform { grains = 0, sine = 1, saw = 2, square = 3, expressionWave = 4 };

    // Message thread. The source of a gesture with that timing record, synthesis
    // method and oscillator file; an expression is compiled here, never on the
    // audio thread.
    GestureAudioSource (GestureTiming::Ptr timing, const juce::String& synthMethod, const juce::String& originalFile);

    // A source without a gesture, for a sound of the given method and file
    // (a path inside the synthesis folder such as "Basic\Sine.txt") lasting
    // lengthSeconds.
    GestureAudioSource (const juce::String& synthMethod, const juce::String& originalFile, double lengthSeconds);

    ~GestureAudioSource() override;

    void setCallbackLock (const juce::CriticalSection* callbackLock) { audioThreadLock.set (callbackLock); }
    // Whether the last prepareToPlay was for that block size and rate.
    bool isPreparedAs (int samplesPerBlockExpected, double rate) const
    {
        return sampleRate == rate && preparedBlockSize == samplesPerBlockExpected;
    }

    // Message thread. Later blocks are never longer than samplesPerBlockExpected.
    // A sound-file source makes its grain buffers only once its sound is analysed.
    void prepareToPlay (int samplesPerBlockExpected, double rate) override;
    // Message thread: makes the grain buffers for the prepared rate once the sound
    // is analysed (until then the source is silent and costs no buffers). Called
    // when the source is prepared, gets a sound, and when its sound's analysis ends.
    void prepareGrains();
    void releaseResources() override {}
    // Forgets the last block, so the next one starts as a new source's first:
    // from silence, phase 0 and the starting frequency (a stop, or the start of
    // a render). Not concurrent with getNextAudioBlock.
    void reset();
    // Audio thread; a buffer of one or two channels (further channels are cleared).
    void getNextAudioBlock (const juce::AudioSourceChannelInfo& info) override;

    // Stores the three inputs; any thread.
    void setParameters (double pitchMidics, double gain, double normalisedPosition);

    // Message thread. Keeps the analysed sound whose grains are played (null for none).
    void setMosaic (AudioMosaic::Ptr newMosaic);
    AudioMosaic::Ptr getMosaic() const;

    // The timing of the gesture this source renders; null for a source without one.
    GestureTiming* getTiming() const;

    int getWaveform() const { return waveform; }
    bool hasUsableExpression() const { return expressionIsUsable; }
    double getFrequency() const { return frequency; }
    double getSampleRate() const { return sampleRate; }
    double getPitch() const { return pitch.load(); }
    float getTargetGain() const { return targetGain.load(); }
    double getPosition() const { return position.load(); }

    // The oscillator chosen by a file's path inside the synthesis folder.
    static int waveformForFile (const juce::String& originalFile);
    // The value of the sine, saw or square at a phase 0 <= phase < 2 pi: the saw
    // rises from 0 towards 2, the square is -1 below pi and +1 from there. 0 for
    // the other waveforms.
    static float oscillatorValue (int waveform, double phase);

    // The ring, grain and crossfade lengths at the prepared rate and block size
    // (0 until the sound is analysed).
    int getRingLength() const { return ringBuffer.getNumSamples(); }
    int getGrainLength() const { return grainBuffer.getNumSamples(); }
    int getCrossfadeLength() const { return crossfadeWindows.getNumSamples(); }

private:
    void loadOscillator (const juce::String& originalFile);
    double lengthInSeconds() const;

    // Steps phase, frequency and gain over the block, writing each chunk of
    // samples through writeChunk (out, phases, gains, n); channel 1 copies channel 0.
    template <typename WriteChunk>
    void renderOscillator (float* left, float* right, int numSamples, float startGain, float endGain, WriteChunk&& writeChunk);
    void renderOscillatorBlock (const juce::AudioSourceChannelInfo& info, double p);
    void renderGrainBlock (const juce::AudioSourceChannelInfo& info, double p);
    void addGrainToRing (int grainLength, int crossfade, int available);

    AudioThreadLock audioThreadLock;
    juce::IIRFilter highPassLeft, highPassRight;
    const GestureTiming::Ptr timing;
    AudioMosaic::Ptr mosaic;
    juce::AudioBuffer<float> ringBuffer { 2, 0 };
    juce::AudioBuffer<float> grainBuffer { 2, 0 };
    juce::AudioBuffer<float> crossfadeWindows { 2, 0 };
    std::atomic<double> pitch { 60.0 };
    std::atomic<double> position { -1.0 };
    static constexpr double startingFrequency = 440.0;
    double frequency = startingFrequency;
    double sampleRate = 0.0;
    int preparedBlockSize = 0;
    double phase = 0.0;
    double phaseIncrement = 0.0;
    std::atomic<float> targetGain { 1.0f };
    float lastGain = 0.0f;
    int readPosition = 0, writePosition = 0;
    double grainPhase = 0.0; // of the drawn pitch, where the next grain starts
    std::string expressionText;
    int waveform = grains;
    std::unique_ptr<WaveformExpression> expression;
    bool expressionIsUsable = false;

    std::vector<double> phaseScratch; // one block's phases and gains, sized at prepare
    std::vector<float> gainScratch;
    bool isOscillator = false;
    std::atomic<double> ownLengthSeconds { 0.0 };

    JUCE_DECLARE_WEAK_REFERENCEABLE (GestureAudioSource)
    JUCE_DECLARE_NON_COPYABLE (GestureAudioSource)
};
