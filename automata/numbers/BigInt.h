#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// An exact signed integer of any size: base 10^9 limbs, least significant
// first, each 0 .. 999 999 999, and a sign of +1 or -1. Zero has no limbs and
// the sign +1; every operation that can shorten a number trims it back to that
// form. Products are formed in base 10^6 with Karatsuba's method above 32 limbs,
// piece by piece for operands of any length.
class BigInt
{
public:
    static constexpr int32_t base = 1000000000;

    BigInt() = default;
    BigInt (int64_t value);

    const std::vector<int32_t>& getLimbs() const { return limbs; }
    int getSign() const { return sign; }
    bool isZero() const { return limbs.empty(); }

    static BigInt add (const BigInt& a, const BigInt& b);
    static BigInt subtract (const BigInt& a, const BigInt& b);
    static bool lessThan (const BigInt& a, const BigInt& b);
    static BigInt multiply (const BigInt& a, const BigInt& b);

    // Product with a small factor, in place and as a copy.
    void multiplyBy (int32_t factor);
    static BigInt multiplyBy (BigInt a, int32_t factor);
    // Quotient by a small divisor, truncated toward zero; the remainder is dropped.
    // A divisor of zero, here and below, throws std::domain_error.
    void divideBy (int32_t divisor);

    // Truncated division: (quotient, remainder), the remainder
    // carrying the dividend's sign, so divMod (-7, 2) is (-3, -1).
    static std::pair<BigInt, BigInt> divMod (const BigInt& a, const BigInt& b);
    static BigInt remainder (const BigInt& a, const BigInt& b);
    // ((a remainder m) + m) remainder m: 0 .. m - 1 for m > 0.
    static BigInt positiveModulo (const BigInt& a, const BigInt& m);

    // C(n, k), 0 for k < 0, k > n and every negative n.
    static BigInt binomial (int32_t n, int32_t k);

    // The steps of the product: limbs of oldDigits decimal digits regrouped into
    // limbs of newDigits, and the product of two equally long power-of-two
    // arrays of base 10^6 limbs (2n entries, not carried).
    static std::vector<int32_t> convertBase (const std::vector<int32_t>& limbs, int oldDigits, int newDigits);
    static std::vector<int64_t> karatsubaMultiply (const std::vector<int64_t>& a, const std::vector<int64_t>& b);

    // The longest operand, in base 10^6 limbs, whose product the 64-bit
    // accumulators of the Karatsuba steps hold exactly (about 49 000 digits).
    // multiply cuts longer operands into pieces of at most pieceLimbs base 10^9
    // limbs and adds up the pieces' products.
    static constexpr size_t maximumProductLimbs = 8192;
    static constexpr size_t pieceLimbs = 4096;
    static_assert (pieceLimbs * 9 <= maximumProductLimbs * 6, "a piece must fit the Karatsuba step");

    friend BigInt operator+ (const BigInt& a, const BigInt& b) { return add (a, b); }
    friend BigInt operator- (const BigInt& a, const BigInt& b) { return subtract (a, b); }
    friend BigInt operator* (const BigInt& a, const BigInt& b) { return multiply (a, b); }
    friend bool operator< (const BigInt& a, const BigInt& b) { return lessThan (a, b); }
    friend bool operator== (const BigInt& a, const BigInt& b) { return a.sign == b.sign && a.limbs == b.limbs; }
    friend bool operator!= (const BigInt& a, const BigInt& b) { return ! (a == b); }

private:
    BigInt negated() const;
    BigInt magnitude() const;
    void trim();
    void shiftLimbsUp();
    // The magnitude of limbs [first, first + count), trimmed.
    BigInt piece (size_t first, size_t count) const;
    static BigInt multiplyInPieces (const BigInt& a, const BigInt& b);

    std::vector<int32_t> limbs;
    int sign = 1;
};
