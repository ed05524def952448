#include "base/RegularFileInputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::unique_ptr<RegularFileInputStream> RegularFileInputStream::open (const juce::File& file)
{
    const auto path = file.getFullPathName();
    struct stat info;
    if (path.isEmpty() || ::stat (path.toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return nullptr;

    // O_NONBLOCK: a pipe put there since the stat opens at once instead of
    // waiting for a writer (and is then refused); a regular file ignores it.
    const int descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0)
        return nullptr;

    if (::fstat (descriptor, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (descriptor);
        return nullptr;
    }
    return std::unique_ptr<RegularFileInputStream> (new RegularFileInputStream (descriptor, (juce::int64) info.st_size));
}

RegularFileInputStream::RegularFileInputStream (int fileDescriptor, juce::int64 length)
    : descriptor (fileDescriptor), totalLength (length)
{
}

RegularFileInputStream::~RegularFileInputStream()
{
    ::close (descriptor);
}

int RegularFileInputStream::read (void* destination, int maxBytesToRead)
{
    auto* bytes = static_cast<char*> (destination);
    int got = 0;
    while (got < maxBytesToRead)
    {
        const auto n = ::read (descriptor, bytes + got, (size_t) (maxBytesToRead - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true; // nothing more is read: a reader that looks for more stops
        if (n <= 0)
            break;
        got += (int) n;
    }
    position += got;
    return got;
}

bool RegularFileInputStream::setPosition (juce::int64 newPosition)
{
    if (newPosition == position)
        return true;

    const auto reached = ::lseek (descriptor, (off_t) juce::jmax<juce::int64> (0, newPosition), SEEK_SET);
    if (reached < 0)
        return false;
    position = (juce::int64) reached;
    return position == newPosition;
}
