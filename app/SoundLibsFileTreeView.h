#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// One sound library as a file tree: factory sounds (kind 1), user sounds (2),
// recorded sounds (3) or the synthesis library (6). Selecting an existing file
// or folder makes it the document's selected sound, stored with '\' separators
// relative to the library folder; a drag from the tree then carries the
// selected item's full path.
class SoundLibsFileTreeView : public juce::Component,
                              public juce::DragAndDropContainer,
                              public juce::FileBrowserListener
{
public:
    static constexpr const char* initialDragDescription = "Dragged from FileTreeView";

    explicit SoundLibsFileTreeView (int libraryKind);
    ~SoundLibsFileTreeView() override;

    // The library folder of a kind; juce::File() for a kind without one.
    static juce::File getRootFolderForKind (int kind);

    int getKind() const { return kind; }
    juce::File getRootFolder() const { return rootFolder; }
    juce::FileTreeComponent& getFileTree() { return fileTree; }
    juce::DirectoryContentsList& getContentsList() { return contentsList; }
    // Reads the folder again (after a recording, for example).
    void refresh() { contentsList.refresh(); }

    void paint (juce::Graphics& g) override;
    void resized() override;

    void selectionChanged() override;
    void fileClicked (const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked (const juce::File&) override {}
    void browserRootChanged (const juce::File&) override {}

private:
    int kind;
    juce::TimeSliceThread scanningThread { "audio file preview" };
    juce::DirectoryContentsList contentsList { nullptr, scanningThread };
    juce::FileTreeComponent fileTree { contentsList };
    juce::File rootFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundLibsFileTreeView)
};
