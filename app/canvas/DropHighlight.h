#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The drag-and-drop side shared by the canvas views: a view takes every drag of
// items or files and is marked from the moment one enters until it leaves or is
// dropped; each change of the mark repaints the view. What an item drop does is
// the view's own (it clears the mark first); dropped files do nothing more.
class DropHighlight : public juce::DragAndDropTarget,
                      public juce::FileDragAndDropTarget
{
public:
    explicit DropHighlight (juce::Component& viewToMark) : markedView (viewToMark) {}

    bool isDragOver() const { return dragOver; }
    // The mark: a red frame 3 pixels wide along the view's edges.
    void paintDropMark (juce::Graphics& g) const
    {
        if (! dragOver)
            return;
        g.setColour (juce::Colour (markColour));
        g.drawRect (markedView.getLocalBounds(), 3);
    }
    static constexpr juce::uint32 markColour = 0xffff0000;

    // juce::DragAndDropTarget
    bool isInterestedInDragSource (const SourceDetails&) override { return true; }
    void itemDragEnter (const SourceDetails&) override { setDragOver (true); }
    void itemDragExit (const SourceDetails&) override { setDragOver (false); }

    // juce::FileDragAndDropTarget
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void fileDragEnter (const juce::StringArray&, int, int) override { setDragOver (true); }
    void fileDragExit (const juce::StringArray&) override { setDragOver (false); }
    void filesDropped (const juce::StringArray&, int, int) override { setDragOver (false); }

protected:
    void setDragOver (bool isOver)
    {
        dragOver = isOver;
        markedView.repaint();
    }

private:
    juce::Component& markedView;
    bool dragOver = false;
};
