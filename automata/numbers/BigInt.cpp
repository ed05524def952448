/*
 * Implements BigInt's arithmetic on little-endian base 10^9 limbs. add and subtract work on
 * magnitudes and pass sign cases to each other, so subtract's loop only ever takes a smaller
 * magnitude from a larger one. multiply works in base 10^6 through Karatsuba, with uncarried int64
 * column sums carried afterwards, and cuts long operands into pieces first. divMod is long
 * division on scaled operands, fixing each estimated digit by adding the divisor back. Results go
 * through trim, which keeps zero as no limbs with sign +1.
 */
#include "automata/numbers/BigInt.h"

#include <algorithm>
#include <stdexcept>

BigInt::BigInt (int64_t value)
{
    // The magnitude as unsigned, so that the most negative value has one too.
    uint64_t magnitude = (uint64_t) value;
    if (value < 0)
    {
        sign = -1;
        // Two's complement negation of the wrapped value: for -5, 2^64 - 5 inverted is 4, plus 1
        // gives 5.
        magnitude = ~magnitude + 1;
    }

    // Splits the magnitude into limbs, e.g. 1 234 567 890 123 becomes [567890123, 1234]; zero
    // leaves no limbs.
    for (; magnitude > 0; magnitude /= (uint64_t) base)
        limbs.push_back ((int32_t) (magnitude % (uint64_t) base));
}

BigInt BigInt::negated() const
{
    BigInt result (*this);
    result.sign = -sign;
    return result;
}

BigInt BigInt::magnitude() const
{
    BigInt result (*this);
    result.sign = 1;
    return result;
}

void BigInt::trim()
{
    while (! limbs.empty() && limbs.back() == 0)
        limbs.pop_back();
    // Resetting the sign keeps a single zero form, which operator== relies on.
    if (limbs.empty())
        sign = 1;
}

void BigInt::shiftLimbsUp()
{
    // Multiplies by base; zero gets no leading zero limb and stays in its trimmed form.
    if (! limbs.empty())
        limbs.insert (limbs.begin(), 0);
}

//==============================================================================
BigInt BigInt::add (const BigInt& a, const BigInt& b)
{
    // a + b = a - (-b) when the signs differ.
    if (a.sign != b.sign)
        return subtract (a, b.negated());

    // Both share one sign, so magnitudes add: a's limbs go onto b's with carry, and a final carry
    // appends a limb (999 999 999 + 1 gives [0, 1]).
    BigInt result (b);
    int32_t carry = 0;
    for (size_t i = 0; i < std::max (a.limbs.size(), b.limbs.size()) || carry != 0; ++i)
    {
        if (i == result.limbs.size())
            result.limbs.push_back (0);
        auto& limb = result.limbs[i];
        limb += carry + (i < a.limbs.size() ? a.limbs[i] : 0);
        carry = limb >= base ? 1 : 0;
        if (carry != 0)
            limb -= base;
    }
    return result;
}

BigInt BigInt::subtract (const BigInt& a, const BigInt& b)
{
    // a - b = a + (-b) when the signs differ.
    if (a.sign != b.sign)
        return add (a, b.negated());

    // a - b = -(b - a), so below |a| >= |b| and the last borrow is always absorbed within a's
    // limbs.
    if (lessThan (a.magnitude(), b.magnitude()))
        return subtract (b, a).negated();

    BigInt result (a);
    int32_t borrow = 0;
    for (size_t i = 0; i < b.limbs.size() || borrow != 0; ++i)
    {
        auto& limb = result.limbs[i];
        limb -= borrow + (i < b.limbs.size() ? b.limbs[i] : 0);
        borrow = limb < 0 ? 1 : 0;
        if (borrow != 0)
            limb += base;
    }
    // High limbs can fall to zero, as 10^9 - 1 leaves [999999999].
    result.trim();
    return result;
}

bool BigInt::lessThan (const BigInt& a, const BigInt& b)
{
    if (a.sign != b.sign)
        return a.sign < b.sign;

    // On trimmed numbers more limbs means a larger magnitude; multiplying by the sign reverses the
    // order for negatives.
    if (a.limbs.size() != b.limbs.size())
        return (int64_t) a.limbs.size() * a.sign < (int64_t) b.limbs.size() * a.sign;

    for (size_t i = a.limbs.size(); i-- > 0;)
        if (a.limbs[i] != b.limbs[i])
            return (int64_t) a.limbs[i] * a.sign < (int64_t) b.limbs[i] * a.sign;

    return false;
}

//==============================================================================
void BigInt::multiplyBy (int32_t factor)
{
    // The factor's sign folds into the number's, and int64 holds the magnitude even of the most
    // negative int32. limb * v + carry stays below 2^63, as limb < 10^9 and v <= 2^31.
    int64_t v = factor;
    if (v < 0)
    {
        sign = -sign;
        v = -v;
    }

    int64_t carry = 0;
    for (size_t i = 0; i < limbs.size() || carry != 0; ++i)
    {
        if (i == limbs.size())
            limbs.push_back (0);
        const int64_t current = limbs[i] * v + carry;
        limbs[i] = (int32_t) (current % base);
        carry = current / base;
    }
    // A factor of zero leaves all-zero limbs, trimmed back to zero.
    trim();
}

BigInt BigInt::multiplyBy (BigInt a, int32_t factor)
{
    a.multiplyBy (factor);
    return a;
}

void BigInt::divideBy (int32_t divisor)
{
    if (divisor == 0)
        throw std::domain_error ("BigInt division by zero");

    int64_t v = divisor;
    if (v < 0)
    {
        sign = -sign;
        v = -v;
    }

    int64_t rest = 0;
    // From the top limb down, each remainder carries into the next limb as rest * base. For 10^9 /
    // 3: limb 1 gives 0 rest 1, then 10^9 gives 333 333 333.
    for (size_t i = limbs.size(); i-- > 0;)
    {
        const int64_t current = limbs[i] + rest * base;
        limbs[i] = (int32_t) (current / v);
        rest = current % v;
    }
    trim();
}

//==============================================================================
std::pair<BigInt, BigInt> BigInt::divMod (const BigInt& a, const BigInt& b)
{
    if (b.isZero())
        throw std::domain_error ("BigInt division by zero");

    // Scaling both operands by norm leaves the quotient unchanged and multiplies the remainder by
    // norm, divided out again at the end. A divisor whose top limb is 1 gets norm 500 000 000.
    const int32_t norm = base / (b.limbs.back() + 1);
    const BigInt dividend = multiplyBy (a.magnitude(), norm);
    const BigInt divisor = multiplyBy (b.magnitude(), norm);
    const size_t divisorLength = divisor.limbs.size();
    const int64_t divisorTop = divisor.limbs.back();

    BigInt quotient, rest;
    quotient.limbs.assign (dividend.limbs.size(), 0);

    for (size_t i = dividend.limbs.size(); i-- > 0;)
    {
        // rest = rest * base + the next dividend limb, as in schoolbook division.
        rest.shiftLimbsUp();
        rest = add (rest, BigInt (dividend.limbs[i]));

        // The estimate uses the two limbs of rest that line up with the divisor's top limb.
        const int64_t s1 = divisorLength < rest.limbs.size() ? rest.limbs[divisorLength] : 0;
        const int64_t s2 = divisorLength - 1 < rest.limbs.size() ? rest.limbs[divisorLength - 1] : 0;
        // Never below the true digit, and at most two above it: the divisor is normalised.
        int64_t digit = ((int64_t) base * s1 + s2) / divisorTop;

        rest = subtract (rest, multiplyBy (divisor, (int32_t) digit));
        // Each addition of the divisor lowers the digit by one until rest is no longer negative.
        while (rest.sign < 0)
        {
            rest = add (rest, divisor);
            --digit;
        }
        quotient.limbs[i] = (int32_t) digit;
    }

    // Truncated division: the remainder takes the dividend's sign; trim resets it to +1 when the
    // remainder is zero.
    quotient.sign = a.sign * b.sign;
    rest.sign = a.sign;
    quotient.trim();
    rest.trim();
    // Exact, since rest is the true remainder times norm.
    rest.divideBy (norm);
    return { quotient, rest };
}

BigInt BigInt::remainder (const BigInt& a, const BigInt& b)
{
    return divMod (a, b).second;
}

BigInt BigInt::positiveModulo (const BigInt& a, const BigInt& m)
{
    // The first remainder lies in (-m, m). Adding m makes it non-negative and the second remainder
    // brings it under m: -7 mod 12 gives -7, then 5, then 5.
    return remainder (add (remainder (a, m), m), m);
}

//==============================================================================
std::vector<int32_t> BigInt::convertBase (const std::vector<int32_t>& limbs, int oldDigits, int newDigits)
{
    // Fewer than oldDigits + newDigits decimal digits are ever held in current, which fits int64.
    std::vector<int64_t> powers ((size_t) std::max (oldDigits, newDigits) + 1);
    powers[0] = 1;
    for (size_t i = 1; i < powers.size(); ++i)
        powers[i] = powers[i - 1] * 10;

    std::vector<int32_t> result;
    int64_t current = 0;
    int currentDigits = 0;
    for (auto limb : limbs)
    {
        // Each new limb sits above the digits already held. From 9 to 6 digits, 123456789 emits
        // 456789 and keeps 123 as 3 digits.
        current += limb * powers[(size_t) currentDigits];
        currentDigits += oldDigits;
        while (currentDigits >= newDigits)
        {
            result.push_back ((int32_t) (current % powers[(size_t) newDigits]));
            current /= powers[(size_t) newDigits];
            currentDigits -= newDigits;
        }
    }
    // The leftover digits form the top limb; trailing zeros are then removed, so zero becomes
    // empty.
    result.push_back ((int32_t) current);
    while (! result.empty() && result.back() == 0)
        result.pop_back();
    return result;
}

std::vector<int64_t> BigInt::karatsubaMultiply (const std::vector<int64_t>& a, const std::vector<int64_t>& b)
{
    const size_t n = a.size();
    std::vector<int64_t> result (n + n);

    // Small arrays are multiplied directly into columns.
    if (n <= 32)
    {
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                result[i + j] += a[i] * b[j];
        return result;
    }

    // n is a power of two, so both halves hold k entries and the sums below line up.
    const size_t k = n / 2;
    std::vector<int64_t> a1 (a.begin(), a.begin() + (std::ptrdiff_t) k), a2 (a.begin() + (std::ptrdiff_t) k, a.end());
    std::vector<int64_t> b1 (b.begin(), b.begin() + (std::ptrdiff_t) k), b2 (b.begin() + (std::ptrdiff_t) k, b.end());

    const auto p1 = karatsubaMultiply (a1, b1);
    const auto p2 = karatsubaMultiply (a2, b2);

    for (size_t i = 0; i < k; ++i)
    {
        a2[i] += a1[i];
        b2[i] += b1[i];
    }

    // (a1 + a2)(b1 + b2) - p1 - p2 leaves the cross terms, which belong k places up.
    auto p3 = karatsubaMultiply (a2, b2);
    for (size_t i = 0; i < p1.size(); ++i)
        p3[i] -= p1[i];
    for (size_t i = 0; i < p2.size(); ++i)
        p3[i] -= p2[i];

    for (size_t i = 0; i < p3.size(); ++i)
        result[i + k] += p3[i];
    for (size_t i = 0; i < p1.size(); ++i)
        result[i] += p1[i];
    for (size_t i = 0; i < p2.size(); ++i)
        result[i + n] += p2[i];
    return result;
}

BigInt BigInt::piece (size_t first, size_t count) const
{
    BigInt result;
    const auto begin = limbs.begin() + (std::ptrdiff_t) std::min (first, limbs.size());
    const auto end = limbs.begin() + (std::ptrdiff_t) std::min (first + count, limbs.size());
    result.limbs.assign (begin, end);
    result.trim();
    return result;
}

BigInt BigInt::multiplyInPieces (const BigInt& a, const BigInt& b)
{
    // a = sum of a_i * 10^(9 * i), b likewise, over pieces: the product is the sum
    // of every a_i * b_j moved up by i + j limbs. Pieces no longer than the shorter
    // operand, as each product pads both to one length.
    BigInt result;
    // a of 10 000 limbs times b of 5 gives pieces of 5: each of a's 2000 pieces is multiplied by
    // b's single piece.
    const size_t size = std::max ((size_t) 1, std::min ({ pieceLimbs, a.limbs.size(), b.limbs.size() }));
    for (size_t i = 0; i < a.limbs.size(); i += size)
    {
        const auto x = a.piece (i, size);
        for (size_t j = 0; j < b.limbs.size() && ! x.isZero(); j += size)
        {
            auto product = multiply (x, b.piece (j, size));
            // Inserting i + j zero limbs multiplies by base^(i + j); a zero product stays empty.
            if (! product.isZero())
                product.limbs.insert (product.limbs.begin(), i + j, 0);
            result = add (result, product);
        }
    }
    // Pieces are magnitudes, so the sign is set once here.
    result.sign = result.isZero() ? 1 : a.sign * b.sign;
    return result;
}

BigInt BigInt::multiply (const BigInt& a, const BigInt& b)
{
    if (a.limbs.size() > pieceLimbs || b.limbs.size() > pieceLimbs)
        return multiplyInPieces (a, b);

    const auto a6 = convertBase (a.limbs, 9, 6);
    const auto b6 = convertBase (b.limbs, 9, 6);

    size_t length = std::max (a6.size(), b6.size());
    // Rounds up to a power of two for Karatsuba: 5 and 3 limbs become 8. Zero operands give length
    // 0 and an empty product.
    if (length > 0)
    {
        size_t power = 1;
        while (power < length)
            power *= 2;
        length = power;
    }

    std::vector<int64_t> x (a6.begin(), a6.end()), y (b6.begin(), b6.end());
    x.resize (length);
    y.resize (length);
    const auto product = karatsubaMultiply (x, y);

    std::vector<int32_t> limbs6;
    limbs6.reserve (product.size());
    int64_t carry = 0;
    // Carries the column sums into base 10^6 digits.
    for (auto entry : product)
    {
        const int64_t current = entry + carry;
        limbs6.push_back ((int32_t) (current % 1000000));
        carry = current / 1000000;
    }

    BigInt result;
    result.limbs = convertBase (limbs6, 6, 9);
    result.sign = a.sign * b.sign;
    result.trim();
    return result;
}

//==============================================================================
BigInt BigInt::binomial (int32_t n, int32_t k)
{
    // C(n, k) = C(n, n - k), so the shorter loop runs; a negative n or k out of range gives zero.
    const int64_t smaller = std::min ((int64_t) k, (int64_t) n - k);
    if (smaller < 0)
        return {};

    BigInt result (1);
    for (int64_t i = 1; i <= smaller; ++i)
    {
        // After step i the value is C(n, i), an integer, so each division is exact: C(5, 2) runs 5
        // / 1 = 5, then 5 * 4 / 2 = 10.
        result.multiplyBy ((int32_t) (n - i + 1));
        result.divideBy ((int32_t) i);
    }
    return result;
}
