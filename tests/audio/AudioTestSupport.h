#pragma once

#include "common/TestContext.h"
#include "audio/GestureAudioSource.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace audiotest
{
constexpr double rate = 48000.0;
constexpr int blockSize = 512;
const juce::String oscillator { "BasicOscillator" };

// Distance in units in the last place between two floats of the same sign.
inline int64_t ulpDistance (float a, float b)
{
    if (a == b)
        return 0;
    int32_t ia, ib;
    std::memcpy (&ia, &a, 4);
    std::memcpy (&ib, &b, 4);
    if ((ia < 0) != (ib < 0))
        return std::abs ((int64_t) ia & 0x7fffffff) + std::abs ((int64_t) ib & 0x7fffffff);
    return std::abs ((int64_t) ia - (int64_t) ib);
}

// A test context whose application folder holds a synthesis library of its
// own, so a test can choose the expression oscillator's text.
struct SynthesisFolder
{
    explicit SynthesisFolder (TestContext& ctx, const juce::String& expression = "sin(x)")
    {
        folder.getFile().createDirectory();
        auto basic = folder.getFile().getChildFile ("Synthesis").getChildFile ("Basic");
        basic.createDirectory();
        for (auto* name : { "Sine", "Saw", "Square" })
            basic.getChildFile (juce::String (name) + ".txt").replaceWithText (name);
        basic.getChildFile ("Other.txt").replaceWithText ("x");
        setExpression (expression);
        ctx.context.applicationFolder = folder.getFile();
    }

    ~SynthesisFolder() { folder.getFile().deleteRecursively(); }

    void setExpression (const juce::String& text)
    {
        folder.getFile().getChildFile ("Synthesis/Basic/Expr.txt").replaceWithText (text);
    }

    juce::TemporaryFile folder;
};

// A prepared source without a gesture.
inline std::unique_ptr<GestureAudioSource> makeSource (const juce::String& file, double lengthSeconds = 10.0,
                                                      const juce::String& method = oscillator)
{
    auto source = std::make_unique<GestureAudioSource> (method, file, lengthSeconds);
    source->prepareToPlay (blockSize, rate);
    return source;
}

// Renders one block of n samples into a fresh stereo buffer.
inline juce::AudioBuffer<float> renderBlock (GestureAudioSource& source, int n = blockSize, int channels = 2)
{
    juce::AudioBuffer<float> buffer (channels, n);
    for (int c = 0; c < channels; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 7.0f, n); // must be overwritten
    source.getNextAudioBlock (juce::AudioSourceChannelInfo (&buffer, 0, n));
    return buffer;
}

inline bool isSilent (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (buffer.getSample (c, i) != 0.0f)
                return false;
    return true;
}
} // namespace audiotest
