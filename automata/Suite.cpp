#include "automata/Suite.h"
#include "automata/numbers/BinomialResidues.h"

#include <stdexcept>

const char* const Suite::tooFewAntecedents = "Pas assez d'ant\xc3\xa9" "c\xc3\xa9" "dents fix\xc3\xa9s";
const char* const Suite::emptySuite = "Attempted to index empty Suite";

namespace
{
bool isOdd (int64_t x)
{
    return x % 2 != 0;
}

int negatedIf (bool negate, int residue)
{
    return negate ? (Suite::modulus - residue) % Suite::modulus : residue;
}
} // namespace

Suite::Suite (const std::vector<int32_t>& baseIntegers, Operation operationToUse)
    : operation (operationToUse)
{
    base.reserve (baseIntegers.size());
    for (auto x : baseIntegers)
        base.push_back (ModularInt (BigInt (x), modulus).toInt());
}

int Suite::valueAt (int64_t index) const
{
    if (base.empty())
        throw std::out_of_range (emptySuite);
    const auto n = (int64_t) base.size();
    return base[(size_t) (((index % n) + n) % n)];
}

void Suite::checkAntecedentsFor (int32_t line) const
{
    if (line < 0 && (int64_t) antecedents.size() < -(int64_t) line)
        throw std::out_of_range (tooFewAntecedents);
}

//==============================================================================
int Suite::residueAt (int32_t line, int32_t column) const
{
    checkAntecedentsFor (line);
    int64_t sum = 0;

    if (line >= 0)
    {
        const auto coefficients = BinomialResidues::row (line, line + 1);
        for (int32_t j = 0; j <= line; ++j)
        {
            const int c = negatedIf (operation == subtracting && isOdd (line - j), coefficients[(size_t) j]);
            sum += c * valueAt ((int64_t) column + j);
        }
        return (int) (sum % modulus);
    }

    const int32_t m = -line;
    const bool flips = signFlipsForNegativeLines();

    // Antecedent j weighs C(column, m - 1 - j).
    const auto row = BinomialResidues::row (column, m);
    for (int32_t j = 0; j < m; ++j)
    {
        const int32_t k = m - 1 - j;
        sum += negatedIf (flips && isOdd ((int64_t) k + column), row[(size_t) k]) * antecedents[(size_t) j];
    }

    // Base column i = 0 .. column - m weighs C(column - i - 1, m - 1).
    if ((int64_t) column - m >= 0)
    {
        const auto weights = BinomialResidues::column (m - 1, column);
        for (int32_t i = 0; i <= column - m; ++i)
        {
            const int c = negatedIf (flips && isOdd ((int64_t) i + m + column), weights[(size_t) (column - i - 1)]);
            sum += c * valueAt (i);
            sum %= modulus;
        }
    }
    return (int) (sum % modulus);
}

ModularInt Suite::term (int32_t line, int32_t column) const
{
    return { BigInt (residueAt (line, column)), modulus };
}

std::vector<int> Suite::terms (int32_t line, int count) const
{
    std::vector<int> result;
    if (count <= 0)
        return result;
    result.resize ((size_t) count);
    checkAntecedentsFor (line);

    if (line >= 0)
    {
        const auto row = BinomialResidues::row (line, line + 1);
        std::vector<int> coefficients;
        for (int32_t j = 0; j <= line; ++j)
            coefficients.push_back (negatedIf (operation == subtracting && isOdd (line - j), row[(size_t) j]));

        // The base unrolled over every column the cells reach.
        std::vector<int> values ((size_t) count + (size_t) line);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = valueAt ((int64_t) i);

        for (int c = 0; c < count; ++c)
        {
            int64_t sum = 0;
            for (size_t j = 0; j < coefficients.size(); ++j)
                sum += coefficients[j] * values[(size_t) c + j];
            result[(size_t) c] = (int) (sum % modulus);
        }
        return result;
    }

    const int32_t m = -line;
    const bool flips = signFlipsForNegativeLines();

    // Base part: with b'_i = ±b_i (the sign of i when adding), the sum
    // P_m(c) = sum over i of C(c - i - 1, m - 1) b'_i is P_1 summed m - 1 more
    // times (hockey stick), P_1(c) being the sum of b'_i for i < c; the cell
    // takes it with the sign of m + c when adding.
    std::vector<int> sums ((size_t) count, 0);
    if (count > m)
        for (int i = 0; i <= count - 1 - m; ++i)
            sums[(size_t) i] = negatedIf (flips && isOdd (i), valueAt (i));
    for (int32_t pass = 0; pass < m; ++pass)
    {
        int running = 0;
        for (auto& s : sums)
        {
            const int before = running;
            running = (running + s) % modulus;
            s = before;
        }
    }

    // Antecedent part: row holds C(c, 0 .. m - 1), moved down one line per cell.
    std::vector<int> row ((size_t) m, 0);
    row[0] = 1;
    for (int c = 0; c < count; ++c)
    {
        if (c > 0)
            for (int32_t k = std::min (c, m - 1); k >= 1; --k)
                row[(size_t) k] = (row[(size_t) k] + row[(size_t) k - 1]) % modulus;

        int64_t sum = negatedIf (flips && isOdd ((int64_t) m + c), sums[(size_t) c]);
        for (int32_t k = 0; k < m && k <= c; ++k)
            sum += negatedIf (flips && isOdd ((int64_t) k + c), row[(size_t) k]) * antecedents[(size_t) (m - 1 - k)];
        result[(size_t) c] = (int) (sum % modulus);
    }
    return result;
}

//==============================================================================
void Suite::addConstraint (const Constraint& constraint)
{
    constraints.push_back (constraint);
    const auto k = (int32_t) constraints.size();

    // The new antecedent's own weight multiplies a zero while the cell is summed.
    antecedents.push_back (0);
    int t = 0;
    try
    {
        t = residueAt (-k, constraint.column);
    }
    catch (const std::out_of_range&)
    {
        antecedents.pop_back();
        throw;
    }
    antecedents.pop_back();

    // That weight is C(column, 0) with its sign: 0 (taken as +1) for a negative column.
    const int s = constraint.column >= 0 && signFlipsForNegativeLines() && isOdd (constraint.column) ? -1 : 1;
    const auto antecedent = ModularInt::multiply (ModularInt::subtract (constraint.value, { BigInt (t), modulus }),
                                                  { BigInt (s), 0 });
    antecedents.push_back (antecedent.toInt());
}
