#pragma once

#include "automata/numbers/ModularInt.h"

#include <vector>

// The cellular automaton modulo 12. Line 0 is the base line, read
// periodically; each line below is made from its upper neighbour, adding
// (a[l + 1][c] = a[l][c] + a[l][c + 1]) or subtracting (a[l][c + 1] - a[l][c]);
// line -k is the line that makes line -k + 1 under the same rule and whose
// cell at column 0 is antecedent k - 1, derived from the k-th constraint.
//
// Every cell is evaluated in closed form from binomial coefficients: line
// l >= 0 weighs base column c + j by C(l, j); line -m weighs antecedent j by
// C(c, m - 1 - j) and base column i by C(c - i - 1, m - 1), with the signs of
// the rule. The coefficients are used modulo 12 only (BinomialResidues).
class Suite
{
public:
    enum Operation { adding = 0, subtracting = 1 };
    static constexpr int32_t modulus = 12;

    struct Constraint
    {
        int32_t column;
        ModularInt value;
    };

    // Each integer of the base becomes its residue modulo 12.
    Suite (const std::vector<int32_t>& baseIntegers, Operation operation);

    // Base entry index mod n; an empty base throws std::out_of_range.
    int valueAt (int64_t index) const;

    // The cell (line, column), reduced modulo 12. A line below the last fixed
    // antecedent throws std::out_of_range, as does a cell that needs a value
    // of an empty base.
    ModularInt term (int32_t line, int32_t column) const;
    // The cells (line, 0 .. count - 1), each as term gives it.
    std::vector<int> terms (int32_t line, int count) const;

    // Appends the constraint and the antecedent that makes the cell
    // (-k, column) hold its value, k being the number of constraints now.
    void addConstraint (const Constraint& constraint);

    size_t getNumBaseValues() const { return base.size(); }
    const std::vector<Constraint>& getConstraints() const { return constraints; }
    const std::vector<int>& getAntecedents() const { return antecedents; }

    static const char* const tooFewAntecedents;
    static const char* const emptySuite;

private:
    int residueAt (int32_t line, int32_t column) const;
    void checkAntecedentsFor (int32_t line) const;
    bool signFlipsForNegativeLines() const { return operation == adding; }

    std::vector<int> base;
    Operation operation;
    std::vector<Constraint> constraints;
    std::vector<int> antecedents;
};
