#include "model/project/ProjectFile.h"
#include "audio/SoundsPlayer.h"
#include "audio/tracks/GraphFileCheck.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "base/Folders.h"
#include "base/Keys.h"
#include "base/MemoryHeadroom.h"
#include "base/SafeXml.h"
#include "model/project/LegacyProjectConversion.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

juce::File ProjectFile::temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".saving");
}

namespace
{
// A save holds an exclusive lock on its hidden file while it writes it, so
// that the file of a save still running (in this or another instance of the
// program) is never taken for the leftover of one that was cut short. Where
// the file system has no locks the save goes on without one: its leftovers,
// which nothing can lock either, are then never removed.
class SaveLock
{
public:
    // Creates the file, which must not exist yet, and locks it.
    explicit SaveLock (const juce::File& file)
        : fd (::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644))
    {
        if (fd >= 0 && ::flock (fd, LOCK_EX) != 0 && ! isUnsupportedByFileSystem (errno))
        {
            ::close (fd);
            fd = -1;
        }
    }
    ~SaveLock()
    {
        if (fd >= 0)
            ::close (fd);
    }
    bool holds() const { return fd >= 0; }

private:
    int fd;
    JUCE_DECLARE_NON_COPYABLE (SaveLock)
};

bool isHexadecimal (const juce::String& text)
{
    return text.isNotEmpty() && text.length() <= 8 && text.containsOnly ("0123456789abcdef");
}

// The target's name when the file is the hidden file of a save: "." + name +
// "-" + hex + ".saving" (or the framework's own temporary file of one, with
// "_temp" + hex after the first hex); empty otherwise.
juce::String savedTargetNameOf (const juce::String& fileName)
{
    if (! fileName.startsWithChar ('.') || ! fileName.endsWith (".saving"))
        return {};

    const auto stem = fileName.substring (1, fileName.length() - 7);
    const int dash = stem.lastIndexOfChar ('-');
    if (dash < 1)
        return {};

    const auto suffix = stem.substring (dash + 1);
    const int temp = suffix.indexOf ("_temp");
    const bool saveFile = temp < 0 ? isHexadecimal (suffix)
                                   : isHexadecimal (suffix.substring (0, temp)) && isHexadecimal (suffix.substring (temp + 5));
    return saveFile ? stem.substring (0, dash) : juce::String();
}

// Deletes the file when it is a regular file no running save holds. Nothing
// else is opened, and the open waits on nothing (a pipe put in the file's place
// meanwhile would wait for a writer).
void removeIfLeftOver (const juce::File& file)
{
    struct stat info;
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
        return;

    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return;

    if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
        file.deleteFile();
    ::close (fd);
}

void removeLeftovers (const juce::File& folder, const juce::String& targetName)
{
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, ".*.saving"))
    {
        const auto name = savedTargetNameOf (file.getFileName());
        if (name.isNotEmpty() && (targetName.isEmpty() || name == targetName))
            removeIfLeftOver (file);
    }
}
} // namespace

void ProjectFile::removeLeftoversOfSavesTo (const juce::File& target)
{
    removeLeftovers (target.getParentDirectory(), target.getFileName());
}

void ProjectFile::removeLeftoversOfSavesIn (const juce::File& folder)
{
    removeLeftovers (folder, {});
}

std::unique_ptr<juce::XmlElement> ProjectFile::createXml (AudioMediator& document)
{
    document.getProjectSettingsTree().setProperty (Keys::Version, "3.0.1", nullptr);

    auto xml = document.getProjectTree().createXml();
    if (xml == nullptr)
        return {};

    // A project without gestures still says so, so that it opens again.
    if (xml->getChildByName (Keys::Gestures) == nullptr)
        xml->addChildElement (new juce::XmlElement (Keys::Gestures));

    // Each track's graph, in track order, under "FilterGraphs".
    auto* graphs = xml->createNewChildElement ("FilterGraphs");
    if (auto* player = DocumentContext::getSoundsPlayer())
        for (int i = 0; i < player->getTrackGraphs().size(); ++i)
            graphs->addChildElement (player->getTrackGraphs()[i]->toXml (i).release());

    return xml;
}

bool ProjectFile::save (AudioMediator& document, const juce::File& file, juce::String& error)
{
    auto xml = createXml (document);
    if (xml == nullptr)
    {
        error = TRANS ("The project cannot be written as XML");
        return false;
    }

    // What earlier saves to this target left when they were cut short goes first.
    removeLeftoversOfSavesTo (file);

    const auto temporaryFile = temporaryFileFor (file);
    const SaveLock lock (temporaryFile);
    juce::TemporaryFile temporary (file, temporaryFile);
    const auto text = xml->toString();
    bool written = false;
    if (lock.holds())
    {
        juce::FileOutputStream out (temporaryFile);
        if (out.openedOk())
        {
            const bool whole = out.write (text.toRawUTF8(), text.getNumBytesAsUTF8());
            out.flush();
            written = whole && out.getStatus().wasOk();
        }
    }

    if (! written || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = TRANS ("The project could not be written to") + " " + file.getFullPathName();
        return false;
    }
    return true;
}

namespace
{
// What a project's parts take in memory, measured in the program with its
// views (files of gestures of 2 to 200 points): the entries as value trees up
// to 4.3 bytes for each byte of the file's text; each gesture built about
// 9.4 KB, and 27 bytes a point, less than the point's text. The room asked for
// before each part keeps a margin over these.
constexpr juce::int64 entryBytesPerTextByte = 5;
constexpr juce::int64 bytesPerGestureBuilt = 12 * 1024;

// What a project file holds, read and checked, before anything of the open project changes.
struct ReadProject
{
    juce::ValueTree settings;
    std::vector<juce::ValueTree> entries; // the gestures' entries, converted from older forms
    std::unique_ptr<juce::XmlElement> filterGraphs;
    juce::int64 size = 0; // of the file's text

    // The room building the gestures will take.
    juce::int64 roomToBuild() const { return (juce::int64) entries.size() * bytesPerGestureBuilt + size; }
};

bool readProject (const juce::File& file, ReadProject& read, juce::String& error)
{
    // The root's name is not checked: older projects may carry another.
    SafeXml::Outcome outcome;
    auto xml = SafeXml::load (file, ProjectFile::maximumFileSize, error, {}, &outcome);
    if (xml == nullptr)
        return false;
    read.size = outcome.size;

    auto* gesturesElement = xml->getChildByName (Keys::Gestures);
    auto* settingsElement = xml->getChildByName (Keys::ProjectSettings);
    if (gesturesElement == nullptr || settingsElement == nullptr)
    {
        error = TRANS ("The file is not a Sondrel project:") + " " + file.getFullPathName();
        return false;
    }

    // A graph too large for a track refuses the whole project: the open one stays.
    if (auto* filterGraphs = xml->getChildByName ("FilterGraphs"))
    {
        for (auto* graph : filterGraphs->getChildIterator())
        {
            if (auto checked = GraphFileCheck::check (*graph); checked.failed())
            {
                error = checked.getErrorMessage() + "\n" + file.getFullPathName();
                return false;
            }
        }
    }

    MemoryHeadroom::ensure (read.size * entryBytesPerTextByte);
    read.settings = juce::ValueTree::fromXml (*settingsElement);

    // Each entry's element goes once it is converted: the file's gestures are
    // never held twice.
    while (auto* entry = gesturesElement->getFirstChildElement())
    {
        if (entry->hasTagName (Keys::Gesture))
        {
            read.entries.push_back (juce::ValueTree::fromXml (*entry));
            LegacyProjectConversion::convertGestureEntry (read.entries.back(), nullptr);
        }
        gesturesElement->removeChildElement (entry, true);
    }

    if (auto* filterGraphs = xml->getChildByName ("FilterGraphs"))
    {
        xml->removeChildElement (filterGraphs, false);
        read.filterGraphs.reset (filterGraphs);
    }
    return true;
}

// The open project's settings and gesture entries, to put back should the
// change to another run out of memory. The entries are the very trees, so the
// undo history still finds them; the tracks' graphs are not touched before.
struct OpenProject
{
    juce::ValueTree settings;
    int settingsIndex = 0;
    std::vector<juce::ValueTree> entries;
    bool unchanged = false;

    explicit OpenProject (AudioMediator& document)
        : settings (document.getProjectTree().getChildWithName (Keys::ProjectSettings)),
          settingsIndex (document.getProjectTree().indexOf (settings)),
          unchanged (! document.treeHasUnsavedChanges())
    {
        for (auto entry : document.getGesturesTree())
            entries.push_back (entry);
    }

    // The gestures built for the other project go first, which gives back the
    // memory the open project's need again.
    void putBack (AudioMediator& document) const
    {
        document.clearGestures (false);
        document.deleteAllParamEnvelopeEditors();

        auto& projectTree = document.getProjectTree();
        projectTree.removeChild (projectTree.getChildWithName (Keys::ProjectSettings), nullptr);
        projectTree.addChild (settings, settingsIndex, nullptr);

        auto target = document.getGesturesTree();
        for (auto& entry : entries)
            target.appendChild (entry, nullptr);
        document.createParamEnvelopeEditorsFromProject();

        if (unchanged)
            document.markTreeUnchanged();
    }
};
} // namespace

bool ProjectFile::load (AudioMediator& document, const juce::File& file, juce::String& error)
{
    // Everything is read and checked before the open project changes; running
    // out of memory meanwhile leaves it as it was.
    ReadProject read;
    std::unique_ptr<OpenProject> previous;
    try
    {
        if (! readProject (file, read, error))
            return false;
        previous = std::make_unique<OpenProject> (document);
        MemoryHeadroom::ensure (read.roomToBuild());
    }
    catch (const std::bad_alloc&)
    {
        error = SafeXml::outOfMemoryMessage (file);
        return false;
    }

    const bool isOldProject = ! read.settings.hasProperty (Keys::Version);

    auto* player = DocumentContext::getSoundsPlayer();
    if (player != nullptr)
        player->setTransportState (SoundsPlayer::stopped);

    // The history goes at the end: nothing here needs to be undoable.
    const AudioMediator::ScopedBatch batch (document);
    try
    {
        document.clearGestures (false);
        document.deleteAllParamEnvelopeEditors();

        auto& projectTree = document.getProjectTree();
        projectTree.removeChild (projectTree.getChildWithName (Keys::ProjectSettings), nullptr);
        projectTree.addChild (read.settings, 0, nullptr);

        // The file's entries move into the project as they are.
        auto target = document.getGesturesTree();
        for (auto& entry : read.entries)
            target.appendChild (entry, nullptr);
        read.entries.clear();
    }
    catch (const std::bad_alloc&)
    {
        // Building the file's gestures took more memory than there is: the
        // open project comes back (the tracks were not touched yet).
        read = {};
        previous->putBack (document);
        error = SafeXml::outOfMemoryMessage (file);
        return false;
    }
    previous = nullptr;

    if (isOldProject)
    {
        // Old projects know no tracks: two new ones, every gesture on the first.
        document.resetTracks();
        for (auto* gesture : document.getGestures())
            gesture->routeToTrack (0);
    }
    else
    {
        // The curves first, then the graphs whose parameters they drive. A
        // graph that does not load leaves its track's own and says so.
        document.createParamEnvelopeEditorsFromProject();
        if (read.filterGraphs != nullptr && player != nullptr)
            for (int j = 0; j < player->getTrackGraphs().size(); ++j)
                player->getTrackGraphs()[j]->loadFromProject (*read.filterGraphs, j);
    }

    document.getUndoManager().clearUndoHistory();
    return true;
}
