/*
 * Checks that WaveformExpression::compile turns text into an evaluable function of x, or refuses
 * it. A compiled expression is evaluated with evaluate (phase). compile returns null on refusal
 * and, when given a juce::String pointer, fills it with a message. One test checks a table of
 * results at three phases, one checks that infinity and NaN pass through unchanged, and one checks
 * that text outside the language yields null plus a non-empty error.
 */
#include "audio/WaveformExpression.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace
{
// The phases every expression is evaluated at.
constexpr std::array<double, 3> phases { 0.5, 2.0, 4.0 };

// Expected results for one expression: values[i] is the result at phases[i].
struct Case
{
    const char* text;
    std::array<double, 3> values; // at each phase
};

TEST (WaveformExpression, ValuesAtThreePhases)
{
    // Nonzero counts as true, so "if(x-2, 5, 6)" gives 6 only at x = 2. "2^3^x" at x = 2 is 2^9 =
    // 512, so ^ groups from the right. "round(x-2.5)" at x = 2 is round(-0.5) = -1. "1 or 0 and 0"
    // is 1 because "and" is applied first.
    const Case cases[] = {
        // % is fmod: the sign follows the left operand.
        { "x%pi", { 0.5, 2.0, 0.8584073464102069 } },
        { "-x % 3", { -0.5, -2.0, -1.0 } },
        { "7 % x", { 0.0, 1.0, 3.0 } },
        { "1 + x % 3 * 2", { 2.0, 5.0, 3.0 } },

        { "if(x<pi,1,-1)", { 1.0, 1.0, -1.0 } },
        { "x < pi ? 1 : -1", { 1.0, 1.0, -1.0 } },
        { "if(x-2, 5, 6)", { 5.0, 6.0, 5.0 } },

        { "floor(x-2.5)", { -2.0, -1.0, 1.0 } },
        { "ceil(x-2.5)", { -2.0, 0.0, 2.0 } },
        { "trunc(x-2.75)", { -2.0, 0.0, 1.0 } },
        { "frac(x-2.75)", { -0.25, -0.75, 0.25 } },
        // Halves round away from zero.
        { "round(x-2.5)", { -2.0, -1.0, 2.0 } },
        { "round(x/4)", { 0.0, 1.0, 1.0 } },
        { "sgn(x-2)", { -1.0, 0.0, 1.0 } },
        { "clamp(-1, x-2, 1)", { -1.0, 0.0, 1.0 } },
        { "clamp(0.25, x/4, 0.75)", { 0.25, 0.5, 0.75 } },
        { "min(x, 3, 1)", { 0.5, 1.0, 1.0 } },
        { "max(x, 1)", { 1.0, 2.0, 4.0 } },
        { "sum(x, 1, 2)", { 3.5, 5.0, 7.0 } },
        { "avg(x, 1)", { 0.75, 1.5, 2.5 } },
        { "abs(x-2)", { 1.5, 0.0, 2.0 } },

        { "exp(x-2)", { 0.22313016014842982, 1.0, 7.38905609893065 } },
        { "log(x)", { -0.6931471805599453, 0.6931471805599453, 1.3862943611198906 } },
        { "log2(x) + log10(x*25)", { -1.0 + 1.0969100130080565, 1.0 + 1.6989700043360187, 2.0 + 2.0 } },
        { "pow(x, 2)", { 0.25, 4.0, 16.0 } },
        { "2^3^x", { 3.3219970854839125, 512.0, 2.4178516392292583e+24 } },
        { "sqrt(x)", { 0.7071067811865476, 1.4142135623730951, 2.0 } },
        { "2 - x - 1", { 0.5, -1.0, -3.0 } },

        { "sin(x)", { 0.479425538604203, 0.9092974268256817, -0.7568024953079282 } },
        { "cos(x)", { 0.8775825618903728, -0.4161468365471424, -0.6536436208636119 } },
        { "tan(x)", { 0.5463024898437905, -2.185039863261519, 1.1578212823495775 } },
        { "cot(x)", { 1.830487721712452, -0.45765755436028577, 0.8636911544506167 } },
        { "sec(x)", { 1.139493927324549, -2.402997961722381, -1.5298856564663974 } },
        { "csc(x)", { 2.085829642933488, 1.0997501702946164, -1.3213487088109024 } },
        { "asin(x/4)", { 0.1253278311680654, 0.5235987755982989, 1.5707963267948966 } },
        { "acos(x/4)", { 1.4454684956268313, 1.0471975511965979, 0.0 } },
        { "atan(x)", { 0.4636476090008061, 1.1071487177940904, 1.3258176636680326 } },
        { "atan2(x, -2)", { 2.896613990462929, 2.356194490192345, 2.0344439357957027 } },
        { "sinc(x-2)", { 0.6649966577360363, 1.0, 0.45464871341284085 } },
        { "sinh(x)", { 0.5210953054937474, 3.626860407847019, 27.28991719712775 } },
        { "cosh(x)", { 1.1276259652063807, 3.7621956910836314, 27.308232836016487 } },
        { "tanh(x)", { 0.46211715726000974, 0.9640275800758169, 0.999329299739067 } },
        { "asinh(x)", { 0.48121182505960347, 1.4436354751788103, 2.0947125472611012 } },
        { "acosh(x+1)", { 0.9624236501192069, 1.762747174039086, 2.2924316695611777 } },
        { "atanh(x/5)", { 0.10033534773107558, 0.42364893019360184, 1.0986122886681098 } },

        // Logic gives 1 or 0; "and" binds tighter than "or", both looser than comparisons.
        { "(x<pi) and (x>1)", { 0.0, 1.0, 0.0 } },
        { "x>1 & x<3", { 0.0, 1.0, 0.0 } },
        { "x<1 or x>3", { 1.0, 0.0, 1.0 } },
        { "x<1 | x>3", { 1.0, 0.0, 1.0 } },
        { "1 or 0 and 0", { 1.0, 1.0, 1.0 } },
        { "x > 1 and 2", { 0.0, 1.0, 1.0 } },
        { "not(x>1)", { 1.0, 0.0, 0.0 } },
        { "not(x-2)", { 0.0, 1.0, 0.0 } },
        { "x == 2", { 0.0, 1.0, 0.0 } },
        { "x = 2", { 0.0, 1.0, 0.0 } },
        { "x != 2", { 1.0, 0.0, 1.0 } },
        { "x <> 2", { 1.0, 0.0, 1.0 } },
        { "x <= 2", { 1.0, 1.0, 0.0 } },
        { "x >= 2", { 0.0, 1.0, 1.0 } },
        { "x < 3 == 1", { 1.0, 1.0, 0.0 } },

        // Names in any case; line ends and tabs are blanks.
        { "SIN(X) + Pi", { 3.621018192193996, 4.050890080415475, 2.3847901582818647 } },
        { "\tx * epsilon\r\n", { 0.5e-10, 2e-10, 4e-10 } },
    };

    // Each case is compiled once and then evaluated at all three phases.
    for (const auto& c : cases)
    {
        juce::String error;
        auto expression = WaveformExpression::compile (c.text, &error);
        // ASSERT_NE ends the whole test at the first refused case, so later rows go unchecked
        // until it compiles. The message shows the text and the compiler's error.
        ASSERT_NE (expression, nullptr) << c.text << ": " << error;
        for (size_t i = 0; i < phases.size(); ++i)
        {
            const double expected = c.values[i];
            // The tolerance is relative above magnitude 1 and absolute below it. For 2.4178e24 it
            // allows about 2.4e10. For 0.25 it allows 1e-14.
            EXPECT_NEAR (expression->evaluate (phases[i]), expected, 1e-14 * std::max (1.0, std::abs (expected)))
                << c.text << " at x = " << phases[i];
        }
    }
}

TEST (WaveformExpression, NonFiniteValuesAreReturnedAsComputed)
{
    // Called without an error pointer, so the message argument is optional.
    auto expression = WaveformExpression::compile ("if(x < pi, inf, sqrt(-1))");
    ASSERT_NE (expression, nullptr);
    // At x = 1 the condition x < pi holds, so the inf branch is taken and compared exactly.
    EXPECT_EQ (expression->evaluate (1.0), std::numeric_limits<double>::infinity());
    // At x = 4 the sqrt(-1) branch yields NaN, which must reach the caller unchanged.
    EXPECT_TRUE (std::isnan (expression->evaluate (4.0)));

    // NaN counts as true, as any value other than 0.
    auto nanIsTrue = WaveformExpression::compile ("if(sqrt(-1), 1, 2) + not(sqrt(-1))");
    ASSERT_NE (nanIsTrue, nullptr);
    // if(NaN, 1, 2) gives 1 and not(NaN) gives 0, so the sum is 1.
    EXPECT_EQ (nanIsTrue->evaluate (0.0), 1.0);
}

// Covers empty or blank text, unbalanced brackets, unknown names, implicit products such as "2x",
// lists and separators, wrong argument counts, and muparser spellings like "&&", "rint", "_pi" and
// ":=".
TEST (WaveformExpression, RefusesWhatIsNotOneExpressionOfXInTheLanguage)
{
    // muparser's own operators, functions and constants are not part of the language.
    for (auto* text : { "", "  \n", "sin(x", "y + 1", "x +* 2", "2x", "1, 2", "x; 1", "if(x, 1)", "clamp(x, 1)",
                        "sin()", "x && 1", "x || 1", "rint(x)", "sign(x)", "ln(x)", "_pi", "_e",
                        "x := 1" })
    {
        juce::String error;
        // Refusal must give both a null result and a non-empty message, so the caller can always
        // report why.
        EXPECT_EQ (WaveformExpression::compile (text, &error), nullptr) << text;
        EXPECT_TRUE (error.isNotEmpty()) << text;
    }
}
} // namespace
