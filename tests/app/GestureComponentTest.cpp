/*
 * Exercises the gesture component on the main window's drawing view: placement and visibility, hit
 * testing per tool, hover, clicks, drags, edge resizing, menus, file drops and painting. A fixture
 * fixes the view range and tool, draws gestures through the document from three points, and drives
 * them either by calling their mouse handlers with hand-built events or, for hover, through the
 * window peer's own mouse handling. Results are read back from each gesture's state tree, its
 * bounds, the document's edited gesture and lasso selection, and rendered images. Posted refreshes
 * need pumpMessages before bounds or visibility are checked.
 */
#include "MainWindowFixture.h"
#include "base/Folders.h"
#include "base/Keys.h"

namespace
{
// Default sound for draw; a gesture made from it counts as an oscillator and refuses file drops,
// unlike one with a factory sound.
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

// Gestures on the drawing view at 100 pixels a second from 0 s and 15 pixels a
// semitone from pitch 40 to 90, in the select tool.
struct GestureComponent : MainWindowFixture
{
    // With this range the view spans 1000 by 750 pixels: 10 s at 100 pixels a second, 50 semitones
    // at 15 pixels each.
    GestureComponent()
    {
        // The arguments are start time, lowest pitch, time span and pitch span, matching the scale
        // the tests compute bounds from.
        view().setViewRange (0.0f, 40.0f, 10.0f, 50.0f);
        AppContext::setToolMode (DisplayGestures::selectTool);
        // Lets the refresh posted by the range change run before a test draws anything.
        pumpMessages (20);
    }

    // The tool mode is set through a static call, so it outlives the fixture and would leak into
    // the next test without this reset.
    ~GestureComponent() override { AppContext::setToolMode (0); }

    // A gesture from start to start + length between the two pitches.
    Gesture* draw (float start, float length, float low, float high, const SoundLocation& sound = sine)
    {
        // Three points make a tent: low at both ends and high at the middle, so the drawing covers
        // exactly low..high over start..start+length.
        Gesture::DrawnPoints points;
        points.add ({ start, low });
        points.add ({ start + length / 2, high });
        points.add ({ start + length, low });
        // May return nullptr, so callers that go on to dereference assert on the result first.
        auto* gesture = document.createGestureFromDrawing (sound, points);
        if (gesture != nullptr)
            view().showNewGesture (gesture);
        return gesture;
    }

    // Moves the pointer to a point of the drawing view through the window's own
    // mouse handling, which tells the components it leaves and enters. The
    // window lies right of the screen's middle, away from the real pointer.
    void pointTo (juce::Point<int> inView)
    {
        // handleMouseEvent needs a peer, so the content is put on the desktop once, at x 1000, the
        // first time a test points.
        if (content->getPeer() == nullptr)
        {
            content->setTopLeftPosition (1000, 0);
            content->addToDesktop (0);
            content->setVisible (true);
        }
        // The peer takes positions in the content's coordinates, so the view point is converted
        // through the component tree.
        const auto position = content->getLocalPoint (&view(), inView).toFloat();
        // Passing no modifiers and no buttons makes this a plain move, so only enter, exit and
        // move callbacks fire.
        content->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, {},
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // A mouse event on the gesture at a point of the drawing view.
    juce::MouseEvent on (Gesture& g, juce::Point<int> atInView, bool dragged = false, juce::ModifierKeys mods = {})
    {
        // The press time and the event time are the same, so the event never looks like a long
        // press or a late drag.
        const auto now = juce::Time::getCurrentTime();
        // Subtracting the gesture's position turns a view point into gesture-local coordinates,
        // valid because the gesture is a direct child of the view.
        const auto local = (atInView - g.getPosition()).toFloat();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &g, &g, now,
                                 local, now, 1, dragged);
    }

    // Press at a point of the gesture, drag by the offset in steps, release.
    void drag (Gesture& g, juce::Point<int> offset, juce::ModifierKeys mods = {}, int steps = 3)
    {
        // The press is at the centre of the bounds, which lies inside the box and away from the
        // right-edge border.
        const auto from = g.getBounds().getCentre();
        g.mouseDown (on (g, from, false, mods));
        // Intermediate points use integer division, so for an offset of (10, 0) in 3 steps they
        // fall at 3, 6 and 10 pixels; the release always lands at the full offset.
        for (int i = 1; i <= steps; ++i)
            g.mouseDrag (on (g, from + offset * i / steps, true, mods));
        g.mouseUp (on (g, from + offset, true, mods));
    }

    // Both helpers read the stored state tree rather than the component's cached fields, so they
    // check what was actually committed.
    static double cue (Gesture* g) { return (double) g->getState()[Keys::CueTime]; }
    static double low (Gesture* g) { return (double) g->getState()[Keys::MinMidics]; }
};
} // namespace

// Bounds come from time and pitch plus a 10-pixel margin each side: a spans 1..3 s and 60..66, so
// x is 100 - 10 = 90, width 200 + 20 = 220, y is (90 - 66) * 15 - 10 = 350, height 6 * 15 + 20 =
// 110.
TEST_F (GestureComponent, PlacedOverItsSpanAndBoxWithAMargin)
{
    auto* a = draw (1.0f, 2.0f, 60.0f, 66.0f);
    // For b: x is 50 - 10 = 40, width 25 + 20 = 45, y is (90 - 72) * 15 - 10 = 260, height 3 * 15
    // + 20 = 65.
    auto* b = draw (0.5f, 0.25f, 70.0f, 71.0f); // widened to a 3-semitone box, 69..72
    ASSERT_NE (a, nullptr);
    ASSERT_NE (b, nullptr);

    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (90, 350, 220, 110));
    EXPECT_EQ (b->getBounds(), juce::Rectangle<int> (40, 260, 45, 65));
    EXPECT_TRUE (a->isVisible());

    // The view moves: the gestures follow once the posted refresh has run.
    view().setViewRange (1.0f, 40.0f, 10.0f, 50.0f);
    pumpMessages (20);
    // The view now starts at 1 s, so a's left edge moves 100 pixels, to 0 - 10 = -10, while its y
    // and size stay the same.
    EXPECT_EQ (a->getBounds(), juce::Rectangle<int> (-10, 350, 220, 110));
}

// Tool 0 is the only mode here in which the gesture claims hits; other tools let the press fall
// through to the view.
TEST_F (GestureComponent, OnlyTheSelectToolHitsAGesture)
{
    auto* g = draw (1.0f, 2.0f, 60.0f, 66.0f);
    for (int tool : { 0, 1, 2 })
    {
        AppContext::setToolMode (tool);
        // The point 50,50 is local to the gesture and lies inside its 220 by 110 box.
        EXPECT_EQ (g->hitTest (50, 50), tool == 0) << tool;
        // Over the gesture, the view gets the press in the other tools.
        auto* hit = view().getComponentAt (g->getBounds().getCentre());
        // A child such as an editor counts as a hit on the gesture too.
        EXPECT_EQ (hit == g || (hit != nullptr && g->isParentOf (hit)), tool == 0) << tool;
    }
}

TEST_F (GestureComponent, HoverShowsTheAmplitudeCurveAndBorderUnlessEditing)
{
    auto* g = draw (1.0f, 2.0f, 60.0f, 66.0f);
    // Hover shows the amplitude editor and the border together; the pitch editor is visible even
    // without hover.
    auto shown = [g] { return g->getAmplitudeEditor()->isVisible() && g->getBorder().isVisible(); };
    EXPECT_FALSE (shown());
    EXPECT_TRUE (g->getPitchEditor()->isVisible());

    pointTo (g->getBounds().getCentre());
    EXPECT_TRUE (shown());
    // Five pixels past the bottom-right corner lies outside the box, so the pointer leaves the
    // gesture.
    pointTo (g->getBounds().getBottomRight() + juce::Point<int> (5, 5));
    EXPECT_FALSE (shown());

    // Editing freezes the hover state.
    g->startEditing();
    pointTo (g->getBounds().getCentre());
    // The last hover state was "not hovered", and editing keeps it even with the pointer back over
    // the centre.
    EXPECT_FALSE (g->getIsHovered());
}

TEST_F (GestureComponent, LeavingThroughTheBorderOrAnOverlappingGestureEndsTheHighlight)
{
    // a spans 90..310 pixels; b, drawn later, lies over a's right part from 240.
    auto* a = draw (1.0f, 2.0f, 60.0f, 66.0f);
    // The vertical centre of a's box, used for every move so only x decides what is under the
    // pointer.
    const int y = a->getBounds().getCentreY();

    // Onto the right-edge border, a child: still over the gesture; then out.
    pointTo ({ 150, y });
    EXPECT_TRUE (a->getIsHovered());
    // Three pixels left of a's right edge, at 307, falls on the border child, which must not end
    // a's hover.
    pointTo ({ a->getRight() - 3, y });
    ASSERT_EQ (juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse(), &a->getBorder());
    EXPECT_TRUE (a->getIsHovered());
    // Twenty pixels right of the edge is past both the border and the margin, so a loses hover and
    // hides its border.
    pointTo ({ a->getRight() + 20, y });
    EXPECT_FALSE (a->getIsHovered());
    EXPECT_FALSE (a->getBorder().isVisible());

    // From a onto b where b covers a.
    auto* b = draw (2.5f, 2.0f, 60.0f, 66.0f);
    pointTo ({ 150, y });
    EXPECT_TRUE (a->getIsHovered());
    // At x 280 both boxes contain the point but b is on top, so the pointer enters b and leaves a.
    pointTo ({ 280, y });
    EXPECT_TRUE (b->getIsHovered());
    EXPECT_FALSE (a->getIsHovered());
}

// A press and release with no movement switches the edited gesture from a to b without touching
// b's state or bounds.
TEST_F (GestureComponent, AClickMakesTheGestureEditedAndChangesNoData)
{
    auto* a = draw (1.0f, 2.0f, 60.0f, 66.0f);
    auto* b = draw (4.0f, 1.0f, 60.0f, 66.0f);
    document.setEditedGesture (a);
    b->setSelected (false);
    // A deep copy, so later changes to b's state cannot alter the snapshot being compared.
    const auto before = b->getState().createCopy();
    const auto bounds = b->getBounds();

    const auto centre = b->getBounds().getCentre();
    b->mouseDown (on (*b, centre));
    b->mouseUp (on (*b, centre));
    EXPECT_EQ (document.getEditedGesture(), b);
    EXPECT_TRUE (b->getIsEditing());
    EXPECT_FALSE (a->getIsEditing());
    EXPECT_TRUE (b->getState().isEquivalentTo (before));
    EXPECT_EQ (b->getBounds(), bounds);
}

// Each case gives the pixel offset and the expected change in cue time (1/100 s per pixel) and in
// lowest pitch (-1/15 semitone per downward pixel). Offsets up to 9.9 pixels change nothing; 10
// pixels commits the whole offset.
TEST_F (GestureComponent, ReleaseCommitsTheWholeOffsetOnlyBeyondNinePixels)
{
    // dt is the expected change in seconds, dp in semitones.
    struct Case { juce::Point<int> offset; double dt, dp; };
    const Case cases[] = {
        { { 9, 0 }, 0.0, 0.0 },
        { { 7, 7 }, 0.0, 0.0 },      // 9.9 pixels: nothing
        { { 5, 0 }, 0.0, 0.0 },      // dragged, but too short: the component goes back
        { { 6, 8 }, 0.06, -8.0 / 15.0 },
        { { 10, 0 }, 0.1, 0.0 },     // sideways: the pitch stays exactly
        { { 0, -15 }, 0.0, 1.0 },
        { { 250, 45 }, 2.5, -3.0 },
    };
    for (auto& c : cases)
    {
        // The pitches are not whole semitones, so a shift that rounded to semitones would show up
        // in dp.
        auto* g = draw (1.0f, 2.0f, 60.3f, 66.7f);
        const auto bounds = g->getBounds();
        const double cue0 = cue (g), low0 = low (g);

        drag (*g, c.offset);
        EXPECT_NEAR (cue (g) - cue0, c.dt, 1e-5) << c.offset.toString();
        EXPECT_NEAR (low (g) - low0, c.dp, 1e-5) << c.offset.toString();
        // For the unchanged cases, exact equality and equal bounds show the gesture went back to
        // where it was, not just close.
        if (c.dt == 0.0 && c.dp == 0.0)
        {
            EXPECT_EQ (cue (g), cue0);
            EXPECT_EQ (g->getBounds(), bounds) << c.offset.toString();
        }
        // A sideways drag must leave the pitch bit-for-bit the same, not merely within the
        // tolerance.
        if (c.dp == 0.0)
            EXPECT_EQ (low (g), low0) << c.offset.toString();
    }
}

// A gesture in a group drags its group; a selected gesture drags the whole selection; either way
// one undo restores all.
TEST_F (GestureComponent, DraggingMovesTheGroupOrTheSelectionAsOneUndoStep)
{
    auto* a = draw (1.0f, 1.0f, 60.0f, 64.0f);
    auto* b = draw (3.0f, 1.0f, 62.0f, 66.0f);
    auto* c = draw (5.0f, 1.0f, 50.0f, 54.0f);
    a->setGroup (2);
    b->setGroup (2);
    document.getUndoManager().beginNewTransaction();

    // An unselected gesture of group 2 moves its whole group.
    drag (*a, { 100, 0 });
    EXPECT_DOUBLE_EQ (cue (a), 2.0);
    EXPECT_DOUBLE_EQ (cue (b), 4.0);
    EXPECT_DOUBLE_EQ (cue (c), 5.0);
    // b's component is repositioned as well as its state, to its new time minus the margin.
    EXPECT_EQ (b->getBounds().getX(), view().timeToX (4.0f) - b->getMargin());

    document.getUndoManager().undo();
    EXPECT_DOUBLE_EQ (cue (a), 1.0);
    EXPECT_DOUBLE_EQ (cue (b), 3.0);
    // The component's cached cue time follows the undo too, not only the state tree.
    EXPECT_DOUBLE_EQ (b->getCueTime(), 3.0);

    // A selected gesture moves the selection, group or not.
    document.getUndoManager().beginNewTransaction();
    for (auto* g : { a, c })
    {
        g->setSelected (true);
        view().getLassoSelection().addToSelection (g);
    }
    // Dragging c up 30 pixels raises a and c by 2 semitones; b, in a's group but unselected, keeps
    // its 62 from before.
    drag (*c, { 0, -30 });
    EXPECT_DOUBLE_EQ (low (a), 62.0);
    EXPECT_DOUBLE_EQ (low (c), 52.0);
    EXPECT_DOUBLE_EQ (low (b), 62.0);
}

// Alt-drag leaves a new copy at the start position and moves the original together with its group.
TEST_F (GestureComponent, AltDragLeavesOneCopyBehindAndMovesTheGroup)
{
    auto* a = draw (1.0f, 1.0f, 60.0f, 64.0f);
    auto* b = draw (3.0f, 1.0f, 62.0f, 66.0f);
    a->setGroup (3);
    b->setGroup (3);
    const auto uuidOfA = a->getState()[Keys::UUID].toString();

    // Six steps of 200 pixels is 2 s, so a goes from 1 to 3 s and b from 3 to 5 s.
    drag (*a, { 200, 0 }, juce::ModifierKeys::altModifier, 6);
    ASSERT_EQ (document.getGestures().size(), 3);
    // The copy is the last gesture in the document's list, with its own UUID.
    auto* copy = document.getGestures().getLast();
    EXPECT_NE (copy->getState()[Keys::UUID].toString(), uuidOfA);
    EXPECT_EQ (copy->getDisplayName(), "Sine-2"); // Sine and Sine-1 are taken

    // The copy stays where the original was; the group moved without it.
    EXPECT_DOUBLE_EQ (cue (copy), 1.0);
    EXPECT_DOUBLE_EQ (cue (a), 3.0);
    EXPECT_DOUBLE_EQ (cue (b), 5.0);
    EXPECT_EQ (copy->getBounds().getX(), view().timeToX (1.0f) - copy->getMargin());

    // The dragged gesture stays the edited one, so Delete removes it and not the copy.
    EXPECT_EQ (document.getEditedGesture(), a);
    EXPECT_FALSE (copy->getIsEditing());
    // The command run removes the edited gesture, which is a, so two remain and the copy is one of
    // them.
    perform (202);
    ASSERT_EQ (document.getGestures().size(), 2);
    EXPECT_TRUE (document.getGestures().contains (copy));
}

// Dragging the border's right edge changes only the length, at 100 pixels a second, and never
// below one pixel: -1000 pixels gives 0.01 s instead of a negative length.
TEST_F (GestureComponent, RightEdgeSetsTheLengthAtLeastOnePixel)
{
    struct Case { int dx; double length; };
    const Case cases[] = { { 0, 2.0 }, { 50, 2.5 }, { -120, 0.8 }, { -1000, 0.01 } };
    for (auto& c : cases)
    {
        auto* g = draw (1.0f, 2.0f, 60.0f, 66.0f);
        // Hover makes the border visible, so its size and edge are set before the press.
        g->mouseEnter (on (*g, g->getBounds().getCentre()));
        auto& border = g->getBorder();
        // Three pixels in from the border's right edge, at half its height, is where the resize
        // handle sits.
        const juce::Point<float> edge ((float) border.getWidth() - 3.0f, (float) border.getHeight() / 2.0f);
        const auto now = juce::Time::getCurrentTime();
        // The press point is always the edge, and only events away from it are flagged as drags.
        auto event = [&] (juce::Point<float> at)
        {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, {},
                                     juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &border, &border,
                                     now, edge, now, 1, at != edge);
        };
        juce::Component& resizer = border; // the framework's handlers are protected there
        resizer.mouseDown (event (edge));
        resizer.mouseDrag (event (edge + juce::Point<float> ((float) c.dx, 0.0f)));
        resizer.mouseUp (event (edge + juce::Point<float> ((float) c.dx, 0.0f)));
        // Runs the border's pending updates so the length is settled before it is read.
        border.dispatchPendingMessages();

        EXPECT_NEAR ((double) g->getState()[Keys::CueLength], c.length, 1e-5) << c.dx;
        // The start time stays at 1 s in every case, so only the right end moves.
        EXPECT_DOUBLE_EQ (cue (g), 1.0) << c.dx;
        EXPECT_NEAR (g->getCueLength(), c.length, 1e-5) << c.dx;
    }
}

// A gesture is shown only when its span overlaps the view's time range; edge spans 9.5..11.5 s and
// so is in 0..10 s but not in 15..25 s.
TEST_F (GestureComponent, OnlyGesturesInTheViewAreShown)
{
    auto* near = draw (1.0f, 2.0f, 60.0f, 66.0f);
    auto* far = draw (20.0f, 2.0f, 60.0f, 66.0f);
    auto* edge = draw (9.5f, 2.0f, 60.0f, 66.0f); // half in the view
    EXPECT_TRUE (near->isVisible());
    EXPECT_FALSE (far->isVisible());
    EXPECT_TRUE (edge->isVisible());

    view().setViewRange (15.0f, 40.0f, 10.0f, 50.0f);
    pumpMessages (20);
    EXPECT_FALSE (near->isVisible());
    EXPECT_TRUE (far->isVisible());
    EXPECT_FALSE (edge->isVisible());
    // From a view start of 15 s, far's start of 20 s is at 500 pixels, minus the 10-pixel margin.
    EXPECT_EQ (far->getBounds(), juce::Rectangle<int> (490, 350, 220, 110));
}

TEST_F (GestureComponent, ARestingLookIsRenewedWhenWhatItShowsChanges)
{
    // A gesture at rest is drawn by the view straight into its pixels; what it shows
    // must still follow every change.
    auto* g = draw (1.0f, 2.0f, 60.0f, 66.0f);
    // With no edited gesture, g can be painted at rest by the view.
    document.setEditedGesture (nullptr);
    const auto area = g->getBounds();
    auto snapshot = [this, area] { return view().createComponentSnapshot (area); };
    // Counts exact colour matches only, so blended edge pixels of the selection mark are not
    // counted.
    auto countColour = [] (const juce::Image& image, juce::Colour colour)
    {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y) == colour ? 1 : 0;
        return count;
    };
    const auto selectionColour = view().getDisplaySettings().colour (1);

    const auto before = snapshot();
    EXPECT_TRUE (g->paintsAtRest());
    EXPECT_EQ (countColour (before, selectionColour), 0);

    // Selected: the mark appears at once.
    g->setSelected (true);
    // Selection must show in the next snapshot without pumping messages.
    EXPECT_GT (countColour (snapshot(), selectionColour), 10);

    // Only the pitch curves: the mark and the name go.
    view().getDisplaySettings().onlyPitchCurvesAreDisplayed = true;
    // The view is repainted by hand because the flag is a plain field and changing it posts
    // nothing.
    view().repaint();
    EXPECT_EQ (countColour (snapshot(), selectionColour), 0);
    view().getDisplaySettings().onlyPitchCurvesAreDisplayed = false;
    g->setSelected (false);

    // A new curve is drawn in its new place.
    const auto curveBefore = snapshot();
    // A flat curve at value 1 across the whole span, to replace the drawn tent shape.
    Gesture::Curve flat (1);
    flat.addPoint (0.0, 1.0);
    flat.addPoint (1.0, 1.0);
    g->getPitchEnvelope().replacePointsWith (flat);
    g->getPitchEditor()->repaint();
    const auto curveAfter = snapshot();
    int changed = 0;
    for (int y = 0; y < curveAfter.getHeight(); ++y)
        for (int x = 0; x < curveAfter.getWidth(); ++x)
            changed += curveAfter.getPixelAt (x, y) != curveBefore.getPixelAt (x, y) ? 1 : 0;
    // More than 50 changed pixels shows that the picture painted at rest followed the new pitch
    // curve.
    EXPECT_GT (changed, 50);
}

TEST_F (GestureComponent, GroupColoursAndHoverPainting)
{
    struct Case { int group; juce::uint32 colour; };
    // Groups 1 to 16 take colours 0 to 15 from getGroupColour; group 0 and anything past 16 fall
    // back to 0xffffa500.
    const Case cases[] = { { 0, 0xffffa500 }, { 1, getGroupColour (0).getARGB() },
                           { 16, getGroupColour (15).getARGB() }, { 17, 0xffffa500 } };
    for (auto& c : cases)
        EXPECT_EQ (Gesture::colourForGroup (c.group).getARGB(), c.colour) << c.group;

    auto* edited = draw (1.0f, 2.0f, 60.0f, 66.0f);
    auto* other = draw (4.0f, 2.0f, 60.0f, 66.0f);
    other->setGroup (1);
    document.setEditedGesture (nullptr);

    // A pixel of the fill, away from the name and the curves.
    auto fillAt = [] (Gesture* g)
    {
        // Cleared to transparent, so an alpha of 0 means nothing was painted at that pixel.
        juce::Image image (juce::Image::ARGB, g->getWidth(), g->getHeight(), true);
        {
            juce::Graphics graphics (image);
            g->paint (graphics);
        }
        // With a 10-pixel margin, 14,14 lies 4 pixels inside the box's top-left corner.
        return image.getPixelAt (14, 14);
    };

    for (auto* g : { edited, other })
        EXPECT_EQ (fillAt (g).getAlpha(), 0); // not hovered: no fill

    for (auto* g : { edited, other })
        g->mouseEnter (on (*g, g->getBounds().getCentre()));
    // Both are hovered before a gesture is made edited, since editing freezes the hover state it
    // finds.
    document.setEditedGesture (edited); // hovered first: editing freezes the hover state
    // Colours come back from premultiplied pixels: a little rounding.
    auto sameHue = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) <= 3 && std::abs (a.getGreen() - b.getGreen()) <= 3
               && std::abs (a.getBlue() - b.getBlue()) <= 3;
    };
    // The edited gesture fills at alpha 128 in the default colour; a hovered gesture that is not
    // edited fills at 51 in its group colour.
    EXPECT_EQ (fillAt (edited).getAlpha(), 128);
    EXPECT_TRUE (sameHue (fillAt (edited), juce::Colour (0xffffa500)));
    EXPECT_EQ (fillAt (other).getAlpha(), 51);
    EXPECT_TRUE (sameHue (fillAt (other), getGroupColour (0)));

    view().getDisplaySettings().onlyPitchCurvesAreDisplayed = true;
    // With only pitch curves shown the fill goes, while the amplitude curve editor stays visible.
    EXPECT_EQ (fillAt (other).getAlpha(), 0);
    EXPECT_TRUE (other->getAmplitudeEditor()->isVisible()); // the curves still show
}

// Checks the context menu's items and what each of its four actions changes.
TEST_F (GestureComponent, MenuGroupsEditsAndAssigns)
{
    auto* a = draw (1.0f, 1.0f, 60.0f, 64.0f);
    auto* b = draw (3.0f, 1.0f, 60.0f, 64.0f);
    auto* c = draw (5.0f, 1.0f, 60.0f, 64.0f);
    auto* d = draw (7.0f, 1.0f, 60.0f, 64.0f);
    d->setGroup (1);

    juce::StringArray texts;
    const auto menu = a->createMenu();
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        texts.add (it.getItem().text);
    EXPECT_EQ (texts.joinIntoString ("|"), "Create Group with selected Gestures|Break selected group|"
                                           "Edit this gesture|Assign to currently selected Track");

    // Three selected, one already in group 4: the other two get the next free group.
    c->setGroup (4);
    for (auto* g : { a, b, c })
        view().getLassoSelection().addToSelection (g);
    a->performMenuItem (Gesture::createGroupItem, 0);
    EXPECT_EQ (a->getGroup(), 2);
    EXPECT_EQ (b->getGroup(), 2);
    EXPECT_EQ (c->getGroup(), 4);

    d->setGroup (0);
    // Breaking from a gesture in group 0 leaves every other group as it was.
    d->performMenuItem (Gesture::breakGroupItem, 0); // group 0: nothing
    EXPECT_EQ (a->getGroup(), 2);
    // Breaking from b clears group 2 for a and b, while c keeps group 4.
    b->performMenuItem (Gesture::breakGroupItem, 0);
    EXPECT_EQ (a->getGroup(), 0);
    EXPECT_EQ (b->getGroup(), 0);
    EXPECT_EQ (c->getGroup(), 4);

    document.setEditedGesture (a);
    // The edit item puts d into editing without making it the document's edited gesture, which
    // stays a.
    d->performMenuItem (Gesture::editItem, 0);
    EXPECT_TRUE (d->getIsEditing());
    EXPECT_EQ (document.getEditedGesture(), a);

    view().getLassoSelection().deselectAll();
    // With the selection cleared only d gets the track; the item's second argument gives track 1.
    d->performMenuItem (Gesture::assignToTrackItem, 1);
    EXPECT_EQ ((int) d->getState()[Keys::AssignedTrack], 1);
    EXPECT_EQ ((int) a->getState()[Keys::AssignedTrack], 0);
}

TEST_F (GestureComponent, DoubleClickEditsAnUnselectedGesture)
{
    auto* a = draw (1.0f, 1.0f, 60.0f, 64.0f);
    auto* b = draw (3.0f, 1.0f, 60.0f, 64.0f);
    document.setEditedGesture (nullptr);
    b->setSelected (true);
    for (auto* g : { a, b })
        g->mouseDoubleClick (on (*g, g->getBounds().getCentre()));
    EXPECT_TRUE (a->getIsEditing());
    EXPECT_FALSE (b->getIsEditing());
}

TEST_F (GestureComponent, AcceptsOnlyLibrarySoundFilesDropped)
{
    // A factory sound gesture, unlike the default synthesis one, takes dropped sound files.
    auto* sound = draw (1.0f, 1.0f, 60.0f, 64.0f, { "Percussion\\Marimba.flac", SoundLocation::factorySounds });
    auto* oscillator = draw (3.0f, 1.0f, 60.0f, 64.0f);
    ASSERT_NE (sound, nullptr);

    const auto cello = getDefaultSoundsFolder().getChildFile ("Strings/Bowed Cello.wav");
    struct Case { juce::String description; bool accepted; };
    // Only a full path to a file inside the sound libraries is accepted; gesture and group drag
    // descriptions, relative paths, folders, paths that climb out of the libraries and files
    // elsewhere are refused.
    const Case cases[] = {
        { cello.getFullPathName(), true },
        { "Dragged from FileTreeView", false },
        { "%gesture:" + oscillator->getUuid().toString(), false },
        { "%group:1", false },
        { "Strings\\Bowed Cello.wav", false },                                       // not a full path
        { getDefaultSoundsFolder().getChildFile ("Strings").getFullPathName(), false }, // a folder
        { getDefaultSoundsFolder().getFullPathName() + "/../Synthesis/Basic/Sine.txt", false }, // out of the sound libraries
        { "/etc/hostname", false },
    };
    for (auto& c : cases)
    {
        const juce::DragAndDropTarget::SourceDetails details (c.description, nullptr, {});
        EXPECT_EQ (sound->isInterestedInDragSource (details), c.accepted) << c.description;
        // The oscillator gesture refuses every description, including the library file the sound
        // gesture takes.
        EXPECT_FALSE (oscillator->isInterestedInDragSource (details)) << c.description;
    }

    const auto before = sound->getMosaic();
    sound->itemDropped (juce::DragAndDropTarget::SourceDetails (cello.getFullPathName(), nullptr, {}));
    // The dropped file is stored relative to its library with backslashes, and the library by
    // name.
    EXPECT_EQ (sound->getOriginalFile(), "Strings\\Bowed Cello.wav");
    EXPECT_EQ (sound->getState()[Keys::OriginalLocation].toString(), "Factory");
    EXPECT_NE (sound->getMosaic(), before);

    // Something that is no library file changes nothing.
    sound->itemDropped (juce::DragAndDropTarget::SourceDetails ("%group:1", nullptr, {}));
    EXPECT_EQ (sound->getOriginalFile(), "Strings\\Bowed Cello.wav");
}

// The view's direct drawing of a gesture at rest must put ink only inside its bounds, within a
// pixel of the ink of the gesture's own paint, and in about the same total amount.
TEST_F (GestureComponent, DrawnAtRestByTheViewAsItPaintsItself)
{
    // The view's own drawing of a gesture at rest lays about the ink of the
    // gesture's paint, in the same places.
    auto* g = draw (1.0f, 2.0f, 60.0f, 66.0f);
    auto* other = draw (4.0f, 1.5f, 50.0f, 70.0f);
    document.setEditedGesture (nullptr);
    other->setSelected (true);
    for (auto* gesture : { g, other })
    {
        ASSERT_TRUE (gesture->paintsAtRest());
        const auto bounds = gesture->getBounds();

        juce::Image painted (juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true, juce::SoftwareImageType());
        {
            juce::Graphics gr (painted);
            // Paints the gesture and its children into an image the size of its bounds.
            gesture->paintEntireComponent (gr, true);
        }
        juce::Image drawn (juce::Image::ARGB, view().getWidth(), view().getHeight(), true, juce::SoftwareImageType());
        {
            juce::Image::BitmapData pixels (drawn, juce::Image::BitmapData::readWrite);
            // Must be called before paintAtRest, which draws into a view-sized bitmap clipped to
            // the view.
            gesture->prepareToPaintAtRest();
            gesture->paintAtRest (pixels, view().getLocalBounds());
        }

        float paintedInk = 0.0f, drawnInk = 0.0f;
        for (int y = 0; y < view().getHeight(); ++y)
            for (int x = 0; x < view().getWidth(); ++x)
            {
                const float a = drawn.getPixelAt (x, y).getFloatAlpha();
                drawnInk += a;
                if (a == 0.0f)
                    continue;
                // Any ink outside the gesture's bounds fails at once.
                ASSERT_TRUE (bounds.contains (x, y)) << x << "," << y;
                // A drawn pixel passes if the painted image has ink at the same place or one of
                // its eight neighbours, allowing one pixel of rounding.
                bool near = false;
                for (int dy = -1; dy <= 1 && ! near; ++dy)
                    for (int dx = -1; dx <= 1 && ! near; ++dx)
                        near = painted.getPixelAt (x - bounds.getX() + dx, y - bounds.getY() + dy).getAlpha() > 0;
                EXPECT_TRUE (near) << x << "," << y;
            }
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                paintedInk += painted.getPixelAt (x, y).getFloatAlpha();
        // Painting must give a real amount of ink, so the 15% comparison below cannot pass on two
        // empty images.
        EXPECT_GT (paintedInk, 20.0f);
        EXPECT_NEAR (drawnInk, paintedInk, 0.15f * paintedInk);
    }
}
