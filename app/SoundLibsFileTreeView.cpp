/*
 * Shows one sound library's folder as a file tree, filled by a low-priority scanning thread that
 * the destructor stops, waiting up to 2000 ms. When an existing file is selected, its full path
 * becomes the tree's drag description, and its path relative to the library's root folder, stored
 * with the library's kind, becomes the document's selected sound.
 */
#include "app/SoundLibsFileTreeView.h"
#include "model/DocumentContext.h"
#include "model/DisplaySettings.h"
#include "model/AudioMediator.h"
#include "base/Folders.h"
#include "base/SoundLocation.h"

juce::File SoundLibsFileTreeView::getRootFolderForKind (int kind)
{
    switch (kind)
    {
        case SoundLocation::factorySounds: return getDefaultSoundsFolder();
        case SoundLocation::userSounds: return getUserSoundsFolder();
        case SoundLocation::recordedSounds: return getRecordedSoundsFolder();
        case SoundLocation::synthesisLibrary: return getSynthesisFolder();
        // An unknown kind gives an empty File: the tree then gets no folder, and every selection
        // in it is ignored.
        default: return {};
    }
}

SoundLibsFileTreeView::SoundLibsFileTreeView (int libraryKind)
    : kind (libraryKind), rootFolder (getRootFolderForKind (libraryKind))
{
    if (rootFolder != juce::File())
        contentsList.setDirectory (rootFolder, true, true);
    contentsList.setFileFilter (nullptr);
    fileTree.refresh(); // its root item takes the folder just set
    scanningThread.startThread (juce::Thread::Priority::low);

    if (auto* settings = DocumentContext::getDisplaySettings())
        fileTree.setColour (juce::TreeView::backgroundColourId, settings->colour (3));
    addAndMakeVisible (fileTree);
    fileTree.addListener (this);
    fileTree.setDragAndDropDescription (initialDragDescription);
}

SoundLibsFileTreeView::~SoundLibsFileTreeView()
{
    fileTree.removeListener (this);
    scanningThread.stopThread (2000);
}

void SoundLibsFileTreeView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff696969).withAlpha ((juce::uint8) 0x99));
    if (auto* settings = DocumentContext::getDisplaySettings())
    {
        g.setColour (settings->colour (7));
        g.drawRoundedRectangle (getLocalBounds().toFloat(), 5.0f, 5.0f);
    }
}

void SoundLibsFileTreeView::resized()
{
    fileTree.setBounds (getLocalBounds().reduced (4)); // never negative
}

void SoundLibsFileTreeView::selectionChanged()
{
    const auto file = fileTree.getSelectedFile (0);
    // Nothing happens for an empty selection, a file that no longer exists, or a library with no
    // root folder, so the previous drag description and selected sound are kept.
    if (file.getFullPathName().isEmpty() || ! file.exists() || rootFolder == juce::File())
        return;

    fileTree.setDragAndDropDescription (file.getFullPathName());
    if (auto* document = DocumentContext::getAudioMediator())
        document->setSelectedSound (SoundLocation (nativePathToStored (file.getRelativePathFrom (rootFolder)), kind));
}
