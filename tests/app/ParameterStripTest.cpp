#include "MainWindowFixture.h"
#include "PaintedTimeLabels.h"
#include "base/Keys.h"

namespace
{
// The canvas of the main window: the drawing view 1000 x 750 above the strip 1000 x 250.
struct ParameterStrip : MainWindowFixture
{
    ParameterStrip()
    {
        view().setViewRange (0.0f, 40.0f, 10.0f, 50.0f);
        AppContext::setToolMode (GestureCanvas::navigateTool);
    }
    ~ParameterStrip() override { AppContext::setToolMode (0); }

    DisplayPluginParam& strip() { return *canvas().getParameterStrip(); }
};
} // namespace

TEST_F (ParameterStrip, RangesMappingsAndOneTimeAxisWithTheDrawingView)
{
    auto& s = strip();
    ASSERT_EQ (s.getBounds(), juce::Rectangle<int> (0, 750, 1000, 250));
    EXPECT_FLOAT_EQ (s.getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ (s.getViewTimeSpan(), 10.0f);
    EXPECT_FLOAT_EQ (s.xToTime (250), 2.5f);
    EXPECT_FLOAT_EQ (s.yToValue (0), 1.0f);
    EXPECT_FLOAT_EQ (s.yToValue (250), 0.0f);
    EXPECT_EQ (s.valueToY (0.5f), 125);

    struct Case { float in[4]; float out[4]; };
    const Case cases[] = {
        { { -5, -1, 1, 1 }, { 0, 0, 3, 1 } },
        { { 10, 0.5f, 5000, 0.5f }, { 10, 0.5f, 3600, 0.5f } },
        { { NAN, 0, INFINITY, 1 }, { 0, 0, 25, 1 } },
    };
    for (auto& c : cases)
    {
        s.setViewRange (c.in[0], c.in[1], c.in[2], c.in[3]);
        EXPECT_FLOAT_EQ (s.getViewStart(), c.out[0]);
        EXPECT_FLOAT_EQ (s.getViewValueStart(), c.out[1]);
        EXPECT_FLOAT_EQ (s.getViewTimeSpan(), c.out[2]);
        EXPECT_FLOAT_EQ (s.getViewValueSpan(), c.out[3]);
    }
    s.setViewRange (0, 0, 10, 1);
    view().setViewRange (0.0f, 40.0f, 10.0f, 50.0f);

    // A pan on the strip moves the drawing view's time, never its pitch.
    stroke (s, { { 500, 100 }, { 450, 100 }, { 400, 100 } });
    EXPECT_FLOAT_EQ (view().getViewStart(), 1.0f);
    EXPECT_FLOAT_EQ (view().getViewLowestPitch(), 40.0f);
    EXPECT_FLOAT_EQ (s.getViewStart(), 1.0f);

    // A pan or wheel on the drawing view moves the strip's time.
    stroke (view(), { { 500, 300 }, { 550, 300 }, { 600, 300 } });
    EXPECT_FLOAT_EQ (view().getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ (s.getViewStart(), 0.0f);
    juce::MouseWheelDetails wheel {};
    wheel.deltaY = 0.5f;
    view().mouseWheelMove (mouse (view(), { 500, 300 }, { 500, 300 }), wheel);
    EXPECT_FLOAT_EQ (s.getViewStart(), view().getViewStart());
    EXPECT_FLOAT_EQ (s.getViewTimeSpan(), view().getViewTimeSpan());
    EXPECT_FLOAT_EQ (s.getViewTimeSpan(), 5.0f);

    // The strip's wheel zooms both about the time under the pointer, and never the pitch.
    const auto pitch = view().getViewLowestPitch();
    s.mouseWheelMove (mouse (s, { 500, 100 }, { 500, 100 }), wheel);
    EXPECT_FLOAT_EQ (view().getViewTimeSpan(), 3.0f); // the shortest span
    EXPECT_FLOAT_EQ (s.getViewTimeSpan(), view().getViewTimeSpan());
    EXPECT_FLOAT_EQ (view().getViewLowestPitch(), pitch);
}

TEST_F (ParameterStrip, CurvesAreShownAndDropsAreRefused)
{
    PluginParamKey key { "Gain PlugIn gain", 0, 7, 0 };
    juce::ValueTree block (Keys::PluginBlock, { { Keys::NodeUniqueID, 7 } });
    block.appendChild (juce::ValueTree (Keys::PluginParameter, { { Keys::parameterID, 0 } }), nullptr);
    document.getTrackTree (0).appendChild (block, nullptr);
    document.setParameterCurveState (key, 0.25f, true, true, 1, {});
    ASSERT_EQ (strip().getNumEditors(), 1);
    auto* editor = strip().findEditorFor (*document.getParamEnvelopeEditors()[0]);
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (editor->isVisible());
    EXPECT_EQ (editor->getTooltip(), "Gain PlugIn gain");
    strip().setViewRange (0, 0, 10, 1);
    EXPECT_EQ (editor->getBounds(), juce::Rectangle<int> (10, 10, 359980, 230));

    document.setParameterCurveState (key, 0.25f, true, false, 1, {});
    EXPECT_FALSE (editor->isVisible());
    document.newProject();
    EXPECT_EQ (strip().getNumEditors(), 0);

    juce::DragAndDropTarget::SourceDetails details ("%gesture:x", nullptr, {});
    strip().itemDropped (details);
    ASSERT_EQ (ctx.dialogs.shown.size(), 1);
    EXPECT_EQ (ctx.dialogs.shown[0], "Oops!: We suppose at the moment that it is not extremely useful to drop gestures here, "
                                      "in the parameter curve editor.");
}

TEST_F (ParameterStrip, NoTimeLabelUnderTheStartMarkersHandle)
{
    // 100 pixels a second, every line labelled; the handle covers the strip's bottom 20 rows over 30 pixels.
    auto& s = strip();
    s.setPlayheadTime (-1000.0f);
    const auto& settings = s.getDisplaySettings();
    juce::Array<int> lineXs;
    for (auto t : GridPainter::timeGridLines (settings, 0.0f, 10.0f, 1000))
        lineXs.add (s.timeToX (t));

    struct Case { float startTime; int labels; };
    const Case cases[] = {
        { 0.0f, 9 },   // 0.00 s at the left edge, under the handle, is left out
        { 3.0f, 9 },   // 3.00 s
        { 3.5f, 10 },  // between two labels
        { 20.0f, 10 }, // no handle in view
    };
    for (auto& c : cases)
    {
        canvas().setPlayheadStartTime (c.startTime);
        auto& marker = canvas().getStartMarker();
        const PaintedTimeLabels painted (s.createComponentSnapshot (s.getLocalBounds()), lineXs, settings.colour (2),
                                         settings.colour (4));
        EXPECT_EQ (painted.labels.size(), c.labels) << c.startTime;
        if (marker.isVisible())
        {
            const auto handle = marker.getBounds().getHorizontalRange() - s.getX();
            for (auto& label : painted.labels)
                EXPECT_FALSE (label.intersects (handle)) << c.startTime << ": ink over " << label.getStart() << ".." << label.getEnd();
        }
    }
}

// The strip's tooltip window follows the mouse and rests with it: a tip shows
// under a resting mouse and stays, no more is asked of the component under it
// until the mouse moves again, and a move within the same component (whose tip
// depends on the place) shows the new tip.
TEST_F (ParameterStrip, TheTooltipLooksOnlyWhileTheMouseMoves)
{
    struct TwoTips : juce::Component, juce::TooltipClient
    {
        juce::String getTooltip() override
        {
            ++asked;
            return right ? "a much longer tip, for the right half" : "left";
        }
        void mouseMove (const juce::MouseEvent& e) override { right = e.x >= getWidth() / 2; }
        int asked = 0;
        bool right = false;
    } tips;
    strip().addAndMakeVisible (tips);
    tips.setBounds (100, 50, 400, 100);

    // The pointer moves through the window's own mouse handling, the window right
    // of the screen's middle, away from the real pointer.
    content->setTopLeftPosition (1000, 0);
    content->addToDesktop (0);
    content->setVisible (true);
    auto time = juce::Time::currentTimeMillis();
    const auto pointTo = [&] (juce::Point<int> inStrip)
    {
        time += 100;
        content->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                              content->getLocalPoint (&strip(), inStrip).toFloat(), {},
                                              juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, time);
    };
    const auto shownTip = [&]() -> juce::Component*
    {
        for (auto* child : strip().getChildren())
            if (child->getName() == "tooltip" && child->isVisible())
                return child;
        return nullptr;
    };
    // Tips show only in the application that has the focus, which other test
    // programs on the display may take: the window takes it back while the test waits.
    const auto focused = [&]
    {
        if (! juce::Process::isForegroundProcess())
            content->getPeer()->grabFocus();
        return juce::Process::isForegroundProcess();
    };
    const auto waitFor = [&] (const std::function<bool()>& condition)
    {
        for (int i = 0; i < 500 && ! (focused() && condition()); ++i)
            pumpMessages (20);
        return focused() && condition();
    };
    ASSERT_TRUE (waitFor ([] { return true; })) << "the window did not take the focus";

    pointTo ({ 150, 100 });
    ASSERT_TRUE (waitFor ([&] { return shownTip() != nullptr; })) << "no tip under the resting mouse";
    const auto leftWidth = shownTip()->getWidth();

    // At rest, within 20 tries comes a second in which the tip stays and is not
    // asked for again. Another program that takes the focus meanwhile hides the
    // tip, which then waits for the mouse to move: that try does not count, and
    // the mouse moves a pixel for the next.
    bool rested = false;
    for (int i = 0; i < 20 && ! rested; ++i)
    {
        if (shownTip() == nullptr)
        {
            pointTo ({ 150 + (i % 2), 100 });
            if (! waitFor ([&] { return shownTip() != nullptr; }))
                continue;
        }
        const int asked = tips.asked;
        bool keptTheFocus = focused();
        for (int step = 0; step < 10; ++step)
        {
            pumpMessages (100);
            keptTheFocus = keptTheFocus && juce::Process::isForegroundProcess();
        }
        rested = keptTheFocus && tips.asked == asked && shownTip() != nullptr;
    }
    EXPECT_TRUE (rested) << "the tooltip window kept asking, or let its tip go, with the mouse at rest";

    pointTo ({ 450, 100 });
    EXPECT_TRUE (waitFor ([&] { return shownTip() != nullptr && shownTip()->getWidth() > leftWidth; }))
        << "a move within the component did not show its other tip";

    pointTo ({ 50, 200 });
    EXPECT_TRUE (waitFor ([&] { return shownTip() == nullptr; })) << "the tip stayed off its component";
    strip().removeChildComponent (&tips);
}
