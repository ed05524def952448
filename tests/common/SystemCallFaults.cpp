#include "SystemCallFaults.h"
#include "NextDefinition.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace systemcallfaults
{
std::atomic<int> flockError { 0 }, renameat2Error { 0 }, mkdirError { 0 };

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
