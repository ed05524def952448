#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the program's file dialogs: a framed path row with the go-up
// button, the file list (with the preview, when there is one, on the right
// third) and the file-name box below, indented by 20 pixels or, when its label
// needs more (a longer translation of "file:"), by the label's width.
class FileBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                     juce::DirectoryContentsDisplayComponent* fileList,
                                     juce::FilePreviewComponent* preview,
                                     juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox,
                                     juce::Button* goUpButton) override;

    // The width the file-name box's label needs for its whole text; 0 without a label.
    int fileNameLabelWidth (juce::TextEditor& filenameBox);
};
