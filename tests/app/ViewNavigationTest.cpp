#include "app/canvas/ViewNavigation.h"

#include <gtest/gtest.h>

namespace
{
using Range = ViewNavigation::Range;

// The drawing view's kind of axis (a pitch 40..90, spans of 5 and more, zoomed
// with the time) and the strip's (a value 0..1 the wheel and Ctrl-drag leave).
const ViewNavigation::ValueAxis pitchAxis { 40.0f, 90.0f, 5.0f, true };
const ViewNavigation::ValueAxis valueAxis { 0.0f, 1.0f, std::numeric_limits<float>::lowest(), false };

// A view 1000 x 100 pixels.
struct Navigation : ::testing::Test
{
    Navigation() { view.setSize (1000, 100); }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<int> position, juce::Point<int> downAt)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), {},
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 downAt.toFloat(), now, 1, position != downAt);
    }

    juce::Component view;
};

void expectRange (const Range& actual, const Range& expected, int line)
{
    EXPECT_NEAR (actual.start, expected.start, 1e-4) << "case at line " << line;
    EXPECT_NEAR (actual.lowest, expected.lowest, 1e-4) << "case at line " << line;
    EXPECT_NEAR (actual.timeSpan, expected.timeSpan, 1e-4) << "case at line " << line;
    EXPECT_NEAR (actual.valueSpan, expected.valueSpan, 1e-4) << "case at line " << line;
}
} // namespace

TEST_F (Navigation, PansKeepTheAnchorUnderThePointerWithinTheAxes)
{
    // From a range at 10 s over 10 s, 20 wide from 50 (0.1 s a pixel, 0.2 a pixel upwards):
    // at (0, 50) lie 10 s and 60.
    struct Case { int line; ViewNavigation::ValueAxis axis; Range from; juce::Point<float> anchor; bool moves; Range to; };
    const Case cases[] = {
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, { 11, 62 }, true, { 11, 52, 10, 20 } },
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, { 10, 85 }, true, { 10, 70, 10, 20 } },        // the top stays at 90
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, { 10, 40 }, true, { 10, 40, 10, 20 } },        // the bottom at 40
        { __LINE__, pitchAxis, { 3585, 50, 10, 20 }, { 3600, 60 }, true, { 3590, 50, 10, 20 } },  // the end at 3600 s
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, { 10, 60 }, false, {} },                       // nothing moves
        { __LINE__, valueAxis, { 10, 0, 10, 1 }, { 9, 0.3f }, true, { 9, 0, 10, 1 } },            // the strip's value stays
        { __LINE__, valueAxis, { 10, 0.2f, 10, 0.5f }, { 10, 0.9f }, true, { 10, 0.5f, 10, 0.5f } },
    };
    for (auto& c : cases)
    {
        ViewNavigation navigation (view, c.axis);
        navigation.setRange (c.from.start, c.from.lowest, c.from.timeSpan, c.from.valueSpan);
        const auto to = navigation.panned (c.anchor, { 0, 50 });
        ASSERT_EQ (to.has_value(), c.moves) << "case at line " << c.line;
        if (c.moves)
            expectRange (*to, c.to, c.line);
    }

    // An empty view does not pan.
    ViewNavigation navigation (view, pitchAxis);
    navigation.setRange (10, 50, 10, 20);
    view.setSize (0, 0);
    EXPECT_FALSE (navigation.panned ({ 11, 62 }, { 0, 50 }).has_value());
}

TEST_F (Navigation, WheelScalesAboutThePointerAndTheStripKeepsItsValues)
{
    // At (500, 50) lie 15 s and 60 (on the value axis, 0.5).
    struct Case { int line; ViewNavigation::ValueAxis axis; Range from; float deltaY; Range to; };
    const Case cases[] = {
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, 0.5f, { 12.5f, 55, 5, 10 } },
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, -1.0f, { 5, 40, 20, 40 } },
        { __LINE__, pitchAxis, { 10, 30, 10, 20 }, 0.5f, { 12.5f, 40, 5, 5 } },          // what lies below 40 is cut first
        { __LINE__, valueAxis, { 10, 0, 10, 1 }, 0.5f, { 12.5f, 0, 5, 1 } },
        { __LINE__, valueAxis, { 10, 0.5f, 10, 1 }, 0.5f, { 12.5f, 0.5f, 5, 0.5f } },   // cut at 1, not scaled
    };
    for (auto& c : cases)
    {
        ViewNavigation navigation (view, c.axis);
        navigation.setRange (c.from.start, c.from.lowest, c.from.timeSpan, c.from.valueSpan);
        expectRange (navigation.wheelZoomed ({ 500, 50 }, c.deltaY), c.to, c.line);
    }
}

TEST_F (Navigation, CtrlDragZoomsAboutThePressUpToTenTimesTheSpan)
{
    // Pressed at (500, 50): 15 s and 60 (0.5 on the value axis) stay in place.
    struct Case { int line; ViewNavigation::ValueAxis axis; Range from; int firstX, x; bool moves; Range to; };
    const Case cases[] = {
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, 510, 520, true, { 10.02f, 50, 9.96f, 20 } },  // right: in by 0.002 s a pixel
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, 490, 480, true, { 9.98f, 50, 10.04f, 20 } },  // left: out
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, 490, -100000, true, { 0, 50, 100, 20 } },     // at most ten times, from 0 s
        { __LINE__, pitchAxis, { 10, 50, 10, 20 }, 490, 520, false, {} },                        // turned back: no zoom
        { __LINE__, valueAxis, { 10, 0.25f, 10, 0.5f }, 510, 520, true, { 10.02f, 0, 9.96f, 1 } }, // the strip: all values
    };
    for (auto& c : cases)
    {
        ViewNavigation navigation (view, c.axis);
        navigation.setRange (c.from.start, c.from.lowest, c.from.timeSpan, c.from.valueSpan);
        navigation.modifierKeysChanged (juce::ModifierKeys (juce::ModifierKeys::ctrlModifier));
        ASSERT_TRUE (navigation.isZooming());
        navigation.press ({ 500, 50 });
        EXPECT_FALSE (navigation.drag (mouse (view, { 502, 50 }, { 500, 50 })).has_value()) << c.line; // within 2 pixels
        EXPECT_FALSE (navigation.drag (mouse (view, { c.firstX, 50 }, { 500, 50 })).has_value()) << c.line; // the second anchor
        const auto to = navigation.drag (mouse (view, { c.x, 50 }, { 500, 50 }));
        ASSERT_EQ (to.has_value(), c.moves) << "case at line " << c.line;
        if (c.moves)
            expectRange (*to, c.to, c.line);

        // No key at all ends the zoom: the next drag pans.
        navigation.modifierKeysChanged ({});
        EXPECT_FALSE (navigation.isZooming());
        EXPECT_FALSE (navigation.drag (mouse (view, { c.x, 50 }, { 500, 50 })).has_value()) << c.line; // no anchor left
        navigation.press ({ 500, 50 });
        expectRange (*navigation.drag (mouse (view, { 400, 50 }, { 500, 50 })),
                     { c.from.start + 1.0f, c.from.lowest, c.from.timeSpan, c.from.valueSpan }, c.line);
    }
}
