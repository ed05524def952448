#pragma once

#include <juce_core/juce_core.h>

// The folders beside the program and the user's folders. Each is computed
// afresh from the application folder and the user's documents folder.
juce::File getApplicationFolder();
juce::File getDefaultSoundsFolder();
juce::File getSynthesisFolder();
juce::File getLanguagesFolder();
juce::File getDocumentationFolder();
juce::File getCompiledPluginsFolder();

juce::File getSondrelDocumentsFolder();
juce::File getProjectFilesFolder();
juce::File getRecordedSoundsFolder();
juce::File getUserSoundsFolder();

// This process's private temporary folder ("Sondrel-" plus 16 lower-case hex
// digits of a random number, mode 0700).
juce::File getTempFolder();
// Makes the temporary folder when this process has not made it yet, and
// returns it; juce::File() when it cannot be made. The folder this process
// made is removed at exit, when deleteTempFolder has not removed it before.
// The process holds a lock on it while it lives, and it holds the program's
// mark: a file ".Sondrel-folder" whose text is the folder's name and a line
// end. Both are made while the folder is still hidden (".Sondrel-<hex>"),
// before it is shown under its name. Where the file system has no locks on
// folders or cannot rename without replacing, the folder is made without them.
juce::File createTempFolder();
// Removes the temporary folders of this user's programs that ended without
// removing theirs (killed): those in the system's temporary folder, shown or
// still hidden, that have the exact name form and the mark, and that can be
// locked (no running program holds them, and the file system has locks).
// Anything else is never touched. A folder goes with what it holds on its own
// file system and mount, and a link in it as a link, never followed: a file
// system mounted anywhere inside, or a folder bound there, stays whole, with
// the folders that lead to it. Where the system does not tell mounts (before
// Linux 5.8, or where statx is refused), no folder inside is entered or
// removed: only the files beside them go.
void removeAbandonedTempFolders();

// Whether a call (a lock, an exclusive rename) failed because the file system
// does not offer it (NFS without locks, some FUSE file systems), rather than
// for what it was asked.
bool isUnsupportedByFileSystem (int error);

// Creates the project-files, recorded-sounds, temporary and user-sounds folders; failures are ignored.
void createUserFolders();
// Deletes the temporary folder this process created, with everything in it
// on its own file system and mount, as removeAbandonedTempFolders removes a
// folder: a link goes as a link, and what is mounted inside stays whole.
void deleteTempFolder();

// Stored paths use '\' separators. These convert between the stored form and a file.
juce::String storedPathToNative (const juce::String& storedPath);
juce::String nativePathToStored (const juce::String& nativePath);

// Resolves a stored relative path inside a library folder. The result is a regular
// file strictly inside the folder, or juce::File() when the path is absolute, starts
// with '~', has a ".." component, escapes the folder through a link, or names
// anything but an existing regular file.
juce::File resolveInsideFolder (const juce::File& folder, const juce::String& storedPath);

// What a stored path names inside a library folder, found by looking at the
// path alone (nothing is opened): the file resolveInsideFolder gives; nothing
// at all (a link to nothing counts as nothing); or something it refuses, that
// is a path it never takes or whatever else stands there (a folder, a device,
// a pipe, a link out of the folder).
enum class StoredPathTarget { file, nothing, refused };
StoredPathTarget findInsideFolder (const juce::File& folder, const juce::String& storedPath);
