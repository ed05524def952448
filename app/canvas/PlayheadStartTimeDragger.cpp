/*
 * Handles the playhead start marker's mouse input and drawing. Pressing puts the player into its
 * dragging-start state. Dragging moves the marker's left edge to the pointer, within the limits
 * the constrainer got in resized, and then tells the parent display area. Releasing stops the
 * player. The wheel is passed to the parent, and only the thin line and the handle at its bottom
 * answer to the mouse.
 */
#include "app/canvas/PlayheadStartTimeDragger.h"
#include "app/canvas/DisplayArea.h"
#include "model/DocumentContext.h"
#include "audio/SoundsPlayer.h"

PlayheadStartTimeDragger::PlayheadStartTimeDragger()
{
    setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
}

void PlayheadStartTimeDragger::mouseDown (const juce::MouseEvent&)
{
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->setTransportState (SoundsPlayer::draggingStart);
}

void PlayheadStartTimeDragger::mouseDrag (const juce::MouseEvent& e)
{
    auto* area = dynamic_cast<DisplayArea*> (getParentComponent());
    if (area == nullptr)
        return;

    // The left edge follows the pointer; the constrainer keeps the marker level
    // and at most half its width past either edge of the canvas.
    const int x = e.getEventRelativeTo (area).getPosition().x;
    // All four stretch flags are false, so this counts as a move and the constrainer only applies
    // the onscreen limits.
    constrainer.setBoundsForComponent (this, getBounds().withX (x), false, false, false, false);
    area->startMarkerMoved();
}

void PlayheadStartTimeDragger::mouseUp (const juce::MouseEvent&)
{
    if (auto* player = DocumentContext::getSoundsPlayer())
        player->setTransportState (SoundsPlayer::stopped);
}

void PlayheadStartTimeDragger::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Converts the event to the parent's coordinates so that the wheel acts on the parent as if
    // the marker were not there.
    if (auto* area = getParentComponent())
        area->mouseWheelMove (e.getEventRelativeTo (area), wheel);
}

bool PlayheadStartTimeDragger::hitTest (int x, int y)
{
    // The first four pixels across answer at any height, so the line can be grabbed anywhere along
    // it; the rest of the width answers only in the handle row.
    if (x >= 0 && x < 4)
        return true;
    return x >= 0 && x < markerWidth && y >= getHeight() - handleHeight && y < getHeight();
}

void PlayheadStartTimeDragger::paint (juce::Graphics& g)
{
    // The parent's height is used when there is a parent, so the handle is drawn relative to the
    // parent's bottom.
    const float h = (float) (getParentComponent() != nullptr ? getParentHeight() : getHeight());

    // The handle and the line, as one shape: where they overlap is filled once.
    juce::RectangleList<float> marker;
    marker.addWithoutMerging ({ 0.0f, 0.0f, 3.0f, h - (float) handleHeight });
    marker.addWithoutMerging ({ 0.0f, h - (float) handleHeight, (float) markerWidth, (float) handleHeight });
    g.setColour (juce::Colour (0xffff4500).withAlpha ((juce::uint8) 0xbf));
    g.fillRectList (marker);

    juce::Path triangle;
    triangle.addTriangle (0.0f, h - (float) handleHeight, 0.0f, h, (float) markerWidth, h - (float) handleHeight / 2.0f);
    g.setColour (juce::Colours::white);
    g.fillPath (triangle);
}

void PlayheadStartTimeDragger::resized()
{
    // Keeps the whole height on screen and all but 15 pixels of the width at each side; for a
    // 30-pixel marker, at most half of it can go past either edge.
    constrainer.setMinimumOnscreenAmounts (getHeight(), getWidth() - 15, getHeight(), getWidth() - 15);
}
