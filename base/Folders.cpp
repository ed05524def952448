#include "base/Folders.h"
#include "base/AppContext.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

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
// The process's own temporary folder: named once, made on first need, and
// removed with the process (by shutdown, or at exit whatever path led there).
// While it lives the process holds a lock on it, which the system lets go
// when the process ends, however it ends: a folder nobody holds is abandoned.
struct TempFolder
{
    ~TempFolder() { remove(); }

    void remove()
    {
        if (created)
            folder.deleteRecursively();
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

juce::File newTempFolderName()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile (tempFolderPrefix + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
}

// An open descriptor of the folder holding its lock, or -1 when another process holds it.
int lockFolder (const juce::String& path)
{
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}
} // namespace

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
    // Made and locked under a hidden name, then shown under its own, so that no
    // other process ever sees it unlocked. mkdir and rename fail when the name
    // is taken: a folder that is not ours is never used.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto path = state.folder.getFullPathName();
        const auto hidden = state.folder.getSiblingFile ("." + state.folder.getFileName()).getFullPathName();
        if (::mkdir (hidden.toRawUTF8(), 0700) == 0)
        {
            // The process's umask may have taken bits away.
            ::chmod (hidden.toRawUTF8(), 0700);
            state.lock = lockFolder (hidden);
            if (state.lock >= 0 && ::renameat2 (AT_FDCWD, hidden.toRawUTF8(), AT_FDCWD, path.toRawUTF8(), RENAME_NOREPLACE) == 0)
            {
                state.created = true;
                return state.folder;
            }
            const int error = errno;
            state.unlock();
            ::rmdir (hidden.toRawUTF8());
            if (error != EEXIST)
                break;
        }
        else if (errno != EEXIST)
        {
            break;
        }
        state.folder = newTempFolderName();
    }
    return {};
}

void removeAbandonedTempFolders()
{
    const auto own = tempFolderState().folder;
    const auto temp = juce::File::getSpecialLocation (juce::File::tempDirectory);
    juce::Array<juce::File> candidates;
    for (const auto& entry : juce::RangedDirectoryIterator (temp, false, tempFolderPrefix + "*", juce::File::findDirectories))
        candidates.add (entry.getFile());

    for (const auto& folder : candidates)
    {
        if (folder == own || ! folder.getFileName().startsWith (tempFolderPrefix))
            continue;

        // Only a real folder of this user's, never through a link.
        const auto path = folder.getFullPathName();
        struct stat info;
        if (::lstat (path.toRawUTF8(), &info) != 0 || ! S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
            continue;

        // Held while its program runs.
        const int lock = lockFolder (path);
        if (lock < 0)
            continue;
        folder.deleteRecursively (false);
        ::close (lock);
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
