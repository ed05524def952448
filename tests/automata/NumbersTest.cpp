/*
 * Tests the arbitrary-precision integer, the modular wrapper over it, and binomial coefficients
 * reduced modulo 12. The helpers read and write decimal through the limb vector directly: least
 * significant limb first, each limb below BigInt::base. Another helper rebuilds products from
 * small-factor multiplies, so large products are checked against results that never use the full
 * product routine. Seeded random trials compare against __int128 arithmetic, where 64-bit operands
 * cannot overflow.
 */
#include <gtest/gtest.h>

#include "automata/numbers/BigInt.h"
#include "automata/numbers/BinomialResidues.h"
#include "automata/numbers/ModularInt.h"

#include <random>
#include <string>

namespace
{
// Horner's rule over the decimal digits. It expects only digits after an optional leading minus.
// The sign is applied by subtracting from zero, so only addition, subtraction and the small
// multiply are used.
BigInt fromDecimal (const std::string& text)
{
    BigInt result;
    const bool negative = ! text.empty() && text[0] == '-';
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i)
    {
        result.multiplyBy (10);
        result = result + BigInt (text[i] - '0');
    }
    return negative ? BigInt (0) - result : result;
}

std::string toDecimal (const BigInt& value)
{
    // Zero has no limbs (see ZeroHasNoLimbsAndAPositiveSign), so it needs its own branch.
    const auto& limbs = value.getLimbs();
    if (limbs.empty())
        return "0";
    std::string text = std::to_string (limbs.back());
    // The top limb prints unpadded and each lower limb is padded to nine digits, matching a base
    // of 10^9. For example, limbs {0, 1} print as "1" followed by "000000000".
    for (size_t i = limbs.size() - 1; i-- > 0;)
    {
        const auto limb = std::to_string (limbs[i]);
        text += std::string (9 - limb.size(), '0') + limb;
    }
    return value.getSign() < 0 ? "-" + text : text;
}

__int128 toInt128 (const BigInt& value)
{
    __int128 result = 0;
    const auto& limbs = value.getLimbs();
    // Horner's rule from the top limb; the sign is applied last.
    for (size_t i = limbs.size(); i-- > 0;)
        result = result * BigInt::base + limbs[i];
    return value.getSign() * result;
}

// 10^digits - 1 squared: digits - 1 nines, an eight, digits - 1 zeros and a one.
std::string squareOfNines (size_t digits)
{
    // Needs digits of 1 or more: with two digits, 99 squared = 9801 is "9", "8", "0", "1".
    return std::string (digits - 1, '9') + "8" + std::string (digits - 1, '0') + "1";
}

// A product by another road: one small-factor product and shift per limb of b.
BigInt longProduct (const BigInt& a, const BigInt& b)
{
    BigInt result;
    const auto& limbs = b.getLimbs();
    // Limbs of b are taken from most to least significant, shifting the partial result one limb
    // left each time. The sign comes from b alone, since multiplying by a limb keeps a's sign
    // (checked in SeededCrossCheckAgainstInt128).
    for (size_t i = limbs.size(); i-- > 0;)
    {
        result.multiplyBy (BigInt::base);
        result = result + BigInt::multiplyBy (a, limbs[i]);
    }
    return b.getSign() < 0 ? BigInt (0) - result : result;
}
// A number from its limbs, least significant first.
BigInt fromLimbs (const std::vector<int32_t>& limbs)
{
    BigInt result;
    // Same shift-and-add order as longProduct; limbs are assumed to be below BigInt::base.
    for (size_t i = limbs.size(); i-- > 0;)
    {
        result.multiplyBy (BigInt::base);
        result = result + BigInt (limbs[i]);
    }
    return result;
}
} // namespace

TEST (BigInt, BinomialsAreExact)
{
    struct Case { int n, k; const char* value; };
    const Case cases[] = {
        { 5, 2, "10" }, { 5, 0, "1" }, { 0, 0, "1" }, { 5, 6, "0" }, { 5, -1, "0" }, { -3, 2, "0" }, { -3, -5, "0" },
        { 30, 15, "155117520" },
        { 100, 50, "100891344545564193334812497256" },
        { 200, 3, "1313400" },
    };
    for (auto& c : cases)
    {
        const auto value = BigInt::binomial (c.n, c.k);
        EXPECT_EQ (toDecimal (value), c.value) << "C(" << c.n << ", " << c.k << ")";
        EXPECT_EQ (value.getSign(), 1);
    }
}

TEST (BigInt, DivModTruncatesAndTheRemainderTakesTheDividendsSign)
{
    struct Case { const char *a, *b, *quotient, *remainder; };
    const Case cases[] = {
        { "-7", "2", "-3", "-1" },
        { "7", "-2", "-3", "1" },
        { "7", "2", "3", "1" },
        { "-7", "-2", "3", "-1" },
        { "-6", "3", "-2", "0" },
        { "3", "7", "0", "3" },
        { "-3", "7", "0", "-3" },
        { "1000000000000000000000", "999999999", "1000000001000", "1000" },
        { "123456789012345678901234567890", "-987654321098765432", "-124999998860", "925925953827160370" },
    };
    for (auto& c : cases)
    {
        const auto [q, r] = BigInt::divMod (fromDecimal (c.a), fromDecimal (c.b));
        EXPECT_EQ (toDecimal (q), c.quotient) << c.a << " / " << c.b;
        EXPECT_EQ (toDecimal (r), c.remainder) << c.a << " % " << c.b;
    }
    // positiveModulo maps into 0..modulus-1: -7 becomes 5, and a multiple of the modulus becomes
    // 0.
    EXPECT_EQ (toDecimal (BigInt::positiveModulo (BigInt (-7), BigInt (12))), "5");
    EXPECT_EQ (toDecimal (BigInt::positiveModulo (BigInt (-24), BigInt (12))), "0");
    EXPECT_THROW (BigInt::divMod (BigInt (1), BigInt (0)), std::domain_error);
}

TEST (BigInt, ZeroHasNoLimbsAndAPositiveSign)
{
    // Every route to zero must give the same form, with no limbs and sign +1, so that equality and
    // printing treat all zeros alike.
    const BigInt zeros[] = {
        BigInt (5) - BigInt (5),
        BigInt (-5) * BigInt (0),
        BigInt::multiplyBy (BigInt (-5), 0),
        BigInt (-3) + BigInt (3),
        fromDecimal ("-1000000000000000000000") + fromDecimal ("1000000000000000000000"),
        BigInt::divMod (BigInt (-6), BigInt (3)).second,
        BigInt (0),
    };
    for (auto& zero : zeros)
    {
        EXPECT_TRUE (zero.getLimbs().empty());
        EXPECT_EQ (zero.getSign(), 1);
    }

    BigInt minusOne (-1);
    // -1 / 2 truncates to zero, which must then compare equal to a freshly built zero.
    minusOne.divideBy (2);
    EXPECT_EQ (minusOne, BigInt (0));
}

TEST (BigInt, CarriesAndBorrowsCrossLimbs)
{
    // 999999999 + 1 carries into a second limb, so one limb holds up to nine decimal digits.
    EXPECT_EQ ((BigInt (999999999) + BigInt (1)).getLimbs(), (std::vector<int32_t> { 0, 1 }));
    EXPECT_EQ ((BigInt (1000000000) - BigInt (1)).getLimbs(), (std::vector<int32_t> { 999999999 }));
    EXPECT_EQ (toDecimal (fromDecimal ("1000000000000000000000000000") - BigInt (1)), std::string (27, '9'));
    EXPECT_EQ (toDecimal (fromDecimal (std::string (27, '9')) + BigInt (1)), "1" + std::string (27, '0'));
    EXPECT_EQ (toDecimal (BigInt (3) - BigInt (10)), "-7");
    EXPECT_EQ (toDecimal (BigInt (-3) - BigInt (-10)), "7");
    // INT64_MIN has no positive int64 counterpart, so the constructor must convert it without
    // negating it in 64 bits.
    EXPECT_EQ (toDecimal (BigInt (INT64_MIN)), "-9223372036854775808");
}

TEST (BigInt, KaratsubaProductsMatchTheSchoolbookAndTheClosedForm)
{
    // 300 digits: 50 limbs of base 10^6, past the schoolbook threshold of 32.
    const auto nines300 = fromDecimal (std::string (300, '9'));
    EXPECT_EQ (toDecimal (nines300 * nines300), squareOfNines (300));
    EXPECT_EQ (nines300 * BigInt (0), BigInt (0));
    EXPECT_EQ (BigInt (0) * nines300, BigInt (0));
    EXPECT_EQ (toDecimal (BigInt (0) - nines300 * nines300), "-" + squareOfNines (300));

    // So many limbs that the carry of a column exceeds 32 bits.
    const auto nines15000 = fromDecimal (std::string (15000, '9'));
    // 15000 digits, so the column sums of the product grow past 32 bits.
    EXPECT_EQ (toDecimal (nines15000 * nines15000), squareOfNines (15000));

    std::mt19937_64 random (7);
    for (int digits : { 1, 20, 150, 300, 700 })
    {
        std::string a, b;
        for (int i = 0; i < digits; ++i)
        {
            a += (char) ('0' + random() % 10);
            b += (char) ('0' + random() % 10);
        }
        // b keeps about half the digits and is negative, so the operands differ in length and
        // sign.
        b = "-" + b.substr (0, b.size() / 2 + 1);
        EXPECT_EQ (fromDecimal (a) * fromDecimal (b), longProduct (fromDecimal (a), fromDecimal (b))) << digits;
    }
}

// Operands longer than the 64-bit accumulators of one Karatsuba product can hold
// (8192 limbs of base 10^6), cut into pieces.
TEST (BigInt, ProductsOfAnyLength)
{
    // Counts limbs of 10^9 that exceed the product limit, which is measured in 10^6 limbs, by 100.
    // With the 8192 named above this gives 5461 + 100 limbs, or 50049 digits.
    const size_t digits = 9 * (BigInt::maximumProductLimbs * 6 / 9 + 100);
    BigInt nines (1);
    // Builds 10^digits by whole-limb shifts and subtracts one, to get the nines without parsing.
    for (size_t i = 0; i < digits / 9; ++i)
        nines.multiplyBy (BigInt::base);
    nines = nines - BigInt (1);
    const auto square = nines * nines;
    EXPECT_EQ (toDecimal (square), squareOfNines (digits));
    EXPECT_EQ (nines * BigInt (0), BigInt (0));

    // Mixed digits, made in place from the nines, by a short negative number of
    // random limbs, against one small product per limb.
    auto mixed = nines;
    // Division by 7 and the three multiplies break up the repeated nines into varied limbs, all in
    // place.
    mixed.divideBy (7);
    for (int32_t factor : { 987654321, 123456789, 555555557 })
        mixed.multiplyBy (factor);
    std::mt19937_64 random (11);
    std::vector<int32_t> limbs (200);
    for (auto& limb : limbs)
        limb = (int32_t) (random() % (uint64_t) BigInt::base);
    const auto shortOne = BigInt (0) - fromLimbs (limbs);
    const auto expected = longProduct (mixed, shortOne);
    // Both operand orders must agree with the limb-by-limb product.
    EXPECT_EQ (mixed * shortOne, expected);
    EXPECT_EQ (shortOne * mixed, expected);
}

TEST (BigInt, SeededCrossCheckAgainstInt128)
{
    std::mt19937_64 random (20240611);
    for (int i = 0; i < 2000; ++i)
    {
        // Shifting by 0..62 spreads the magnitudes from full 64-bit values down to tiny ones; a
        // zero divisor is replaced by 1.
        const auto a = (int64_t) random() >> (random() % 63);
        auto b = (int64_t) random() >> (random() % 63);
        if (b == 0)
            b = 1;
        const BigInt x (a), y (b);

        ASSERT_EQ (toInt128 (x), (__int128) a);
        ASSERT_EQ (toInt128 (x + y), (__int128) a + b) << a << " + " << b;
        ASSERT_EQ (toInt128 (x - y), (__int128) a - b) << a << " - " << b;
        ASSERT_EQ (toInt128 (x * y), (__int128) a * b) << a << " * " << b;
        ASSERT_EQ (x < y, a < b) << a << " < " << b;
        const auto [q, r] = BigInt::divMod (x, y);
        ASSERT_EQ (toInt128 (q), (__int128) (a / b)) << a << " / " << b;
        ASSERT_EQ (toInt128 (r), (__int128) (a % b)) << a << " % " << b;

        // small spans -10^9 .. 10^9, so the one-limb divide and multiply see both signs and values
        // near the base. Zero is skipped only for the divide.
        const auto small = (int32_t) (random() % 2000000001) - 1000000000;
        if (small != 0)
        {
            BigInt quotient (a);
            quotient.divideBy (small);
            ASSERT_EQ (toInt128 (quotient), (__int128) (a / small));
        }
        ASSERT_EQ (toInt128 (BigInt::multiplyBy (x, small)), (__int128) a * small);
    }
}

TEST (ModularInt, ReducesCombinesAndRefusesMixedModuli)
{
    EXPECT_EQ (ModularInt (BigInt (-1), 12).toInt(), 11);
    EXPECT_EQ (ModularInt (BigInt (25), 12).toInt(), 1);
    // Modulus 0 means no reduction: the value keeps its sign and size.
    EXPECT_EQ (ModularInt (BigInt (-25), 0).getValue(), BigInt (-25));

    const ModularInt twelve (BigInt (5), 12), plain (BigInt (100), 0), seven (BigInt (3), 7);
    // A modulus-0 operand adopts the other's modulus: 5 + 100 = 105, which is 9 modulo 12, and 100
    // - 5 = 95 gives 11.
    const auto sum = twelve + plain;
    EXPECT_EQ (sum.getModulus(), 12);
    EXPECT_EQ (sum.toInt(), 9);
    EXPECT_EQ ((plain * plain).getModulus(), 0);
    EXPECT_EQ ((plain * plain).getValue(), BigInt (10000));
    EXPECT_EQ ((plain - twelve).toInt(), 11);

    // Two nonzero moduli that differ must throw logic_error from each operation and leave both
    // operands unchanged.
    for (auto operation : { &ModularInt::add, &ModularInt::subtract, &ModularInt::multiply })
    {
        try
        {
            operation (twelve, seven);
            ADD_FAILURE() << "mixed moduli combined";
        }
        catch (const std::logic_error& e)
        {
            EXPECT_STREQ (e.what(), "Op\xc3\xa9ration impossible entre entiers de modulo diff\xc3\xa9rents");
        }
    }
    EXPECT_EQ (twelve.getValue(), BigInt (5));
    EXPECT_EQ (seven.getValue(), BigInt (3));
}

TEST (ModularInt, OnlyReducedValuesConvert)
{
    // Unreduced, the lowest limb alone would read 1.
    EXPECT_THROW (ModularInt (fromDecimal ("5000000001"), 0).toInt(), std::logic_error);
    EXPECT_THROW (ModularInt (BigInt (3), 0).toInt(), std::logic_error);
    EXPECT_EQ (ModularInt (fromDecimal ("5000000001"), 2000000000).toInt(), 1000000001);
    // A negative modulus reduces into its own negative range: 5 with modulus -12 gives -7.
    EXPECT_EQ (ModularInt (BigInt (5), -12).toInt(), -7);
}

TEST (BinomialResidues, EqualTheExactBinomialsModulo12)
{
    const auto exact = [] (int n, int k) { return ModularInt (BigInt::binomial (n, k), 12).toInt(); };

    // Covers negative n and k values beyond both ends of each row, which must give zero like the
    // exact binomials.
    for (int n = -3; n <= 80; ++n)
        for (int k = -2; k <= n + 2; ++k)
            ASSERT_EQ (BinomialResidues::of (n, k), exact (n, k)) << "C(" << n << ", " << k << ")";

    for (int n : { 0, 1, 12, 97, 1000 })
    {
        // row(n, count) indexes by k; column(k, count) indexes by n, sampled every seventh n.
        const auto row = BinomialResidues::row (n, n + 3);
        for (int k = 0; k < n + 3; ++k)
            ASSERT_EQ (row[(size_t) k], exact (n, k)) << "row " << n << ", " << k;
    }
    for (int k : { 0, 1, 5, 250 })
    {
        const auto column = BinomialResidues::column (k, 1200);
        for (int n = 0; n < 1200; n += 7)
            ASSERT_EQ (column[(size_t) n], exact (n, k)) << "column " << k << ", " << n;
    }
    EXPECT_EQ (BinomialResidues::row (-2, 3), (std::vector<int> { 0, 0, 0 }));
}
