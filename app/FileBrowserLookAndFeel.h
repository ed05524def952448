#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The look of the program's file dialogs: a framed path row with the go-up
// button, the file list (with the preview, when there is one, on the right
// third) and the file-name box below.
class FileBrowserLookAndFeel : public juce::LookAndFeel_V4
{
public:
    void layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                     juce::DirectoryContentsDisplayComponent* fileList,
                                     juce::FilePreviewComponent* preview,
                                     juce::ComboBox* currentPathBox,
                                     juce::TextEditor* filenameBox,
                                     juce::Button* goUpButton) override;
};
