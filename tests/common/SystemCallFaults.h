#pragma once

#include <atomic>

// Calls of the C library that a test can make fail, as a file system without
// them, an older kernel or a sandbox, a temporary folder that cannot be made,
// or a failing disk would. A test program built with SystemCallFaults.cpp has
// these calls replaced throughout, its library's calls included: while a
// call's error is set, the call fails with it; otherwise it is handed on to
// the next definition (the sanitizer's or the C library's).
namespace systemcallfaults
{
extern std::atomic<int> flockError, renameat2Error, mkdirError, statxError;

// While non-zero, statx leaves the mount id out of what it tells, as before
// Linux 5.8.
extern std::atomic<int> statxWithoutMountId;

// Reads of the file with the given device and inode fail with EIO from the
// given byte on, as over a bad block or a drive pulled out: a read that
// reaches that byte returns what lies before it, and the next one fails.
// Armed by a non-zero inode.
extern std::atomic<unsigned long long> failingReadsDevice, failingReadsInode;
extern std::atomic<long long> failingReadsFrom;
// The reads failed so far that way, counted from the program's start.
extern std::atomic<long long> failedReads;

// Makes reads of the file at path fail from the given byte on while it lives.
class FailingReads
{
public:
    FailingReads (const char* path, long long fromByte);
    ~FailingReads() { failingReadsInode = 0; }
    FailingReads (const FailingReads&) = delete;
    FailingReads& operator= (const FailingReads&) = delete;
};

// Sets a call's error (or statxWithoutMountId) while it lives.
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
