#include "MainWindowFixture.h"
#include "PaintedTimeLabels.h"
#include "base/Keys.h"
#include "model/Pitch.h"

namespace
{
const SoundLocation sine { "Basic\\Sine.txt", SoundLocation::synthesisLibrary };

struct DrawingView : MainWindowFixture
{
    DrawingView()
    {
        // 100 pixels a second from 0 s, 15 pixels a semitone from pitch 40 to 90.
        view().setViewRange (0.0f, 40.0f, 10.0f, 50.0f);
        document.setSelectedSound (sine);
        AppContext::setToolMode (DisplayGestures::drawTool);
    }

    ~DrawingView() override { AppContext::setToolMode (0); }

    juce::StringArray labelTexts (const DisplaySettings& settings, float lowest, float span)
    {
        juce::StringArray texts;
        for (auto& label : GridPainter::pitchLabels (settings, lowest, span))
            texts.add (label.text);
        return texts;
    }
};
} // namespace

TEST_F (DrawingView, MappingsAndViewRangeClamps)
{
    auto& v = view();
    EXPECT_EQ (v.getBounds(), juce::Rectangle<int> (0, 0, 1000, 750));
    EXPECT_FLOAT_EQ (v.xToTime (250), 2.5f);
    EXPECT_FLOAT_EQ (v.yToPitch (0), 90.0f);
    EXPECT_FLOAT_EQ (v.yToPitch (750), 40.0f);
    EXPECT_EQ (v.timeToX (2.5f), 250);
    EXPECT_EQ (v.pitchToY (60.0f), 450);
    EXPECT_EQ (v.timeToX (2.5049f), 250); // truncated

    struct Case { float in[4]; float out[4]; };
    const Case cases[] = {
        { { -5, -1, 1, 2 }, { 0, 0, 3, 5 } },
        { { 10, 50, 5000, 20 }, { 10, 50, 3600, 20 } },
        { { 2, 30, 3, 5 }, { 2, 30, 3, 5 } },
        { { NAN, 40, INFINITY, 10 }, { 0, 40, 25, 10 } },
    };
    for (auto& c : cases)
    {
        v.setViewRange (c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_FLOAT_EQ (v.getViewStart(), c.out[0]);
        EXPECT_FLOAT_EQ (v.getViewLowestPitch(), c.out[1]);
        EXPECT_FLOAT_EQ (v.getViewTimeSpan(), c.out[2]);
        EXPECT_FLOAT_EQ (v.getViewPitchSpan(), c.out[3]);
        // One range: the canvas reads the drawing view's.
        EXPECT_FLOAT_EQ (canvas().getViewTimeSpan(), c.out[2]);
    }

    // A new view without gestures shows 0 s to 25 s over the drawable pitch range.
    v.showWholeProject();
    EXPECT_FLOAT_EQ (v.getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ (v.getViewTimeSpan(), 25.0f);
    EXPECT_FLOAT_EQ (v.getViewLowestPitch(), minimumPitchMidics);
    EXPECT_FLOAT_EQ (v.getViewPitchSpan(), maximumPitchMidics - minimumPitchMidics);
}

TEST_F (DrawingView, StrokeAcceptanceAndTheGestureItMakes)
{
    DrawnStroke s;
    s.start ({ 10, 10 });
    struct Step { int x, y; bool kept; };
    const Step steps[] = {
        { 12, 10, false }, // 2 pixels
        { 13, 10, false }, // 3 pixels: not more than 3
        { 14, 10, true },
        { 10, 40, false }, // to the left
        { 14, 30, false }, // not to the right
        { 15, 13, false }, // 3.16 pixels, truncated to 3
        { 16, 14, true },
    };
    for (auto& step : steps)
        EXPECT_EQ (s.addPoint ({ step.x, step.y }), step.kept) << step.x << "," << step.y;

    auto& v = view();
    stroke (v, { { 100, 450 }, { 102, 450 }, { 200, 300 }, { 150, 200 }, { 300, 375 }, { 400, 450 } });
    ASSERT_EQ (document.getGestures().size(), 1);
    auto* gesture = document.getGestures()[0];
    EXPECT_EQ (gesture->getParentComponent(), &v);
    EXPECT_NEAR (gesture->getCueTime(), 1.0, 1e-4);
    EXPECT_NEAR (gesture->getCueLength(), 3.0, 1e-4);
    EXPECT_NEAR (gesture->getMinMidics(), 60.0, 1e-3);
    EXPECT_NEAR (gesture->getMaxMidics(), 70.0, 1e-3);
    EXPECT_EQ (document.getGesturesTree().getNumChildren(), 1);
    EXPECT_EQ (document.getEditedGesture(), nullptr);

    // Two points make no gesture, and the release still ends the preview.
    v.mouseDown (mouse (v, { 500, 300 }, { 500, 300 }));
    v.mouseDrag (mouse (v, { 520, 300 }, { 500, 300 }));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::previewTone);
    EXPECT_EQ (v.getStroke().points.size(), 2);
    v.mouseUp (mouse (v, { 520, 300 }, { 500, 300 }));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    EXPECT_EQ (document.getGestures().size(), 1);

    // Muted: no preview tone.
    player.setMuted (true);
    v.mouseDown (mouse (v, { 500, 300 }, { 500, 300 }));
    v.mouseDrag (mouse (v, { 520, 300 }, { 500, 300 }));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
    v.mouseUp (mouse (v, { 520, 300 }, { 500, 300 }));
    player.setMuted (false);

    // A stroke ends 65 s after its first point: 10 pixels a second here.
    v.setViewRange (0.0f, 40.0f, 100.0f, 50.0f);
    v.mouseDown (mouse (v, { 0, 300 }, { 0, 300 }));
    for (int x : { 100, 640, 660, 700 })
        v.mouseDrag (mouse (v, { x, 300 }, { 0, 300 }));
    EXPECT_EQ (v.getStroke().points.getLast().x, 640);
    v.mouseUp (mouse (v, { 700, 300 }, { 0, 300 }));
    EXPECT_EQ (document.getGestures().size(), 2);
}

TEST_F (DrawingView, WithoutAValidSoundThereIsNoStroke)
{
    document.setSelectedSound ({ "Basic\\Gone.txt", SoundLocation::synthesisLibrary });
    stroke (view(), { { 100, 300 }, { 200, 300 }, { 300, 300 }, { 400, 300 } });
    EXPECT_TRUE (document.getGestures().isEmpty());
    EXPECT_TRUE (ctx.dialogs.shown.contains ("No valid sound selected: Please select a sound before drawing!"));
    EXPECT_EQ (player.getTransportState(), SoundsPlayer::stopped);
}

TEST_F (DrawingView, LassoSelectsDeleteRemovesUndoBringsBack)
{
    auto& v = view();
    stroke (v, { { 100, 450 }, { 200, 300 }, { 300, 375 } });
    stroke (v, { { 600, 450 }, { 700, 300 }, { 800, 375 } });
    ASSERT_EQ (document.getGestures().size(), 2);
    auto* left = document.getGestures()[0];
    document.getUndoManager().beginNewTransaction();

    AppContext::setToolMode (DisplayGestures::selectTool);
    stroke (v, { { 50, 100 }, { 500, 700 } });
    ASSERT_EQ (v.getLassoSelection().getNumSelected(), 1);
    EXPECT_EQ (v.getLassoSelection().getSelectedItem (0), left);
    EXPECT_TRUE (left->getIsSelected());

    EXPECT_TRUE (perform (202));
    ASSERT_EQ (document.getGestures().size(), 1);
    EXPECT_EQ (v.getLassoSelection().getNumSelected(), 0);
    EXPECT_NEAR (document.getGestures()[0]->getCueTime(), 6.0, 1e-4);

    document.getUndoManager().beginNewTransaction();
    EXPECT_TRUE (perform (200));
    ASSERT_EQ (document.getGestures().size(), 2);
    auto* back = document.getGestures()[1];
    EXPECT_NEAR (back->getCueTime(), 1.0, 1e-4);
    EXPECT_EQ (back->getParentComponent(), &v); // shown again on the drawing view

    // A select press leaves nothing edited, so Delete has nothing to remove.
    document.setEditedGesture (back);
    v.mouseDown (mouse (v, { 900, 700 }, { 900, 700 }));
    v.mouseUp (mouse (v, { 900, 700 }, { 900, 700 }));
    EXPECT_EQ (document.getEditedGesture(), nullptr);
    perform (202);
    EXPECT_EQ (document.getGestures().size(), 2);

    // Deleted gestures leave the selection.
    stroke (v, { { 0, 0 }, { 999, 749 } });
    ASSERT_EQ (v.getLassoSelection().getNumSelected(), 2);
    document.getUndoManager().beginNewTransaction();
    document.getGesturesTree().removeChild (0, &document.getUndoManager());
    EXPECT_EQ (v.getLassoSelection().getNumSelected(), 1);
    document.clearGestures();
    EXPECT_EQ (v.getLassoSelection().getNumSelected(), 0);
}

TEST_F (DrawingView, PanWheelAndCtrlZoom)
{
    auto& v = view();
    v.setViewRange (5.0f, 40.0f, 10.0f, 50.0f);
    AppContext::setToolMode (DisplayGestures::navigateTool);

    // The anchored point stays under the pointer.
    stroke (v, { { 500, 375 }, { 501, 375 }, { 600, 450 } });
    EXPECT_NEAR (v.getViewStart(), 4.0f, 1e-4);
    EXPECT_NEAR (v.getViewLowestPitch(), 45.0f, 1e-4);
    EXPECT_NEAR (canvas().getViewStart(), 4.0f, 1e-4);

    // Pans stop at 0 s and at the drawable pitch range.
    stroke (v, { { 100, 375 }, { 900, 0 } });
    EXPECT_FLOAT_EQ (v.getViewStart(), 0.0f);
    EXPECT_GE (v.getViewLowestPitch(), minimumPitchMidics);

    // Ctrl alone arms the zoom; a press of Ctrl with a button held does not.
    v.setViewRange (5.0f, 40.0f, 10.0f, 50.0f);
    v.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::leftButtonModifier));
    EXPECT_FALSE (v.isZooming());
    v.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
    EXPECT_TRUE (v.isZooming());
    v.mouseDown (mouse (v, { 500, 375 }, { 500, 375 }));
    v.mouseDrag (mouse (v, { 510, 375 }, { 500, 375 })); // the zoom's second anchor
    EXPECT_FLOAT_EQ (v.getViewTimeSpan(), 10.0f);
    v.mouseDrag (mouse (v, { 520, 375 }, { 500, 375 })); // 20 pixels right: zoom in by 0.04 s
    EXPECT_NEAR (v.getViewTimeSpan(), 9.96f, 1e-4);
    EXPECT_NEAR (v.getViewStart(), 10.0f - 5.0f / 10.0f * 9.96f, 1e-3); // 10 s stays in place
    v.mouseUp (mouse (v, { 520, 375 }, { 500, 375 }));
    EXPECT_FALSE (v.isZooming());

    // The wheel zooms about the pointer, the same over the playhead marker.
    v.setViewRange (10.0f, 40.0f, 10.0f, 50.0f);
    juce::MouseWheelDetails wheel { 0.0f, 0.5f, false, false, false };
    v.mouseWheelMove (mouse (v, { 500, 375 }, { 500, 375 }), wheel);
    EXPECT_NEAR (v.getViewStart(), 12.5f, 1e-4);
    EXPECT_NEAR (v.getViewTimeSpan(), 5.0f, 1e-4);
    EXPECT_NEAR (v.getViewPitchSpan(), 25.0f, 1e-4);

    auto& marker = canvas().getStartMarker();
    canvas().setPlayheadStartTime (13.0f);
    ASSERT_TRUE (marker.isVisible());
    wheel.deltaY = -0.5f;
    marker.mouseWheelMove (mouse (marker, { 0, 10 }, { 0, 10 }), wheel);
    EXPECT_NEAR (v.getViewTimeSpan(), 7.5f, 1e-4);
    EXPECT_FLOAT_EQ (canvas().getViewTimeSpan(), v.getViewTimeSpan());
}

TEST_F (DrawingView, DropsOfGesturesAndGroups)
{
    auto& v = view();
    stroke (v, { { 200, 450 }, { 250, 300 }, { 300, 375 } });
    stroke (v, { { 400, 450 }, { 450, 300 }, { 500, 375 } });
    auto* first = document.getGestures()[0];
    first->setGroup (3);
    document.getGestures()[1]->setGroup (3);

    v.dropDescription ("%group:0", { 600, 300 });
    v.dropDescription ("%group:9", { 600, 300 });
    v.dropDescription ("%gesture:" + juce::Uuid().toString(), { 600, 300 });
    EXPECT_EQ (document.getGestures().size(), 2);

    v.dropDescription ("%group:3", { 600, 300 });
    ASSERT_EQ (document.getGestures().size(), 4);
    EXPECT_NEAR (document.getGestures()[2]->getCueTime(), 6.0, 1e-4);
    EXPECT_NEAR (document.getGestures()[3]->getCueTime(), 8.0, 1e-4);
    EXPECT_EQ (document.getGestures()[3]->getParentComponent(), &v);

    v.dropDescription ("%gesture:" + first->getUuid().toString(), { 700, 150 });
    ASSERT_EQ (document.getGestures().size(), 5);
    EXPECT_NEAR (document.getGestures()[4]->getCueTime(), 7.0, 1e-4);
    EXPECT_NEAR (document.getGestures()[4]->getMiddlePitch(), 80.0, 1e-3);
    EXPECT_EQ (document.getGestures()[4]->getParentComponent(), &v);

    EXPECT_TRUE (ctx.dialogs.shown.isEmpty());
    v.dropDescription ("Dragged from FileTreeView", { 700, 150 });
    EXPECT_TRUE (ctx.dialogs.shown[0].startsWith ("Oops!: For using a sound, please select the Pen tool."));
}

TEST_F (DrawingView, GridLinesAndLabels)
{
    DisplaySettings s;
    auto lines = [] (const juce::Array<float>& values)
    {
        juce::StringArray texts;
        for (auto v : values)
            texts.add (juce::String (v, 2));
        return texts.joinIntoString (" ");
    };

    // n lines a second, thinned to every 5 or 30 when they crowd (width / 40 per view).
    struct TimeCase { float perSecond; float start, span; int width; const char* expected; };
    const TimeCase timeCases[] = {
        { 1, 0.5f, 4, 1000, "1.00 2.00 3.00 4.00" },
        { 4, 1.1f, 1, 1000, "1.25 1.50 1.75 2.00" },
        { 1, 0, 30, 1000, "0.00 5.00 10.00 15.00 20.00 25.00" },
        { 1, 0, 200, 1000, "0.00 30.00 60.00 90.00 120.00 150.00 180.00" },
        { 1, 3590, 20, 4000, "3590.00 3591.00 3592.00 3593.00 3594.00 3595.00 3596.00 3597.00 3598.00 3599.00 3600.00" },
        { -1, 0, 3, 1000, "0.00 1.00 2.00" },        // clamped to 1 a second
        { 1e9f, 0, 1, 800, "0.00 0.20 0.40 0.60 0.80" }, // clamped to 25 a second, every 5th
    };
    for (auto& c : timeCases)
    {
        s.vertLinesPerSec = c.perSecond;
        EXPECT_EQ (lines (GridPainter::timeGridLines (s, c.start, c.span, c.width)), c.expected) << c.perSecond;
    }
    EXPECT_EQ (GridPainter::timeLabel (1.0f), "1.00 s");

    s.horizLinesPerOct = 4;
    EXPECT_EQ (lines (GridPainter::pitchGridLines (s, 59.0f, 10.0f)), "60.00 63.00 66.00");
    s.horizLinesPerOct = 5; // 2.4 semitones apart, in floating point
    EXPECT_EQ (lines (GridPainter::pitchGridLines (s, 0.0f, 7.0f)), "0.00 2.40 4.80");
    for (float density : { -3.0f, 0.0f, 1e9f })
    {
        s.horizLinesPerOct = density;
        EXPECT_FALSE (GridPainter::pitchGridLines (s, 30.0f, 64.0f).isEmpty());
    }

    s.horizLinesPerOct = 12;
    struct LabelCase { const char* style; float lowest, span; const char* expected; };
    const LabelCase labelCases[] = {
        { "PitchNames", 59.5f, 5, "C4- C#4- D4- D#4- E4-" },
        { "PitchNames", 59.5f, 23, "C4- C#4- D4- D#4- E4- F4- F#4- G4- G#4- A4- A#4- B4- C5- C#5- D5- D#5- E5- F5- F#5- G5- G#5- A5- A#5-" },
        { "PitchNames", 59.5f, 24, "C4- D4- E4- F4- G4- A4- B4- C5- D5- E5- F5- G5- A5- B5-" },
        { "PitchNames", 23.0f, 6, "B0- C1- C#1- D1- D#1- E1-" },
        { "PitchMidics", 59.5f, 3, "60.00- 61.00- 62.00-" },
        { "PitchFrequency", 68.5f, 2, "440.0 Hz- 466.2 Hz-" },
        { "PitchFrequency", 95.0f, 1, "2.0 kHz-" }, // 96 is past the top
        { "PitchFrequency", 83.0f, 1, "987.8 Hz-" },
        { "Unknown", 60.0f, 5, "" },
    };
    for (auto& c : labelCases)
    {
        s.pitchStyle = c.style;
        EXPECT_EQ (labelTexts (s, c.lowest, c.span).joinIntoString (" "), c.expected) << c.style << " " << c.lowest;
    }
    s.pitchStyle = "PitchFrequency";
    EXPECT_EQ (labelTexts (s, 83.1f, 1.0f).joinIntoString (" "), "1.0 kHz-"); // 1000 Hz reads 1.0 kHz

    s.showPitchGrid = false;
    for (auto* style : { "PitchNames", "PitchMidics", "PitchFrequency" })
    {
        s.pitchStyle = style;
        EXPECT_TRUE (GridPainter::pitchLabels (s, 40.0f, 30.0f).isEmpty()) << style;
    }
}

TEST_F (DrawingView, DensitiesFromAProjectFilePaintAtOnce)
{
    for (float density : { -1.0f, 1e9f, NAN })
    {
        auto& settings = view().getDisplaySettings();
        settings.vertLinesPerSec = density;
        settings.horizLinesPerOct = density;
        for (auto* style : { "PitchNames", "PitchMidics", "PitchFrequency" })
        {
            settings.pitchStyle = style;
            view().setViewRange (0.0f, minimumPitchMidics, 3600.0f, maximumPitchMidics - minimumPitchMidics);
            auto image = view().createComponentSnapshot (view().getLocalBounds());
            EXPECT_EQ (image.getWidth(), 1000);
        }
    }
}

TEST_F (DrawingView, FarAwayValuesMapToPixelsOffTheView)
{
    // Times and pitches a project file may hold, far beyond the view: the pixel lies
    // off the view on the right side, and a gesture's box built from it stays valid.
    auto& v = view();
    struct Case { float value; int side; }; // side: -1 before the view, +1 after it, 0 not a number
    const Case cases[] = { { 1e30f, 1 }, { -1e30f, -1 }, { INFINITY, 1 }, { -INFINITY, -1 }, { NAN, 0 }, { 1e9f, 1 } };
    for (auto& c : cases)
    {
        const int x = v.timeToX (c.value);
        const int y = v.pitchToY (c.value);
        EXPECT_EQ (x > v.getWidth(), c.side > 0) << c.value;
        EXPECT_EQ (x < 0, c.side < 0) << c.value;
        EXPECT_EQ (y < 0, c.side > 0) << c.value;
        EXPECT_EQ (y > v.getHeight(), c.side < 0) << c.value;
        for (int pixel : { x, y })
            EXPECT_LE (std::abs ((juce::int64) pixel), 1 << 24) << c.value;
    }

    juce::Array<juce::Point<float>> points;
    points.add (juce::Point<float> (1.0f, 60.0f), juce::Point<float> (1.5f, 64.0f), juce::Point<float> (2.0f, 62.0f));
    auto* gesture = document.createGestureFromDrawing (sine, points);
    ASSERT_NE (gesture, nullptr);
    v.showNewGesture (gesture);
    gesture->getState().setProperty (Keys::CueTime, 1e30, nullptr);
    gesture->getState().setProperty (Keys::MaxMidics, 1e30, nullptr);
    v.refreshGestureBounds();
    const auto area = v.getGestureArea (*gesture);
    EXPECT_GT (area.getX(), v.getWidth());
    EXPECT_GE (area.getWidth(), 0);
    EXPECT_GE (area.getHeight(), 0);
    EXPECT_FALSE (gesture->isVisible()); // far outside the view: not placed, not painted
}

// Each time label shows its whole text in its box (squeezed at most to the
// smallest scale) inside the view. As painted in the drawing view and in the
// strip, no two labels come closer than 12 pixels, twice the space inside one,
// and the grid lines end above the labels: where whole labels would crowd, every
// 2nd, 5th, 10th ... line is labelled, the same lines while the view pans.
TEST_F (DrawingView, TimeLabelsShowWholeAndNeverOverlap)
{
    const auto font = GridPainter::labelFont();
    auto wholeIn = [&font] (const GridPainter::TimeLabel& label)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addFittedText (font, label.text, (float) label.box.getX(), (float) label.box.getY(), (float) label.box.getWidth(),
                              (float) label.box.getHeight(), juce::Justification::centredLeft, 1,
                              GridPainter::minimumTimeLabelScale);
        juce::String shown;
        for (int i = 0; i < glyphs.getNumGlyphs(); ++i)
            shown << juce::String::charToString (glyphs.getGlyph (i).getCharacter());
        const auto bounds = glyphs.getBoundingBox (0, -1, true);
        return shown == label.text && bounds.getX() >= (float) label.box.getX() - 0.5f
               && bounds.getRight() <= (float) label.box.getRight() + 0.5f;
    };

    // The canvas as wide as the case's view; the playhead and its start marker out of the way.
    struct Case { float perSecond, start, span; int width; const char* firstTwo; };
    const Case cases[] = {
        { 1, 0, 25, 1280, "0.00 s 2.00 s" },          // the default view beside the side bar, 51 pixels a second
        { 1, 0, 25, 1600, "1.00 s 2.00 s" },          // 64 pixels a second; 0.00 s, pushed in from the edge, gives way
        { 1, 1.5f, 25, 1280, "2.00 s 4.00 s" },       // panned: the same lines labelled
        { 1, 3575, 25, 1280, "3576.00 s 3578.00 s" }, // longer labels
        { 1, 0, 60, 1000, "0.00 s 5.00 s" },
        { 4, 10, 6, 1000, "10.00 s 10.50 s" },
        { 25, 0, 3600, 1000, "0.00 s 600.00 s" },     // 3,000 lines 0.33 pixels apart
        { 25, 0, 3, 120, "0.00 s 2.40 s" },           // the last squeezed at the right edge
    };
    for (auto& c : cases)
    {
        content->setSize (c.width, 1100);
        view().getDisplaySettings().vertLinesPerSec = c.perSecond;
        canvas().setDisplaySettings (view().getDisplaySettings());
        view().setViewRange (c.start, 40.0f, c.span, 50.0f);
        view().setPlayheadTime (-1000.0f);
        canvas().getParameterStrip()->setPlayheadTime (-1000.0f);
        canvas().setPlayheadStartTime (-1000.0f);
        const juce::String name = juce::String (c.start) + " s + " + juce::String (c.span) + " s over " + juce::String (c.width);

        auto& strip = *canvas().getParameterStrip();
        const auto& settings = view().getDisplaySettings();
        struct Painted { juce::Component& view; std::function<int (float)> toX; juce::Colour ink; };
        const Painted views[] = { { view(), [this] (float t) { return view().timeToX (t); }, settings.colour (5) },
                                  { strip, [&strip] (float t) { return strip.timeToX (t); }, settings.colour (4) } };
        for (auto& v : views)
        {
            const auto where = name + (&v.view == &strip ? " (strip)" : "");
            ASSERT_EQ (v.view.getWidth(), c.width);
            const auto lines = GridPainter::timeGridLines (settings, c.start, c.span, c.width);
            const auto labels = GridPainter::timeLabels (lines, GridPainter::timeGridStep (settings, c.span, c.width), v.toX,
                                                         c.width, v.view.getHeight(), font);
            ASSERT_GE (labels.size(), 2) << where;
            EXPECT_EQ (labels[0].text + " " + labels[1].text, c.firstTwo) << where;
            for (auto& label : labels)
            {
                EXPECT_TRUE (wholeIn (label)) << where << ": " << label.text << " in " << label.box.toString();
                EXPECT_LE (label.box.getRight(), c.width) << where << ": " << label.text;
                EXPECT_EQ (label.box.getX(), juce::jmax (v.toX (label.time) - 12, GridPainter::labelIndent)) << where << ": " << label.text;
            }

            juce::Array<int> lineXs;
            for (auto t : lines)
                lineXs.add (v.toX (t));
            const PaintedTimeLabels painted (v.view.createComponentSnapshot (v.view.getLocalBounds()), lineXs,
                                             settings.colour (2), v.ink);
            EXPECT_LT (painted.lowestLineRow + 1, painted.highestInkRow) << where << ": a line runs into the labels";
            // Labels nearer than the gap would be painted as one.
            ASSERT_EQ (painted.labels.size(), labels.size()) << where;
            for (int i = 0; i < labels.size(); ++i)
                EXPECT_TRUE (labels[i].box.getHorizontalRange().contains (painted.labels[i]))
                    << where << ": " << labels[i].text << " painted over " << painted.labels[i].getStart() << ".."
                    << painted.labels[i].getEnd();
        }
    }
}

TEST_F (DrawingView, PaintedPitchLabelsNeverOverlapAndShowWhole)
{
    // 750 pixels high: the whole drawable range leaves under 12 pixels a semitone,
    // too little for E and F or B and C side by side; 50 semitones leave 15. Each
    // label's text is centred on its line, one font height high.
    auto& v = view();
    const int fontHeight = juce::roundToInt (GridPainter::labelFont().getHeight());
    struct Case { const char* style; float horizLinesPerOct, lowest, span; bool allFit; };
    const Case cases[] = {
        { "PitchNames", 12, minimumPitchMidics, maximumPitchMidics - minimumPitchMidics, false },
        { "PitchMidics", 72, 40, 50, false },
        { "PitchFrequency", 24, 40, 50, false },
        { "PitchFrequency", 23, minimumPitchMidics, maximumPitchMidics - minimumPitchMidics, false },
        { "PitchFrequency", 23, 40, 50, false },
        // Lines a little more than half a label from the top and bottom edges.
        { "PitchNames", 12, 39.4f, 49.2f, true },
        { "PitchMidics", 12, 39.4f, 49.2f, true },
    };
    for (auto& c : cases)
        for (bool timeGrid : { false, true })
        {
            auto& settings = v.getDisplaySettings();
            settings.pitchStyle = c.style;
            settings.horizLinesPerOct = c.horizLinesPerOct;
            settings.showTimeGrid = timeGrid;
            v.setViewRange (0.0f, c.lowest, 10.0f, c.span);
            const juce::String name = juce::String (c.style) + " " + juce::String (c.horizLinesPerOct) + " from "
                                      + juce::String (c.lowest) + (timeGrid ? " with" : " without") + " time grid";

            const auto all = GridPainter::pitchLabels (settings, c.lowest, c.span);
            const auto painted = v.getPaintedPitchLabels();
            ASSERT_FALSE (painted.isEmpty()) << name;
            if (! timeGrid)
                EXPECT_EQ (painted.size() == all.size(), c.allFit) << name;

            // While the time grid shows, its labels keep the bottom row (centred 5 pixels above the edge) to themselves.
            const double half = fontHeight / 2.0, bottom = timeGrid ? v.getHeight() - 5 - half : v.getHeight();
            for (int i = 0; i < painted.size(); ++i)
            {
                const int y = v.pitchToY (painted[i].value);
                EXPECT_GE (y - half, 0.0) << name << ": " << painted[i].text << " cut at the top";
                EXPECT_LE (y + half, bottom) << name << ": " << painted[i].text << " cut at the bottom";
                if (i > 0)
                    EXPECT_GE (v.pitchToY (painted[i - 1].value) - y, fontHeight) << name << " " << painted[i - 1].text
                                                                                  << " " << painted[i].text;
            }
        }

    // Of two names a semitone apart, the upper one stays: every C is labelled.
    auto& settings = v.getDisplaySettings();
    settings.pitchStyle = "PitchNames";
    settings.horizLinesPerOct = 12;
    settings.showTimeGrid = false;
    v.setViewRange (0.0f, minimumPitchMidics, 10.0f, maximumPitchMidics - minimumPitchMidics);
    juce::StringArray texts;
    for (auto& label : v.getPaintedPitchLabels())
        texts.add (label.text);
    for (auto* name : { "C2-", "C3-", "C4-", "C5-", "C6-", "F4-", "D4-" })
        EXPECT_TRUE (texts.contains (name)) << name << " in " << texts.joinIntoString (" ");
    for (auto* name : { "B3-", "E4-" })
        EXPECT_FALSE (texts.contains (name)) << name;

    // A label a little over half its height above the bottom shows, unless the time labels are there.
    v.setViewRange (0.0f, 39.4f, 10.0f, 50.0f); // E2 at y 741
    for (bool timeGrid : { true, false })
    {
        settings.showTimeGrid = timeGrid;
        EXPECT_EQ (v.getPaintedPitchLabels().getFirst().text == "E2-", ! timeGrid) << timeGrid;
    }
    settings.showTimeGrid = true;
}
