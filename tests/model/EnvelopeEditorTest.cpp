/*
 * Drives EnvelopeEditor directly with synthesized mouse events and paint calls, without a window
 * or message loop. The fixture wires a 220 x 120 editor to a flat three-point linear curve and a
 * change counter. changesSent flushes the editor's pending change messages before reading the
 * count, because nothing else would deliver them. The tests cover the pixel/curve mappings, hit
 * radius, inserting, picking, removing and dragging points, and notification. They also paint into
 * images to check what is drawn when locked or unlocked. A probing renderer checks that the
 * curve's lock is never held during a fill, and the last test checks that the editor falls inert
 * once its curve is destroyed.
 */
#include <gtest/gtest.h>

#include "model/EnvelopeEditor.h"

#include <thread>

namespace
{
using Curve = Envelope<double, double>;

// The ARGB colour the editor is given for its points; the paint tests search for exactly this
// colour.
constexpr int pointArgb = (int) 0xffdb7093;

// Builds an event whose event and original components are both c, with the same time for the press
// and the event. clicks lets the double-click tests pass 2.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods = {}, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, position, now, clicks, false);
}

struct ChangeCounter : juce::ChangeListener
{
    // ChangeBroadcaster coalesces pending messages, so this counts deliveries rather than calls
    // that post a change.
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// A 220 x 120 gesture-form editor (drawing area 10..210 by 10..110) on a
// flat linear curve at 0.5 from x 0 to 1, so the curve runs along y = 60.
struct EnvelopeEditorTest : ::testing::Test
{
    EnvelopeEditorTest()
    {
        curve.addPoint (0.0, 0.5);
        curve.addPoint (0.5, 0.5);
        curve.addPoint (1.0, 0.5);
        editor.setSize (220, 120);
        editor.setEnvelope (&curve);
        editor.setLocked (false);
        editor.addChangeListener (&changes);
    }

    ~EnvelopeEditorTest() override { editor.removeChangeListener (&changes); }

    void press (float x, float y, juce::ModifierKeys mods = {}) { editor.mouseDown (mouseAt (editor, { x, y }, mods)); }
    void drag (float x, float y) { editor.mouseDrag (mouseAt (editor, { x, y })); }
    void release (float x, float y) { editor.mouseUp (mouseAt (editor, { x, y })); }

    // Delivers queued change messages now, since the tests never run the message loop.
    int changesSent()
    {
        editor.dispatchPendingMessages();
        return changes.count;
    }

    // Interpolation mode 1 is linear; the constructor adds the three points.
    Curve curve { 1 };
    EnvelopeEditor editor { pointArgb };
    ChangeCounter changes;
};

// Paints only the editor's own paint output into a transparent image of its size.
juce::Image paintToImage (EnvelopeEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

bool hasColour (const juce::Image& image, juce::Colour colour)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y) == colour)
                return true;
    return false;
}

// The 1-pixel curve along y = 60 covers half of rows 59 and 60.
bool showsCurveAt (const juce::Image& image, int x, int y)
{
    const auto p = image.getPixelAt (x, y);
    return p.getAlpha() > 0 && p.getRed() == 0 && p.getGreen() == 0 && p.getBlue() > 0;
}

bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;
    return true;
}
} // namespace

// The drawing area spans pixels 10 to 210 for time 0 to the last x of 1, so 0.5 maps to 10 + 0.5 ×
// 200 = 110, and out-of-range times clamp to the edges. Value runs from 0 at pixel 110 up to 1 at
// pixel 10, so pixel 35 gives (110 − 35) / 100 = 0.75.
TEST_F (EnvelopeEditorTest, Mappings)
{
    EXPECT_DOUBLE_EQ (editor.timeToPixel (0.5), 110.0);
    EXPECT_DOUBLE_EQ (editor.timeToPixel (-3.0), 10.0);
    EXPECT_DOUBLE_EQ (editor.timeToPixel (3.0), 210.0);
    EXPECT_DOUBLE_EQ (editor.pixelToTime (110.0), 0.5);
    EXPECT_DOUBLE_EQ (editor.pixelToTime (0.0), 0.0);
    EXPECT_DOUBLE_EQ (editor.pixelToTime (500.0), 1.0);

    EXPECT_DOUBLE_EQ (editor.valueToPixel (0.5), 60.0);
    EXPECT_DOUBLE_EQ (editor.valueToPixel (2.0), 10.0);
    EXPECT_DOUBLE_EQ (editor.valueToPixel (-2.0), 110.0);
    EXPECT_DOUBLE_EQ (editor.pixelToValue (35.0), 0.75);
    EXPECT_DOUBLE_EQ (editor.pixelToValue (-40.0), 1.0);

    // When the two ends of the range are equal, the value 0.5 lands on the top edge.
    editor.setRange (0.3f, 0.3f);
    EXPECT_DOUBLE_EQ (editor.valueToPixel (0.5), 10.0);

    // With a last x of 0 there is no time span: every time maps to the left edge, and every pixel
    // maps to time 0.
    Curve lastAtZero (1);
    lastAtZero.addPoint (0.0, 0.5);
    editor.setEnvelope (&lastAtZero);
    EXPECT_DOUBLE_EQ (editor.timeToPixel (0.5), 10.0);
    EXPECT_DOUBLE_EQ (editor.pixelToTime (100.0), 0.0);

    // The second constructor argument selects the parameter form, which has no margin and draws 10
    // pixels to the left.
    EnvelopeEditor parameterForm (pointArgb, true);
    EXPECT_EQ (parameterForm.getMargin(), 0);
    EXPECT_EQ (parameterForm.getXOffset(), -10);
    EXPECT_EQ (editor.getXOffset(), 0);
}

// A locked editor rejects hits, so presses pass to whatever lies beneath it, and the curve is left
// unchanged.
TEST_F (EnvelopeEditorTest, LockedEditorLetsPressesThrough)
{
    editor.setLocked (true);
    EXPECT_FALSE (editor.hitTest (110, 60));
    press (110.0f, 58.0f);
    EXPECT_EQ (curve.points.size(), 3u);
    EXPECT_EQ (editor.getDraggedPoint(), -1);

    editor.setLocked (false);
    EXPECT_TRUE (editor.hitTest (60, 60));
    EXPECT_TRUE (editor.hitTest (60, 53));
    // The hit band is narrow: 7 pixels above the curve counts, while 9 above and 8 below do not.
    EXPECT_FALSE (editor.hitTest (60, 51)); // 9 pixels off the curve
    EXPECT_FALSE (editor.hitTest (60, 68));
}

TEST_F (EnvelopeEditorTest, PressOnTheCurveInsertsAPointThere)
{
    // Pixel x 60 gives time (60 − 10) / 200 = 0.25. The new point lands at index 1, between the
    // first and middle points, and takes the curve's value rather than the mouse's.
    press (60.0f, 55.0f); // 5 pixels above the curve, 50 from any point
    ASSERT_EQ (curve.points.size(), 4u);
    EXPECT_EQ (editor.getDraggedPoint(), 1);
    EXPECT_DOUBLE_EQ (curve.points[1].first, 0.25);
    EXPECT_DOUBLE_EQ (curve.points[1].second, 0.5); // the curve's own value

    // (80, 35) gives time (80 − 10) / 200 = 0.35 and value (110 − 35) / 100 = 0.75.
    drag (80.0f, 35.0f);
    EXPECT_DOUBLE_EQ (curve.points[1].first, 0.35);
    EXPECT_DOUBLE_EQ (curve.points[1].second, 0.75);

    release (80.0f, 35.0f);
    EXPECT_EQ (editor.getDraggedPoint(), -1);
    // One change message is sent for the whole gesture, on release.
    EXPECT_EQ (changesSent(), 1);

    press (60.0f, 69.0f); // 9 pixels away: nothing
    EXPECT_EQ (curve.points.size(), 4u);
    EXPECT_EQ (editor.getDraggedPoint(), -1);
}

TEST_F (EnvelopeEditorTest, PressNearAPointPicksOrRemovesIt)
{
    // A press 6 pixels left of and 2 below a point picks that point instead of inserting a new
    // one.
    press (104.0f, 62.0f); // near the middle point at (110, 60)
    EXPECT_EQ (editor.getDraggedPoint(), 1);
    EXPECT_EQ (curve.points.size(), 3u);
    release (104.0f, 62.0f);

    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    // With ctrl held, a press near a point removes it, but the first point is never removed.
    press (12.0f, 60.0f, ctrl); // first point stays
    EXPECT_EQ (curve.points.size(), 3u);
    EXPECT_EQ (editor.getDraggedPoint(), -1);

    press (112.0f, 61.0f, ctrl);
    EXPECT_EQ (curve.points.size(), 2u);
    EXPECT_EQ (editor.getDraggedPoint(), -1);
    release (112.0f, 61.0f);
    EXPECT_EQ (changesSent(), 1); // coalesced releases
}

TEST_F (EnvelopeEditorTest, DraggingKeepsEndsAndRange)
{
    // The first point keeps x 0 while dragged, and its value clamps to 1 at the top edge.
    press (10.0f, 60.0f);
    ASSERT_EQ (editor.getDraggedPoint(), 0);
    drag (90.0f, -50.0f); // right and above the top edge
    EXPECT_EQ (curve.points[0], std::make_pair (0.0, 1.0));

    press (110.0f, 60.0f);
    drag (400.0f, 200.0f); // past the last point and below the bottom
    // The middle point stops one epsilon before the last point's x, and its value clamps to 0
    // below the bottom edge.
    EXPECT_EQ (curve.points[1].first, 1.0 - std::numeric_limits<double>::epsilon());
    EXPECT_EQ (curve.points[1].second, 0.0);
}

TEST_F (EnvelopeEditorTest, ReleaseAndDoubleClickNotify)
{
    // A release notifies even when no point was picked.
    press (150.0f, 20.0f); // far from the curve: nothing picked
    release (150.0f, 20.0f);
    EXPECT_EQ (changesSent(), 1);

    // Double-clicking on a point removes it, and every double-click notifies, whether or not it
    // hit a point.
    editor.mouseDoubleClick (mouseAt (editor, { 110.0f, 60.0f }, {}, 2));
    EXPECT_EQ (curve.points.size(), 2u);
    EXPECT_EQ (changesSent(), 2);

    editor.mouseDoubleClick (mouseAt (editor, { 60.0f, 100.0f }, {}, 2)); // no point there
    EXPECT_EQ (curve.points.size(), 2u);
    EXPECT_EQ (changesSent(), 3);
}

TEST_F (EnvelopeEditorTest, TooSmallEditorNeitherEditsNorPaints)
{
    // Sizes narrower or shorter than the margins, and zero size, leave no drawing area.
    for (auto size : { juce::Point<int> (15, 120), juce::Point<int> (220, 20), juce::Point<int> (0, 0) })
    {
        editor.setSize (size.x, size.y);
        EXPECT_FALSE (editor.hasDrawingArea());
        EXPECT_FALSE (editor.hitTest (size.x / 2, size.y / 2));
        // Neither a press nor a drag may move or insert a point without a drawing area.
        press ((float) size.x / 2, (float) size.y / 2);
        drag (0.0f, 0.0f);
        EXPECT_EQ (curve.points.size(), 3u);
        EXPECT_EQ (curve.points[1], std::make_pair (0.5, 0.5));
        // A zero-sized image cannot be made, so painting is only checked for the non-zero sizes.
        if (size.x > 0 && size.y > 0)
            EXPECT_TRUE (isBlank (paintToImage (editor)));
    }
}

TEST_F (EnvelopeEditorTest, PaintsPointsOnlyWhenUnlocked)
{
    const auto pointColour = juce::Colour ((juce::uint32) pointArgb);
    const auto curveColour = juce::Colour (0xff0000ff);
    // A pure blue curve lets showsCurveAt tell curve ink apart from the points and the background.
    editor.setCurveColour ((int) curveColour.getARGB());

    for (int mode : { 0, 1, 2 })
    {
        curve.interpolation = mode;
        editor.setLocked (false);
        auto unlocked = paintToImage (editor);
        // The middle point (0.5, 0.5) is drawn in exactly its colour at pixel (110, 60).
        EXPECT_EQ (unlocked.getPixelAt (110, 60), pointColour) << mode;
        EXPECT_TRUE (showsCurveAt (unlocked, 60, 60)) << mode;

        editor.setLocked (true);
        auto locked = paintToImage (editor);
        EXPECT_FALSE (hasColour (locked, pointColour)) << mode;
        EXPECT_TRUE (showsCurveAt (locked, 60, 60)) << mode;
        // Pixel (60, 30) lies well above the curve, so no curve ink may reach it.
        EXPECT_FALSE (showsCurveAt (locked, 60, 30)) << mode;
    }

    Curve lastAtZero (1);
    lastAtZero.addPoint (0.0, 0.5);
    editor.setEnvelope (&lastAtZero);
    // A curve whose last x is 0 has no time span, and nothing is painted.
    EXPECT_TRUE (isBlank (paintToImage (editor)));

    // A last x so small (as a file can hold) that x / width is 0 still paints, and ends.
    Curve tiny (2);
    tiny.addPoint (0.0, 0.5);
    // 1.0e-322 is a subnormal double: a positive span that still divides down to 0.
    tiny.addPoint (1.0e-322, 0.5);
    editor.setEnvelope (&tiny);
    EXPECT_FALSE (isBlank (paintToImage (editor)));
}

// Fills like the software renderer and asks another thread, at every fill,
// whether the curve's lock is free.
struct LockProbingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    // Keeps a reference to the curve's lock so every fill can test it.
    LockProbingRenderer (const juce::Image& image, const juce::CriticalSection& lockToProbe)
        : juce::LowLevelGraphicsSoftwareRenderer (image), lock (lockToProbe) {}

    void fillPath (const juce::Path& path, const juce::AffineTransform& transform) override
    {
        // The probe runs on another thread because juce::CriticalSection is re-entrant. A tryEnter
        // on the painting thread would succeed even while that same thread held the lock.
        std::thread ([this]
        {
            if (lock.tryEnter())
                lock.exit();
            else
                ++fillsWithLockHeld;
        }).join();
        // Each fill is counted, then drawn as the software renderer would draw it.
        ++fills;
        juce::LowLevelGraphicsSoftwareRenderer::fillPath (path, transform);
    }

    const juce::CriticalSection& lock;
    int fills = 0, fillsWithLockHeld = 0;
};

// In every interpolation mode, painting must make at least one fill, and no fill may run while the
// curve's lock is held.
TEST_F (EnvelopeEditorTest, PaintingLeavesTheCurveFreeForTheAudioThread)
{
    for (int mode : { 0, 1, 2 })
    {
        curve.interpolation = mode;
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        LockProbingRenderer renderer (image, curve.lock);
        juce::Graphics g (renderer);
        editor.paint (g);
        EXPECT_GT (renderer.fills, 0) << mode;
        EXPECT_EQ (renderer.fillsWithLockHeld, 0) << mode;
    }
}

TEST_F (EnvelopeEditorTest, ParameterFormDrawsAndPicksAtTheShiftedPlace)
{
    // A 200 x 100 parameter-form editor has no margin and shifts its drawing 10 pixels left.
    EnvelopeEditor parameter (pointArgb, true);
    parameter.setSize (200, 100);
    parameter.setEnvelope (&curve);
    parameter.setLocked (false);

    // The middle point (x 0.5 of 1) maps to pixel 100 and shows at 90.
    auto image = paintToImage (parameter);
    // Value 0.5 maps to pixel row 50 with no margin.
    EXPECT_EQ (image.getPixelAt (90, 50), juce::Colour ((juce::uint32) pointArgb));

    // A press where the point is drawn picks it, so hit testing applies the same 10-pixel shift.
    parameter.mouseDown (mouseAt (parameter, { 90.0f, 50.0f }));
    EXPECT_EQ (parameter.getDraggedPoint(), 1);
    // Pixel 140 shifts back to 150, giving time 150 / 200 = 0.75, and row 25 gives value (100 −
    // 25) / 100 = 0.75.
    parameter.mouseDrag (mouseAt (parameter, { 140.0f, 25.0f }));
    EXPECT_DOUBLE_EQ (curve.points[1].first, 0.75);
    EXPECT_DOUBLE_EQ (curve.points[1].second, 0.75);
}

TEST_F (EnvelopeEditorTest, DeletedEnvelopeLeavesAnInertEditor)
{
    {
        // The curve is destroyed at the end of this block while the editor still points at it.
        Curve shortLived (1);
        shortLived.addPoint (0.0, 0.5);
        shortLived.addPoint (1.0, 0.5);
        editor.setEnvelope (&shortLived);
        EXPECT_EQ (editor.getEnvelope(), &shortLived);
    }
    // The editor notices the destruction and drops its curve on its own, so later events find no
    // curve to touch.
    EXPECT_EQ (editor.getEnvelope(), nullptr);
    EXPECT_FALSE (editor.hitTest (60, 60));
    press (60.0f, 60.0f);
    drag (70.0f, 40.0f);
    editor.mouseDoubleClick (mouseAt (editor, { 60.0f, 60.0f }, {}, 2));
    EXPECT_TRUE (isBlank (paintToImage (editor)));
    // With no curve, the tooltip reads "null".
    EXPECT_EQ (editor.getTooltip(), "null");
}
