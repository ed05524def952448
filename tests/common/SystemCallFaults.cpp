/*
 * Defines the fault switches declared in the header and replaces flock, renameat2, mkdir, statx
 * and read with versions that check those switches before handing the call on to the next
 * definition. Each replacement looks up that definition on its first call through nextDefinition,
 * which aborts if none exists, and keeps it in a function-local static. The switches are atomics,
 * so a test thread can set or clear them while other threads are in these calls.
 */
#include "SystemCallFaults.h"
#include "NextDefinition.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace systemcallfaults
{
std::atomic<int> flockError { 0 }, renameat2Error { 0 }, mkdirError { 0 }, statxError { 0 };
std::atomic<int> statxWithoutMountId { 0 };
std::atomic<unsigned long long> failingReadsDevice { 0 }, failingReadsInode { 0 };
std::atomic<long long> failingReadsFrom { 0 }, failedReads { 0 };

FailingReads::FailingReads (const char* path, long long fromByte)
{
    struct stat info;
    if (::stat (path, &info) != 0)
        std::abort();
    // The device and start byte are stored before the inode because a non-zero inode is what arms
    // read; storing the inode first would let a concurrent read compare against an earlier device
    // or start byte.
    failingReadsDevice = info.st_dev;
    failingReadsFrom = fromByte;
    failingReadsInode = info.st_ino;
}

namespace
{
// -1 with errno set when the call is failing; 0 when it is to be made.
int failed (const std::atomic<int>& call)
{
    const int error = call.load();
    if (error == 0)
        return 0;
    errno = error;
    return -1;
}
} // namespace
} // namespace systemcallfaults

extern "C" int flock (int fd, int operation) noexcept
{
    // A failing call returns -1 without reaching the real flock; the same pattern holds for
    // renameat2 and mkdir below.
    static const auto real = nextDefinition<int (*) (int, int)> ("flock");
    return systemcallfaults::failed (systemcallfaults::flockError) != 0 ? -1 : real (fd, operation);
}

extern "C" int renameat2 (int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned int flags) noexcept
{
    static const auto real = nextDefinition<int (*) (int, const char*, int, const char*, unsigned int)> ("renameat2");
    return systemcallfaults::failed (systemcallfaults::renameat2Error) != 0 ? -1 : real (oldFolder, oldPath, newFolder, newPath, flags);
}

extern "C" int mkdir (const char* path, mode_t mode) noexcept
{
    static const auto real = nextDefinition<int (*) (const char*, mode_t)> ("mkdir");
    return systemcallfaults::failed (systemcallfaults::mkdirError) != 0 ? -1 : real (path, mode);
}

extern "C" int statx (int folder, const char* path, int flags, unsigned int mask, struct statx* info) noexcept
{
    static const auto real = nextDefinition<int (*) (int, const char*, int, unsigned int, struct statx*)> ("statx");
    if (systemcallfaults::failed (systemcallfaults::statxError) != 0)
        return -1;
    const int result = real (folder, path, flags, mask, info);
    // The mount id is hidden only from calls that succeeded, by clearing both its mask bit and the
    // field.
    if (result == 0 && systemcallfaults::statxWithoutMountId.load() != 0)
    {
        info->stx_mask &= ~(unsigned int) STATX_MNT_ID;
        info->stx_mnt_id = 0;
    }
    return result;
}

extern "C" ssize_t read (int fd, void* buffer, size_t size)
{
    static const auto real = nextDefinition<ssize_t (*) (int, void*, size_t)> ("read");
    // An inode of zero means disarmed, so unarmed reads pay for one atomic load and no fstat.
    if (const auto inode = systemcallfaults::failingReadsInode.load(); inode != 0)
    {
        struct stat info;
        if (::fstat (fd, &info) == 0 && info.st_ino == inode && info.st_dev == systemcallfaults::failingReadsDevice.load())
        {
            const auto at = (long long) ::lseek (fd, 0, SEEK_CUR);
            const auto from = systemcallfaults::failingReadsFrom.load();
            // Reading at or past the start byte fails, counts the failure and leaves the file
            // position where it was.
            if (at >= from)
            {
                ++systemcallfaults::failedReads;
                errno = EIO;
                return -1;
            }
            // A read that would cross the start byte is cut short. With a start byte of 100, a
            // read of 4096 bytes at offset 60 asks for only 40, returns bytes 60 to 99, and the
            // next read fails.
            size = std::min (size, (size_t) (from - at));
        }
    }
    return real (fd, buffer, size);
}
