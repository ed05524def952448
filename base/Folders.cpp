#include "base/Folders.h"
#include "base/AppContext.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

juce::File getApplicationFolder()
{
    if (auto* context = AppContext::current(); context != nullptr && context->applicationFolder != juce::File())
        return context->applicationFolder;

    return juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
}

juce::File getDefaultSoundsFolder()   { return getApplicationFolder().getChildFile ("DefaultSounds"); }
juce::File getSynthesisFolder()       { return getApplicationFolder().getChildFile ("Synthesis"); }
juce::File getLanguagesFolder()       { return getApplicationFolder().getChildFile ("Languages"); }
juce::File getDocumentationFolder()   { return getApplicationFolder().getChildFile ("Documentation"); }
juce::File getCompiledPluginsFolder() { return getApplicationFolder().getChildFile ("CompiledPlugins").getChildFile ("LINUX"); }

juce::File getSondrelDocumentsFolder()
{
    juce::File documents;
    if (auto* context = AppContext::current(); context != nullptr && context->userDocumentsFolder != juce::File())
        documents = context->userDocumentsFolder;
    else
        documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    return documents.getChildFile ("SondrelDocuments");
}

juce::File getProjectFilesFolder()    { return getSondrelDocumentsFolder().getChildFile ("ProjectFiles"); }
juce::File getRecordedSoundsFolder()  { return getSondrelDocumentsFolder().getChildFile ("UserRecordedSounds"); }
juce::File getUserSoundsFolder()      { return getSondrelDocumentsFolder().getChildFile ("UserSounds"); }

namespace
{
// Folders nested deeper than this in a temporary folder stay: the program
// makes none, and each level holds a descriptor while it is walked.
constexpr int deepestRemovedFolder = 64;

// The mount the entry name in folder lies on (the folder itself for an empty
// name), or 0 where the system does not tell it.
juce::uint64 mountOf (int folder, const char* name)
{
    struct statx info;
    if (::statx (folder, name, AT_SYMLINK_NOFOLLOW | AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0
        || (info.stx_mask & STATX_MNT_ID) == 0)
        return 0;
    return info.stx_mnt_id;
}

// Where a folder's removal may go: its own device and, where the system tells
// it, its own mount, so that a bind mount of the same file system stays too;
// where it does not, the folder's files alone.
struct Place
{
    dev_t device;
    juce::uint64 mount;

    bool holds (int folder, const char* name, const struct stat& info) const
    {
        return info.st_dev == device && (mount == 0 || mountOf (folder, name) == mount);
    }
};

// Removes what the folder open as folder holds in the place given, and closes
// the descriptor. A link goes as a link; whatever lies elsewhere (a file system
// mounted inside) stays, and so does every folder above it. The folder is read
// again after a pass that removed something, as a listing need not show what
// follows a removal.
void removeContents (int folder, const Place& place, int depth)
{
    struct stat info;
    DIR* entries = nullptr;
    if (::fstat (folder, &info) != 0 || ! place.holds (folder, "", info) || (entries = ::fdopendir (folder)) == nullptr)
    {
        ::close (folder);
        return;
    }
    for (bool removed = true; removed;)
    {
        removed = false;
        ::rewinddir (entries);
        while (const auto* entry = ::readdir (entries))
        {
            const char* name = entry->d_name;
            // Where the system does not tell mounts, a folder of the same file
            // system bound here looks like one of the folder's own, and emptying
            // it would delete the user's files: no folder inside is entered or
            // removed. A file goes all the same: removing its name here reaches
            // no other mount.
            if (std::strcmp (name, ".") == 0 || std::strcmp (name, "..") == 0
                || ::fstatat (folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0 || ! place.holds (folder, name, info)
                || (S_ISDIR (info.st_mode) && place.mount == 0))
                continue;
            if (S_ISDIR (info.st_mode) && depth < deepestRemovedFolder)
            {
                const int inner = ::openat (folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0)
                    removeContents (inner, place, depth + 1);
            }
            if (::unlinkat (folder, name, S_ISDIR (info.st_mode) ? AT_REMOVEDIR : 0) == 0)
                removed = true;
        }
    }
    ::closedir (entries);
}

// Removes the folder at path, open as folder, with what it holds on its own
// device and mount.
void removeFolder (const juce::String& path, int folder)
{
    struct stat info;
    if (::fstat (folder, &info) != 0)
        return;
    const int walked = ::fcntl (folder, F_DUPFD_CLOEXEC, 0);
    if (walked >= 0)
        removeContents (walked, { info.st_dev, mountOf (folder, "") }, 0);
    ::rmdir (path.toRawUTF8());
}

// The process's own temporary folder: named once, made on first need, and
// removed with the process (by shutdown, or at exit whatever path led there).
// While it lives the process holds a lock on it, which the system lets go
// when the process ends, however it ends: a marked folder nobody holds is abandoned.
struct TempFolder
{
    ~TempFolder() { remove(); }

    void remove()
    {
        // Made, it is held.
        if (created && lock >= 0)
            removeFolder (folder.getFullPathName(), lock);
        created = false;
        unlock();
    }

    void unlock()
    {
        if (lock >= 0)
            ::close (lock);
        lock = -1;
    }

    juce::File folder;
    bool created = false;
    int lock = -1;
};

TempFolder& tempFolderState()
{
    static TempFolder state;
    return state;
}

const juce::String tempFolderPrefix ("Sondrel-");
// The hex digits after the prefix: a 64-bit number, zero-padded.
constexpr int tempFolderDigits = 16;
// The mark inside each folder the program made; it holds the folder's shown name.
const char* const tempFolderMark = ".Sondrel-folder";

juce::File newTempFolderName()
{
    const auto number = (juce::uint64) juce::Random::getSystemRandom().nextInt64();
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (tempFolderPrefix + juce::String::toHexString (number).paddedLeft ('0', tempFolderDigits));
}

// The name without the dot of a hidden one, when it has the exact form the program
// gives its folders; empty otherwise.
juce::String shownTempFolderName (const juce::String& name)
{
    const auto shown = name.startsWithChar ('.') ? name.substring (1) : name;
    const auto digits = shown.fromFirstOccurrenceOf (tempFolderPrefix, false, false);
    if (! shown.startsWith (tempFolderPrefix) || digits.length() != tempFolderDigits
        || ! digits.containsOnly ("0123456789abcdef"))
        return {};
    return shown;
}


// Writes the mark into the folder open as folder.
bool writeMark (int folder, const juce::String& shownName)
{
    const int fd = ::openat (folder, tempFolderMark, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const auto text = shownName + "\n";
    const auto size = (ssize_t) text.getNumBytesAsUTF8();
    const bool written = ::write (fd, text.toRawUTF8(), (size_t) size) == size;
    return ::close (fd) == 0 && written;
}

// Whether the folder open as folder holds this user's mark naming it.
bool hasMark (int folder, const juce::String& shownName)
{
    const int fd = ::openat (folder, tempFolderMark, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const auto expected = shownName + "\n";
    char text[64] = {};
    ssize_t size = -1;
    struct stat info;
    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && info.st_uid == ::geteuid())
        size = ::read (fd, text, sizeof (text));
    ::close (fd);
    return size == (ssize_t) expected.getNumBytesAsUTF8() && expected == juce::String::fromUTF8 (text, (int) size);
}

int openFolder (const juce::String& path)
{
    return ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

enum class Made { yes, nameTaken, cannotShow, no };

// Makes the folder at path, mode 0700, marked, and holds its lock in lock;
// where the file system has no locks on folders, it is made without one.
// With hidden, it is made, locked and marked under the hidden name and only
// then shown under its own, so that no other process ever sees it unlocked
// or unmarked; without, it is made under its own name (mkdir is exclusive
// too) and marked only once it is locked.
Made makeTempFolder (const juce::String& path, const juce::String& hidden, int& lock)
{
    const auto shownName = juce::File (path).getFileName();
    const auto madeAt = hidden.isNotEmpty() ? hidden : path;
    if (::mkdir (madeAt.toRawUTF8(), 0700) != 0)
        return errno == EEXIST ? Made::nameTaken : Made::no;
    // The process's umask may have taken bits away.
    ::chmod (madeAt.toRawUTF8(), 0700);

    const int fd = openFolder (madeAt);
    auto madeFor = Made::no;
    if (fd < 0)
    {
        ::rmdir (madeAt.toRawUTF8());
        return madeFor;
    }
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0 && ! isUnsupportedByFileSystem (errno))
    {
        // Someone else holds a folder just made: let it be, take another name.
        madeFor = Made::nameTaken;
    }
    else if (writeMark (fd, shownName))
    {
        if (hidden.isEmpty() || ::renameat2 (AT_FDCWD, hidden.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE) == 0)
        {
            lock = fd;
            return Made::yes;
        }
        madeFor = errno == EEXIST ? Made::nameTaken : isUnsupportedByFileSystem (errno) ? Made::cannotShow : Made::no;
    }
    ::unlinkat (fd, tempFolderMark, 0);
    ::close (fd);
    ::rmdir (madeAt.toRawUTF8());
    return madeFor;
}
} // namespace

bool isUnsupportedByFileSystem (int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || error == ENOLCK;
}

juce::File getTempFolder()
{
    auto& state = tempFolderState();
    if (state.folder == juce::File())
        state.folder = newTempFolderName();
    return state.folder;
}

juce::File createTempFolder()
{
    auto& state = tempFolderState();
    if (state.created && state.folder.isDirectory())
        return state.folder;

    state.created = false;
    state.unlock();
    getTempFolder().getParentDirectory().createDirectory();
    // mkdir and the rename fail when the name is taken: a folder that is not
    // ours is never used. Where the rename cannot promise that, the folder is
    // made under its own name.
    bool showByRenaming = true;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto path = state.folder.getFullPathName();
        const auto hidden = showByRenaming ? state.folder.getSiblingFile ("." + state.folder.getFileName()).getFullPathName()
                                           : juce::String();
        const auto made = makeTempFolder (path, hidden, state.lock);
        if (made == Made::yes)
        {
            state.created = true;
            return state.folder;
        }
        if (made == Made::cannotShow)
        {
            showByRenaming = false;
            continue;
        }
        if (made != Made::nameTaken)
            break;
        state.folder = newTempFolderName();
    }
    return {};
}

void removeAbandonedTempFolders()
{
    const auto own = tempFolderState().folder;
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Array<juce::File> candidates;
    for (const auto& entry : juce::RangedDirectoryIterator (temp, false, tempFolderPrefix + "*;." + tempFolderPrefix + "*",
                                                            juce::File::findDirectories))
        candidates.add (entry.getFile());

    for (const auto& folder : candidates)
    {
        // Only a folder with the name and the mark the program gives its own,
        // of this user's, never through a link; the mark is looked at first,
        // so that a folder being made (unmarked) is never held up.
        const auto shownName = shownTempFolderName (folder.getFileName());
        if (shownName.isEmpty() || shownName == own.getFileName())
            continue;
        const int fd = openFolder (folder.getFullPathName());
        if (fd < 0)
            continue;
        struct stat info;
        // Held while its program runs; where it cannot be locked, it is left.
        if (::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid()
            && hasMark (fd, shownName) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
            removeFolder (folder.getFullPathName(), fd);
        ::close (fd);
    }
}

void createUserFolders()
{
    getProjectFilesFolder().createDirectory();
    getRecordedSoundsFolder().createDirectory();
    createTempFolder();
    getUserSoundsFolder().createDirectory();
}

void deleteTempFolder()
{
    tempFolderState().remove();
}

juce::String storedPathToNative (const juce::String& storedPath)
{
    return storedPath.replaceCharacter ('\\', '/');
}

juce::String nativePathToStored (const juce::String& nativePath)
{
    return nativePath.replaceCharacter ('/', '\\');
}

namespace
{
juce::String canonicalPath (const juce::File& file)
{
    char buffer[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), buffer) == nullptr)
        return {};
    return juce::String::fromUTF8 (buffer);
}

// The file the stored path names in the folder, with what stands there.
std::pair<juce::File, StoredPathTarget> resolve (const juce::File& folder, const juce::String& storedPath)
{
    auto relative = storedPathToNative (storedPath);
    if (relative.isEmpty() || relative.startsWithChar ('/') || relative.startsWithChar ('~')
        || (relative.length() >= 2 && relative[1] == ':'))
        return { {}, StoredPathTarget::refused };

    auto components = juce::StringArray::fromTokens (relative, "/", {});
    components.removeEmptyStrings();
    if (components.isEmpty() || components.contains (".."))
        return { {}, StoredPathTarget::refused };

    auto candidate = folder.getChildFile (components.joinIntoString ("/"));

    struct stat info;
    if (::stat (candidate.getFullPathName().toRawUTF8(), &info) != 0)
        return { {}, errno == ENOENT || errno == ENOTDIR ? StoredPathTarget::nothing : StoredPathTarget::refused };
    if (! S_ISREG (info.st_mode))
        return { {}, StoredPathTarget::refused };

    auto folderPath = canonicalPath (folder);
    auto filePath = canonicalPath (candidate);
    if (folderPath.isEmpty() || filePath.isEmpty() || ! filePath.startsWith (folderPath + "/"))
        return { {}, StoredPathTarget::refused };

    return { candidate, StoredPathTarget::file };
}
} // namespace

juce::File resolveInsideFolder (const juce::File& folder, const juce::String& storedPath)
{
    return resolve (folder, storedPath).first;
}

StoredPathTarget findInsideFolder (const juce::File& folder, const juce::String& storedPath)
{
    return resolve (folder, storedPath).second;
}
