/*
 * Tests the canvas with the main-window fixture. It checks how the window splits between the
 * drawing view and the parameter strip, and how the view turns pages as the playhead moves and
 * stops at 3600 s. It checks the timer that copies the player's playhead into the canvas and the
 * drawing view. It also checks the start marker's hit area, dragging and visibility.
 */
#include "MainWindowFixture.h"

namespace
{
using Canvas = MainWindowFixture;
} // namespace

TEST (CanvasLayout, StripTakesAtMost250PixelsAtTheBottom)
{
    struct Case { int width, height; juce::Rectangle<int> view, strip; };
    // The strip takes the bottom min(height, 250) pixels: 600 high leaves a 350-pixel view with
    // the strip at y 350; at 200 the strip takes everything and the view is 0 high.
    const Case cases[] = {
        { 800, 200, { 0, 0, 800, 0 }, { 0, 0, 800, 200 } },
        { 800, 600, { 0, 0, 800, 350 }, { 0, 350, 800, 250 } },
        { 0, 0, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (auto& c : cases)
    {
        const auto layout = DisplayArea::layoutFor (c.width, c.height);
        EXPECT_EQ (layout.drawingView, c.view) << c.height;
        EXPECT_EQ (layout.parameterStrip, c.strip) << c.height;
    }
}

TEST (CanvasPaging, ThePlayheadTurnsPagesAndStopsAtTheEnd)
{
    struct Case { float t, start, span; bool moves; float newStart, newSpan; bool stops; };
    // From the cases, a move puts the time a quarter span into the view: 50 − 20 / 4 = 45, and
    // 3599 − 10 / 4 = 3596.5. A page that would pass 3600 s is pulled back to end there: 3595.03
    // gives 3590 rather than 3595. The player stops only at 3600 s itself.
    const Case cases[] = {
        { 0.0f, 0.0f, 10.0f, true, 0.0f, 10.0f, false },         // playback from the view's start
        { 50.0f, 50.0f, 20.0f, true, 45.0f, 20.0f, false },      // from a marker at the left edge
        { 105.0f, 100.0f, 10.0f, false, 0, 0, false },
        { 110.0f, 100.0f, 10.0f, false, 0, 0, false },           // exactly at the right edge
        { 110.03f, 100.0f, 10.0f, true, 110.0f, 10.0f, false },
        { 3595.03f, 3585.0f, 10.0f, true, 3590.0f, 10.0f, false },
        { 3600.0f, 3590.0f, 10.0f, false, 0, 0, true },
        { 3599.0f, 3600.0f, 10.0f, true, 3596.5f, 3.5f, false }, // jumped back, the span ends at 3600 s
    };
    for (auto& c : cases)
    {
        const auto paging = DisplayArea::pageFor (c.t, c.start, c.span);
        EXPECT_EQ (paging.moveView, c.moves) << c.t;
        EXPECT_EQ (paging.stopPlayer, c.stops) << c.t;
        if (c.moves)
        {
            EXPECT_NEAR (paging.start, c.newStart, 1e-3) << c.t;
            EXPECT_NEAR (paging.span, c.newSpan, 1e-3) << c.t;
        }
    }
}

TEST_F (Canvas, TimerMovesThePlayheadPagesAndStops)
{
    // The view shows 100 s to 110 s at 100 pixels a second.
    canvas().setViewRange (100.0f, 40.0f, 10.0f, 50.0f);
    player.setPlayheadSeconds (110.5);
    canvas().timerCallback(); // stopped: nothing happens
    EXPECT_FLOAT_EQ (canvas().getViewStart(), 100.0f);

    // While playing, 110.5 s lies past the view's end, so the view turns its page to start at 110
    // s.
    player.setTransportState (SoundsPlayer::playing);
    canvas().timerCallback();
    EXPECT_FLOAT_EQ (canvas().getPlayheadTime(), 110.5f);
    EXPECT_FLOAT_EQ (view().getPlayheadTime(), 110.5f);
    EXPECT_FLOAT_EQ (view().getViewStart(), 110.0f);

    // When the playhead reaches 3600 s, the timer stops the player and puts it back at the
    // marker's time.
    canvas().setPlayheadStartTime (12.0f);
    player.setPlayheadSeconds (3600.0);
    canvas().timerCallback();
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    EXPECT_NEAR (player.getPlayheadSeconds(), 12.0, 1e-6);
}

TEST_F (Canvas, MarkerHitTestDragAndVisibility)
{
    auto& marker = canvas().getStartMarker();
    canvas().setViewRange (10.0f, 40.0f, 10.0f, 50.0f); // 100 pixels a second
    canvas().setPlayheadStartTime (12.0f);
    ASSERT_TRUE (marker.isVisible());
    // The marker is 30 pixels wide; its left edge sits at (12 − 10) × 100 = 200.
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (200, 0, 30, 1000));

    struct Hit { int x, y; bool hits; };
    // These points describe a hit area made of a line in columns 0 to 3 down the whole height,
    // plus a 30-pixel-wide handle in rows 980 to 999; any point outside the component misses.
    const Hit hits[] = {
        { 0, 0, true }, { 3, 500, true }, { 4, 500, false }, { -1, 990, false },
        { 29, 980, true }, { 29, 979, false }, { 30, 990, false }, { 10, 999, true }, { 10, 1000, false },
    };
    for (auto& h : hits)
        EXPECT_EQ (marker.hitTest (h.x, h.y), h.hits) << h.x << "," << h.y;

    // Held: the mix sounds at the playhead; dragged: the left edge follows the pointer.
    player.setTransportState (SoundsPlayer::playing);
    marker.mouseDown (mouse (marker, { 5, 990 }, { 5, 990 }));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::draggingStart);
    // The left edge jumps to the pointer's canvas x, 200 + 355 = 555, with no grab offset kept;
    // its time is 10 + 555 / 100 = 15.55 s, and the player seeks there.
    marker.mouseDrag (mouse (marker, { 355, 700 }, { 5, 990 })); // canvas x 555
    EXPECT_EQ (marker.getBounds(), juce::Rectangle<int> (555, 0, 30, 1000));
    EXPECT_NEAR (canvas().getPlayheadStartTime(), 15.55f, 1e-4);
    EXPECT_NEAR (player.getPlayheadSeconds(), 15.55, 1e-3);

    // At most 15 pixels past the left edge, where the time lies before the view.
    marker.mouseDrag (mouse (marker, { -900, 700 }, { 5, 990 }));
    EXPECT_GE (marker.getX(), -15);
    EXPECT_LE (marker.getX(), -14); // placed again from the time, truncated
    // −15 pixels at 100 pixels a second is 10 − 0.15 = 9.85 s.
    EXPECT_NEAR (canvas().getPlayheadStartTime(), 9.85f, 1e-4);

    marker.mouseUp (mouse (marker, { -900, 700 }, { 5, 990 }));
    // Releasing the marker stops the player and leaves its playhead at the new start.
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    EXPECT_NEAR (player.getPlayheadSeconds(), 9.85, 1e-3);

    // Shown only while the start lies in [view start - 1 s, view end].
    struct Visible { float time; bool shown; };
    // The view covers 10 s to 20 s, so the marker shows from 9 s to 20 s inclusive.
    const Visible cases[] = { { 8.9f, false }, { 9.0f, true }, { 20.0f, true }, { 20.1f, false } };
    for (auto& c : cases)
    {
        canvas().setPlayheadStartTime (c.time);
        EXPECT_EQ (marker.isVisible(), c.shown) << c.time;
    }
}
