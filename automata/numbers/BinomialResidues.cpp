/*
 * Computes binomial coefficients modulo 12 singly, along a row or down a column, carrying the
 * running coefficient in Factored: multiply and divide move its 2s and 3s into counts and keep the
 * rest modulo 12, and residue rebuilds the residue. After each multiply-divide pair the value is a
 * whole coefficient, so the counts never go below zero.
 */
#include "automata/numbers/BinomialResidues.h"

#include <algorithm>

void BinomialResidues::Factored::multiply (int64_t factor)
{
    for (; factor % 2 == 0; factor /= 2)
        ++twos;
    for (; factor % 3 == 0; factor /= 3)
        ++threes;
    unit = (int) ((unit * (factor % 12)) % 12);
}

void BinomialResidues::Factored::divide (int64_t divisor)
{
    for (; divisor % 2 == 0; divisor /= 2)
        --twos;
    for (; divisor % 3 == 0; divisor /= 3)
        --threes;
    // 1, 5, 7 and 11 are their own inverses modulo 12.
    unit = (int) ((unit * (divisor % 12)) % 12);
}

int BinomialResidues::Factored::residue() const
{
    // Powers of 2 modulo 12 run 1, 2, 4, 8, 4, 8..., alternating by parity past 2^1; powers of 3
    // run 1, 3, 9, 3, 9...
    const int powerOfTwo = twos == 0 ? 1 : twos == 1 ? 2 : (twos % 2 == 0 ? 4 : 8);
    const int powerOfThree = threes == 0 ? 1 : (threes % 2 == 1 ? 3 : 9);
    return powerOfTwo * powerOfThree % 12 * unit % 12;
}

int BinomialResidues::of (int32_t n, int32_t k)
{
    const int64_t smaller = std::min ((int64_t) k, (int64_t) n - k);
    // Negative only for k < 0 or k > n, which covers every negative n.
    if (smaller < 0)
        return 0;

    Factored c;
    for (int64_t i = 1; i <= smaller; ++i)
    {
        c.multiply ((int64_t) n - i + 1);
        c.divide (i);
    }
    return c.residue();
}

std::vector<int> BinomialResidues::row (int32_t n, int count)
{
    std::vector<int> result ((size_t) std::max (count, 0), 0);
    if (n < 0 || result.empty())
        return result;

    Factored c;
    result[0] = 1;
    // Stopping at k = n leaves the later entries 0.
    for (int64_t k = 1; k < count && k <= n; ++k)
    {
        // C(n, k) = C(n, k - 1) * (n - k + 1) / k
        c.multiply ((int64_t) n - k + 1);
        c.divide (k);
        result[(size_t) k] = c.residue();
    }
    return result;
}

std::vector<int> BinomialResidues::column (int32_t k, int count)
{
    std::vector<int> result ((size_t) std::max (count, 0), 0);
    if (k < 0 || k >= count)
        return result;

    Factored c;
    result[(size_t) k] = 1;
    for (int64_t n = (int64_t) k + 1; n < count; ++n)
    {
        // C(n, k) = C(n - 1, k) * n / (n - k)
        c.multiply (n);
        c.divide (n - k);
        result[(size_t) n] = c.residue();
    }
    return result;
}
