/*
 * Draws one gesture on the drawing view in two ways. paint uses juce::Graphics for the hover
 * frame, the selection dashes and a cached image of the name. paintAtRest writes the same dashes
 * and name, plus the pitch editor's kept curve line, straight into the canvas's pixel data. The
 * RestingPaint image installed on the gesture makes its normal painting draw nothing while the
 * canvas draws it at rest. prepareToPaintAtRest must run before paintAtRest, because paintAtRest
 * uses the cached name image, sprite and curve line without rebuilding them.
 */
#include "model/GesturePainter.h"

#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "model/DisplaySettings.h"
#include "model/Gesture.h"
#include "model/GestureCanvas.h"

#include <cmath>

//==============================================================================
// While the canvas draws a gesture at rest itself (see paintAtRest), the
// gesture and its children paint nothing; otherwise they paint as usual.
class GesturePainter::RestingPaint : public juce::CachedComponentImage
{
public:
    explicit RestingPaint (Gesture& g) : owner (g) {}

    void paint (juce::Graphics& g) override
    {
        auto* canvas = owner.getCanvas();
        if (canvas == nullptr || ! canvas->drawsGesturesAtRest() || ! owner.paintsAtRest())
            owner.paintEntireComponent (g, false);
    }

    // No bitmap is stored, so there is nothing to invalidate or release; returning true lets each
    // repaint request go ahead.
    bool invalidateAll() override { return true; }
    bool invalidate (const juce::Rectangle<int>&) override { return true; }
    void releaseResources() override {}

private:
    Gesture& owner;
};

juce::CachedComponentImage* GesturePainter::createRestingImage()
{
    return new RestingPaint (gesture);
}

//==============================================================================
juce::Colour GesturePainter::colourForGroup (int group)
{
    // Groups 1 to 16 take the shared group colours 0 to 15. Group 0 and every other number get one
    // fixed colour.
    if (group >= 1 && group <= 16)
        return getGroupColour (group - 1);
    return juce::Colour (0xffffa500);
}

void GesturePainter::paint (juce::Graphics& g)
{
    auto* view = gesture.getCanvas();
    if (view == nullptr)
        return;

    // In the display that shows only pitch curves, the gesture draws nothing of its own here.
    if (view->getDisplaySettings().onlyPitchCurvesAreDisplayed)
        return;

    const auto colour = colourForGroup (gesture.getGroup());
    const auto area = getNameArea().toFloat();
    const auto margin = (float) gesture.margin;
    auto* document = DocumentContext::getAudioMediator();
    const bool edited = document != nullptr && document->getEditedGesture() == &gesture;

    if (gesture.isHovered)
    {
        // The gesture being edited gets a stronger fill (alpha 128 instead of 51) and a fully
        // opaque outline. A drag over the gesture switches the outline to a fixed colour.
        g.setColour (colour.withAlpha ((juce::uint8) (edited ? 128 : 51)));
        g.fillRoundedRectangle (area, margin);
        g.setColour (gesture.isDragOver ? juce::Colour (0xffff0000) : colour.withAlpha ((juce::uint8) (edited ? 255 : 128)));
        g.drawRoundedRectangle (area, margin, 2.0f);
    }

    if (gesture.isSelected)
    {
        const float dashes[] = { 2.0f, 2.0f };
        g.setColour (view->getDisplaySettings().colour (1));
        g.drawDashedLine ({ area.getX(), area.getY(), area.getX(), area.getBottom() }, dashes, 2, 2.0f);
    }

    const auto nameArea = getNameArea();
    const auto& name = getNameImage();
    const juce::Graphics::ScopedSaveState saved (g);
    // The name image may be wider than the area; it is centred, and the clip cuts off whatever
    // spills over on either side.
    if (g.reduceClipRegion (nameArea))
    {
        g.setOpacity (1.0f);
        g.drawImageAt (name, nameArea.getX() + (nameArea.getWidth() - name.getWidth()) / 2,
                       nameArea.getY() + (nameArea.getHeight() - name.getHeight()) / 2);
    }
}

juce::Rectangle<int> GesturePainter::getNameArea() const
{
    // Inset by 2 pixels on each side and clamped at zero, so a gesture narrower than 4 pixels gets
    // an empty area.
    return { 2, 2, juce::jmax (gesture.getWidth() - 4, 0), juce::jmax (gesture.getHeight() - 4, 0) };
}

const juce::Image& GesturePainter::getNameImage()
{
    const auto* settings = DocumentContext::getDisplaySettings();
    // Without document settings, a default DisplaySettings supplies the name colour.
    const auto colour = settings != nullptr ? settings->colour (5) : DisplaySettings().colour (5);
    const auto& displayName = gesture.entry.getMirroredName();
    // Rebuilt only when the mirrored name or the colour has changed, so repeated frames reuse one
    // image and sprite.
    if (displayName == nameImageText && colour == nameImageColour && nameImage.isValid())
        return nameImage;

    const juce::Font font;
    // Far wider than any gesture's name area could show.
    constexpr int widest = 4096;
    // Two pixels wider than the text, to allow for the 1-pixel start offset. The width is clamped
    // between 1 and 4096 pixels, so an empty name still yields a valid image.
    const int width = juce::jlimit (1, widest, (int) std::ceil (font.getStringWidthFloat (displayName)) + 2);
    nameImage = juce::Image (juce::Image::ARGB, width, juce::jmax (1, (int) std::ceil (font.getHeight())), true,
                             juce::SoftwareImageType());
    {
        juce::Graphics g (nameImage);
        g.setColour (colour);
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, displayName, 1.0f, font.getAscent());
        glyphs.draw (g);
    }
    // The sprite is rebuilt together with the image, so paintAtRest draws the same pixels as
    // paint.
    nameSprite = CurveRaster::Sprite (nameImage);
    nameImageText = displayName;
    nameImageColour = colour;
    return nameImage;
}

//==============================================================================
void GesturePainter::prepareToPaintAtRest()
{
    // Called only to refresh the cached name image and sprite and the pitch editor's curve line,
    // all of which paintAtRest then draws as they are.
    getNameImage();
    if (auto* pitchEditor = gesture.getPitchEditor())
        pitchEditor->getCurveLine();
}

void GesturePainter::paintAtRest (juce::Image::BitmapData& canvasPixels, juce::Rectangle<int> clip)
{
    auto* view = gesture.getCanvas();
    // Works in canvas coordinates: the clip is cut to the gesture's bounds, and each area below is
    // shifted by the gesture's position.
    clip = clip.getIntersection (gesture.getBounds());
    if (view == nullptr || clip.isEmpty())
        return;

    // What paint and the pitch editor draw for a gesture at rest, in their order.
    if (! view->getDisplaySettings().onlyPitchCurvesAreDisplayed)
    {
        const auto area = getNameArea() + gesture.getPosition();
        if (gesture.isSelected)
        {
            // Dashes 2 pixels long with gaps of 2, 2 pixels wide, down the left edge.
            const auto colour = view->getDisplaySettings().colour (1);
            // Matches paint's dashed line, which is 2 pixels wide and centred on the left edge.
            // Rows step by 4 (2 drawn, 2 skipped), and the last dash is cut at the bottom, for
            // example to 1 pixel when only one row remains.
            for (int y = area.getY(); y < area.getBottom(); y += 4)
                CurveRaster::fillRect (canvasPixels, { area.getX() - 1, y, 2, juce::jmin (2, area.getBottom() - y) },
                                       colour, clip);
        }

        const auto& name = nameImage;
        // The cached sprite is centred as in paint and clipped to the name area.
        CurveRaster::drawSprite (canvasPixels, nameSprite, area.getX() + (area.getWidth() - name.getWidth()) / 2,
                                area.getY() + (area.getHeight() - name.getHeight()) / 2, clip.getIntersection (area));
    }

    auto* pitchEditor = gesture.getPitchEditor();
    // The kept curve line is drawn only while the pitch editor is visible, shifted to the editor's
    // place inside the gesture.
    if (pitchEditor->isVisible())
    {
        const auto editorArea = pitchEditor->getBounds() + gesture.getPosition();
        CurveRaster::strokePolyline (canvasPixels, pitchEditor->getKeptCurveLine(), editorArea.getPosition().toFloat(),
                                     pitchEditor->getCurveColour(), clip.getIntersection (editorArea));
    }
}
