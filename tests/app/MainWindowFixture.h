#pragma once

#include "common/TestContext.h"

#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"
#include "app/MainContentComponent.h"
#include "app/SondrelApp.h"
#include "audio/SoundsPlayer.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"

// The main window's content on its own, with a document and a player without a
// device, reachable through the application's accessors as in the program.
// The content is 1000 x 1100 with the side bar hidden: the canvas is 1000 x 1000
// at y 100, its drawing view 1000 x 750.
struct MainWindowFixture : ::testing::Test
{
    TestContext ctx;
    AudioMediator document;
    SoundsPlayer player { ctx.deviceManager, ctx.pluginFormatManager };
    std::unique_ptr<MainContentComponent> content;

    MainWindowFixture()
    {
        ctx.context.audioMediator = &document;
        ctx.context.soundsPlayer = &player;
        content = std::make_unique<MainContentComponent> (ctx.deviceManager, &document);
        ctx.context.mainContent = content.get();
        ctx.context.mainWindow = content.get();
        content->hideSideBar();
        content->setSize (1000, 1100);
    }

    ~MainWindowFixture() override
    {
        ctx.context.mainWindow = nullptr;
        ctx.context.mainContent = nullptr;
        content = nullptr;
        document.clearGestures();
        ctx.context.soundsPlayer = nullptr;
        ctx.context.audioMediator = nullptr;
    }

    DisplayArea& canvas() { return *content->getDisplayArea(); }
    DisplayGestures& view() { return *canvas().getDrawingView(); }

    static juce::MouseEvent mouse (juce::Component& c, juce::Point<int> position, juce::Point<int> downAt,
                                   juce::ModifierKeys modifiers = {})
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), modifiers,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now,
                                 downAt.toFloat(), now, 1, position != downAt);
    }

    // Press, drags through the points, release: one gesture of the pen, lasso or hand.
    void stroke (juce::Component& c, std::initializer_list<juce::Point<int>> points)
    {
        const auto first = *points.begin();
        c.mouseDown (mouse (c, first, first));
        for (auto p : points)
            if (p != first)
                c.mouseDrag (mouse (c, p, first));
        const auto last = *(points.end() - 1);
        c.mouseUp (mouse (c, last, first));
    }

    bool perform (int command)
    {
        juce::ApplicationCommandTarget::InvocationInfo info (command);
        return content->perform (info);
    }
};
