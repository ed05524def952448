#include "base/Folders.h"
#include "base/AppContext.h"

#include <sys/stat.h>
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
struct TempFolder
{
    ~TempFolder() { remove(); }

    void remove()
    {
        if (created)
            folder.deleteRecursively();
        created = false;
    }

    juce::File folder;
    bool created = false;
};

TempFolder& tempFolderState()
{
    static TempFolder state;
    return state;
}

juce::File newTempFolderName()
{
    return juce::File::getSpecialLocation (juce::File::tempDirectory)
        .getChildFile ("Sondrel-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()));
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
    getTempFolder().getParentDirectory().createDirectory();
    // mkdir fails when the name is taken: a folder that is not ours is never used.
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        const auto path = state.folder.getFullPathName();
        if (::mkdir (path.toRawUTF8(), 0700) == 0)
        {
            // The process's umask may have taken bits away.
            ::chmod (path.toRawUTF8(), 0700);
            state.created = true;
            return state.folder;
        }
        if (errno != EEXIST)
            break;
        state.folder = newTempFolderName();
    }
    return {};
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
