/*
 * Replaces JUCE's file browser layout with fixed margins. The path row and the file-name row are
 * each at most 22 pixels high, and the list fills the band between them. An optional preview takes
 * the right third of that band. fileNameLabelWidth finds the label attached to the file-name box
 * among the box's siblings and measures its text, so the layout can push the box right.
 */
#include "app/FileBrowserLookAndFeel.h"

int FileBrowserLookAndFeel::fileNameLabelWidth (juce::TextEditor& filenameBox)
{
    // Only siblings of the box are searched, and the first label attached to it is used.
    if (auto* parent = filenameBox.getParentComponent())
        for (auto* child : parent->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getAttachedComponent() == &filenameBox)
                // As the label measures itself beside the box.
                return juce::roundToInt (getLabelFont (*label).getStringWidthFloat (label->getText()) + 0.5f)
                       + getLabelBorderSize (*label).getLeftAndRight();
    return 0;
}

void FileBrowserLookAndFeel::layoutFileBrowserComponent (juce::FileBrowserComponent& browser,
                                                         juce::DirectoryContentsDisplayComponent* fileList,
                                                         juce::FilePreviewComponent* preview,
                                                         juce::ComboBox* currentPathBox,
                                                         juce::TextEditor* filenameBox,
                                                         juce::Button* goUpButton)
{
    // Margins are 20 pixels left and right and 5 pixels top and bottom; a 500 by 400 browser gives
    // w = 460 and h = 390.
    const int x = 20, y = 5;
    const int w = juce::jmax (browser.getWidth() - 40, 0);
    const int h = juce::jmax (browser.getHeight() - 10, 0);

    const int rowHeight = juce::jmin (h, 22);
    if (currentPathBox != nullptr)
        currentPathBox->setBounds (x, y, juce::jmax (w - 50, 0), rowHeight);
    if (goUpButton != nullptr)
        goUpButton->setBounds (w - 24, y, 44, rowHeight);

    const int bottomHeight = juce::jmin (h - rowHeight, 22);
    if (filenameBox != nullptr)
    {
        // Its label ("file:") sits in the room left of the box: the box moves right when the label needs more.
        const int left = juce::jmax (x + 20, fileNameLabelWidth (*filenameBox));
        filenameBox->setBounds (left, y + h - bottomHeight, juce::jmax (x + w - left, 0), bottomHeight);
    }

    const int top = rowHeight + y;
    const int middleHeight = h - rowHeight - bottomHeight;
    int listWidth = w;
    if (preview != nullptr)
    {
        const int third = w / 3;
        preview->setBounds (x + w - third, top, third, middleHeight);
        listWidth = w - third;
    }

    if (auto* list = dynamic_cast<juce::Component*> (fileList))
        list->setBounds (x, top + 10, juce::jmax (listWidth, 0), juce::jmax (middleHeight - 20, 0));
}
