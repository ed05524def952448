#pragma once

#include <atomic>

// Calls of the C library that a test can make fail, as a file system without
// them, or a temporary folder that cannot be made, would. A test program built
// with SystemCallFaults.cpp has these calls replaced throughout, its library's
// calls included: while a call's error is set, the call fails with it;
// otherwise it is handed on to the next definition (the sanitizer's or the C
// library's).
namespace systemcallfaults
{
extern std::atomic<int> flockError, renameat2Error, mkdirError;

// Sets a call's error while it lives.
class Failing
{
public:
    Failing (std::atomic<int>& call, int error) : failing (call) { failing = error; }
    ~Failing() { failing = 0; }
    Failing (const Failing&) = delete;
    Failing& operator= (const Failing&) = delete;

private:
    std::atomic<int>& failing;
};
} // namespace systemcallfaults
