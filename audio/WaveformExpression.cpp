/*
 * Turns a text formula in x into a muparser parser whose language is rebuilt from scratch: only
 * the operators, functions and the constants pi, epsilon and inf defined here are accepted.
 * compile builds the object first, binds the parser's variable x to that object's phase,
 * lowercases the text and evaluates once so every syntax error surfaces there. evaluate writes the
 * phase, then evaluates the already parsed expression. Any failure gives null from compile (with
 * the message, if asked) and NaN from evaluate.
 */
#include "audio/WaveformExpression.h"

#include <muParser.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// ExprTk counts every value other than 0 as true (NaN too), and gives 1 or 0.
inline bool isTrue (double v) noexcept  { return v != 0.0; }
// Comparisons and logic yield plain numbers, so they mix with arithmetic: (x < 0.5) * 2 is 2 for x
// = 0.3 and 0 for x = 0.7.
inline double truth (bool b) noexcept   { return b ? 1.0 : 0.0; }

// Both branches arrive already computed, since the function receives values; a NaN condition
// counts as true because NaN != 0.
double ifThenElse (double c, double a, double b) { return isTrue (c) ? a : b; }
// The argument order is lo, x, hi; when lo > hi the x < lo test wins, so clamp(5, 3, 1) is 5.
double clampBetween (double lo, double x, double hi) { return x < lo ? lo : (x > hi ? hi : x); }
// Keeps the sign of x: frac(-2.75) is -0.75, not 0.25.
double fractionalPart (double x) { return x - std::trunc (x); }
double signOf (double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }
// std::round sends halves away from zero: round(2.5) is 3 and round(-2.5) is -3.
double roundHalfAway (double x) { return std::round (x); }
// Below epsilon sin(x)/x would divide by zero at 0, so the limit 1 is returned instead.
double sinc (double x) { return std::abs (x) >= std::numeric_limits<double>::epsilon() ? std::sin (x) / x : 1.0; }
double cotangent (double x) { return 1.0 / std::tan (x); }
double secant (double x) { return 1.0 / std::cos (x); }
double cosecant (double x) { return 1.0 / std::sin (x); }
double logicalNot (double x) { return truth (! isTrue (x)); }

// Reads values[0] without checking count, so it relies on getting at least one argument; the same
// holds for total and largest.
double smallest (const double* values, int count)
{
    double result = values[0];
    for (int i = 1; i < count; ++i)
        if (values[i] < result)
            result = values[i];
    return result;
}

double total (const double* values, int count)
{
    double result = values[0];
    for (int i = 1; i < count; ++i)
        result += values[i];
    return result;
}

// avg(1, 2, 6) is 9 / 3 = 3.
double average (const double* values, int count)
{
    return total (values, count) / count;
}

double largest (const double* values, int count)
{
    double result = values[0];
    for (int i = 1; i < count; ++i)
        if (values[i] > result)
            result = values[i];
    return result;
}

double add (double a, double b)            { return a + b; }
double subtract (double a, double b)       { return a - b; }
double multiply (double a, double b)       { return a * b; }
double divide (double a, double b)         { return a / b; }
// std::fmod takes the sign of a: -7 % 3 is -1, 7 % -3 is 1.
double modulus (double a, double b)        { return std::fmod (a, b); }
double power (double a, double b)          { return std::pow (a, b); }
double less (double a, double b)           { return truth (a < b); }
double lessOrEqual (double a, double b)    { return truth (a <= b); }
double greater (double a, double b)        { return truth (a > b); }
double greaterOrEqual (double a, double b) { return truth (a >= b); }
double equal (double a, double b)          { return truth (a == b); }
double notEqual (double a, double b)       { return truth (a != b); }
// No short-circuit: both operands are already evaluated when this runs.
double logicalAnd (double a, double b)     { return truth (isTrue (a) && isTrue (b)); }
double logicalOr (double a, double b)      { return truth (isTrue (a) || isTrue (b)); }

double sine (double x)       { return std::sin (x); }
double cosine (double x)     { return std::cos (x); }
double tangent (double x)    { return std::tan (x); }
double arcSine (double x)    { return std::asin (x); }
double arcCosine (double x)  { return std::acos (x); }
double arcTangent (double x) { return std::atan (x); }
double arcTangent2 (double y, double x) { return std::atan2 (y, x); }
double hypSine (double x)    { return std::sinh (x); }
double hypCosine (double x)  { return std::cosh (x); }
double hypTangent (double x) { return std::tanh (x); }
double areaSine (double x)   { return std::asinh (x); }
double areaCosine (double x) { return std::acosh (x); }
double areaTangent (double x) { return std::atanh (x); }
double absolute (double x)   { return std::abs (x); }
double exponential (double x) { return std::exp (x); }
double naturalLog (double x) { return std::log (x); }
double log2Of (double x)     { return std::log2 (x); }
double log10Of (double x)    { return std::log10 (x); }
double squareRoot (double x) { return std::sqrt (x); }
double floorOf (double x)    { return std::floor (x); }
double ceilOf (double x)     { return std::ceil (x); }
double truncOf (double x)    { return std::trunc (x); }

// muparser's own operators (assignment "=", "&&", "||"), functions (rint,
// sign, ln) and constants (_pi, _e) are left out: each name accepted here
// means what it means in ExprTk.
void defineLanguage (mu::Parser& p, double* x)
{
    // Clearing muparser's functions, constants and operators and turning off its built-in
    // operators leaves only the names defined below, so its defaults cannot shadow or add
    // meanings.
    p.ClearFun();
    p.ClearConst();
    p.ClearOprt();
    p.EnableBuiltInOprt (false);

    // Bound by address: the parser reads whatever is stored in the expression's phase at each
    // evaluation.
    p.DefineVar ("x", x);
    p.DefineConst ("pi", juce::MathConstants<double>::pi);
    p.DefineConst ("epsilon", 1e-10);
    p.DefineConst ("inf", std::numeric_limits<double>::infinity());

    // Precedence from loosest to tightest, as in ExprTk: or, and, comparisons,
    // + -, * / %, ^ (which groups to the right).
    p.DefineOprt ("or", logicalOr, mu::prLOR, mu::oaLEFT, true);
    p.DefineOprt ("|", logicalOr, mu::prLOR, mu::oaLEFT, true);
    p.DefineOprt ("and", logicalAnd, mu::prLAND, mu::oaLEFT, true);
    p.DefineOprt ("&", logicalAnd, mu::prLAND, mu::oaLEFT, true);
    p.DefineOprt ("<", less, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt ("<=", lessOrEqual, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt (">", greater, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt (">=", greaterOrEqual, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt ("==", equal, mu::prCMP, mu::oaLEFT, true);
    // "=" compares rather than assigns, so "x = 0" gives 1 exactly where x is 0.
    p.DefineOprt ("=", equal, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt ("!=", notEqual, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt ("<>", notEqual, mu::prCMP, mu::oaLEFT, true);
    p.DefineOprt ("+", add, mu::prADD_SUB, mu::oaLEFT, true);
    p.DefineOprt ("-", subtract, mu::prADD_SUB, mu::oaLEFT, true);
    p.DefineOprt ("*", multiply, mu::prMUL_DIV, mu::oaLEFT, true);
    p.DefineOprt ("/", divide, mu::prMUL_DIV, mu::oaLEFT, true);
    p.DefineOprt ("%", modulus, mu::prMUL_DIV, mu::oaLEFT, true);
    // Right grouping makes 2^3^2 equal to 2^(3^2) = 512, not 64.
    p.DefineOprt ("^", power, mu::prPOW, mu::oaRIGHT, true);

    p.DefineFun ("if", ifThenElse);
    p.DefineFun ("not", logicalNot);
    p.DefineFun ("min", smallest);
    p.DefineFun ("max", largest);
    p.DefineFun ("sum", total);
    p.DefineFun ("avg", average);
    p.DefineFun ("clamp", clampBetween);
    p.DefineFun ("abs", absolute);
    p.DefineFun ("sgn", signOf);
    p.DefineFun ("floor", floorOf);
    p.DefineFun ("ceil", ceilOf);
    p.DefineFun ("trunc", truncOf);
    p.DefineFun ("round", roundHalfAway);
    p.DefineFun ("frac", fractionalPart);
    p.DefineFun ("exp", exponential);
    // log is the natural logarithm: log(exp(1)) is 1; base 10 is log10.
    p.DefineFun ("log", naturalLog);
    p.DefineFun ("log2", log2Of);
    p.DefineFun ("log10", log10Of);
    p.DefineFun ("pow", power);
    p.DefineFun ("sqrt", squareRoot);
    p.DefineFun ("sin", sine);
    p.DefineFun ("cos", cosine);
    p.DefineFun ("tan", tangent);
    p.DefineFun ("cot", cotangent);
    p.DefineFun ("sec", secant);
    p.DefineFun ("csc", cosecant);
    p.DefineFun ("asin", arcSine);
    p.DefineFun ("acos", arcCosine);
    p.DefineFun ("atan", arcTangent);
    p.DefineFun ("atan2", arcTangent2);
    p.DefineFun ("sinc", sinc);
    p.DefineFun ("sinh", hypSine);
    p.DefineFun ("cosh", hypCosine);
    p.DefineFun ("tanh", hypTangent);
    p.DefineFun ("asinh", areaSine);
    p.DefineFun ("acosh", areaCosine);
    p.DefineFun ("atanh", areaTangent);
}
} // namespace

WaveformExpression::WaveformExpression() = default;

WaveformExpression::~WaveformExpression() = default;

std::unique_ptr<WaveformExpression> WaveformExpression::compile (const juce::String& text, juce::String* error)
{
    // Made before the parser so the address of its phase exists to bind to; the heap object keeps
    // that address fixed for the parser's life.
    std::unique_ptr<WaveformExpression> expression (new WaveformExpression());
    try
    {
        auto p = std::make_unique<mu::Parser>();
        defineLanguage (*p, &expression->phase);
        // Lowercasing makes names case-insensitive: "SIN(X) + PI" parses as sin(x) + pi.
        p->SetExpr (text.toLowerCase().toStdString());

        // muparser parses on the first evaluation: this one finds every error
        // before the audio thread sees the expression.
        p->Eval();
        // A top-level comma list such as "x, 2" parses but yields two results, so it is rejected
        // here.
        if (p->GetNumResults() != 1)
        {
            if (error != nullptr)
                *error = "One expression only, without commas outside a function's arguments";
            // Returning null drops both the half-built expression and its parser.
            return nullptr;
        }
        expression->parser = std::move (p);
        return expression;
    }
    catch (const mu::Parser::exception_type& e)
    {
        // With a null error pointer the failure is reported only by the null result.
        if (error != nullptr)
            *error = juce::String (e.GetMsg());
    }
    catch (const std::exception& e)
    {
        if (error != nullptr)
            *error = e.what();
    }
    return nullptr;
}

double WaveformExpression::evaluate (double x) noexcept
{
    // The phase must be written before Eval, because the parser reads x through its address.
    phase = x;
    try
    {
        return parser->Eval();
    }
    catch (...)
    {
        // Any runtime exception becomes NaN, so the noexcept promise holds on the audio thread.
        return std::numeric_limits<double>::quiet_NaN();
    }
}
