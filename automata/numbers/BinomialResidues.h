#pragma once

#include <cstdint>
#include <vector>

// Binomial coefficients modulo 12, exact and in constant time per step: a
// coefficient is carried as 2^twos * 3^threes * unit with the unit prime to 6,
// so that dividing by the next factor stays exact (the units modulo 12 are
// their own inverses). C(n, k) is 0 for k < 0, k > n and every negative n,
// as BigInt::binomial has it.
class BinomialResidues
{
public:
    // C(n, k) mod 12.
    static int of (int32_t n, int32_t k);
    // C(n, 0), C(n, 1), ... C(n, count - 1), each mod 12.
    static std::vector<int> row (int32_t n, int count);
    // C(0, k), C(1, k), ... C(count - 1, k), each mod 12.
    static std::vector<int> column (int32_t k, int count);

private:
    struct Factored
    {
        int64_t twos = 0, threes = 0;
        int unit = 1;

        void multiply (int64_t factor);
        void divide (int64_t divisor);
        int residue() const;
    };
};
