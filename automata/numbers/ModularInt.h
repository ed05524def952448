#pragma once

#include "automata/numbers/BigInt.h"

// An integer with a modulus. With a modulus m other than 0 the value is kept
// reduced, ((v mod m) + m) mod m; with 0 it is a plain integer, never reduced.
// Operations on two values take the non-zero modulus of the two; two different
// non-zero moduli throw std::logic_error and change nothing.
class ModularInt
{
public:
    ModularInt() = default;
    ModularInt (BigInt value, int32_t modulus);

    const BigInt& getValue() const { return value; }
    int32_t getModulus() const { return modulus; }

    static ModularInt add (const ModularInt& a, const ModularInt& b);
    static ModularInt subtract (const ModularInt& a, const ModularInt& b);
    static ModularInt multiply (const ModularInt& a, const ModularInt& b);

    // The value of a reduced integer (0 .. m - 1, or m + 1 .. 0 for a negative
    // modulus); a value of modulus 0 is not reduced and throws std::logic_error.
    int32_t toInt() const;

    friend ModularInt operator+ (const ModularInt& a, const ModularInt& b) { return add (a, b); }
    friend ModularInt operator- (const ModularInt& a, const ModularInt& b) { return subtract (a, b); }
    friend ModularInt operator* (const ModularInt& a, const ModularInt& b) { return multiply (a, b); }

private:
    static int32_t combinedModulus (const ModularInt& a, const ModularInt& b);

    BigInt value;
    int32_t modulus = 0;
};
