/*
 * Holds an integer with an optional modulus: the constructor reduces the value whenever the
 * modulus is non-zero, so add, subtract and multiply only pick the shared modulus and build their
 * result through it, which reduces it.
 */
#include "automata/numbers/ModularInt.h"

#include <stdexcept>

ModularInt::ModularInt (BigInt v, int32_t m)
    : value (std::move (v)), modulus (m)
{
    if (modulus != 0)
        value = BigInt::positiveModulo (value, BigInt (modulus));
}

int32_t ModularInt::combinedModulus (const ModularInt& a, const ModularInt& b)
{
    if (a.modulus != 0 && b.modulus != 0 && a.modulus != b.modulus)
        throw std::logic_error ("Op\xc3\xa9ration impossible entre entiers de modulo diff\xc3\xa9rents");
    // A modulus of 0 defers to the other operand's, so a plain integer combines with a reduced
    // one.
    return a.modulus != 0 ? a.modulus : b.modulus;
}

ModularInt ModularInt::add (const ModularInt& a, const ModularInt& b)
{
    const auto m = combinedModulus (a, b);
    return { BigInt::add (a.value, b.value), m };
}

ModularInt ModularInt::subtract (const ModularInt& a, const ModularInt& b)
{
    const auto m = combinedModulus (a, b);
    return { BigInt::subtract (a.value, b.value), m };
}

ModularInt ModularInt::multiply (const ModularInt& a, const ModularInt& b)
{
    const auto m = combinedModulus (a, b);
    return { BigInt::multiply (a.value, b.value), m };
}

int32_t ModularInt::toInt() const
{
    if (modulus == 0)
        throw std::logic_error ("Only an integer reduced by a modulus converts to int");

    // |value| < |modulus| <= 2^31: at most two limbs.
    const auto& limbs = value.getLimbs();
    if (limbs.empty())
        return 0;
    // Two limbs: the high one times BigInt::base plus the low one, then the sign.
    if (limbs.size() > 1)
        return (int32_t) (value.getSign() * ((int64_t) limbs[1] * BigInt::base + limbs[0]));
    return value.getSign() * limbs[0];
}
