#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace mu
{
class Parser;
}

// The language of the expression oscillator: one formula of the phase x
// (0 <= x < 2 pi) in ExprTk's notation and with ExprTk's meaning, compiled
// by muparser. Names are matched whatever their case, as ExprTk does.
//
// Compile on the message thread; evaluate on the audio thread, which then
// neither parses nor allocates. One thread evaluates an expression at a time.
class WaveformExpression
{
public:
    ~WaveformExpression();

    // The compiled text, or null when it is not one expression of x in this
    // language (error, when given, then says why).
    static std::unique_ptr<WaveformExpression> compile (const juce::String& text, juce::String* error = nullptr);

    // The value at phase x; NaN, inf and other values are returned as computed.
    double evaluate (double x) noexcept;

private:
    WaveformExpression();

    double phase = 0.0; // the parser reads x here
    std::unique_ptr<mu::Parser> parser;

    JUCE_DECLARE_NON_COPYABLE (WaveformExpression)
    JUCE_DECLARE_NON_MOVEABLE (WaveformExpression)
};
