#include "MainWindowFixture.h"
#include "app/DraxelToolbar.h"
#include "app/windows/SettingsGUI.h"
#include "app/windows/SettingsGUIWindow.h"
#include "model/Keys.h"

namespace
{
template <typename Type>
Type* findChild (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findChild<Type> (*child))
            return found;
    }
    return nullptr;
}

struct SettingsPanel : MainWindowFixture
{
    SettingsGUI& panel() { return *content->getSettingsGUI(); }
    juce::ValueTree entry() { return document.getDisplaySettingsTree(); }
    const DisplaySettings& viewSettings() { return view().getDisplaySettings(); }

    // Works the control of a property as the user would.
    void setSlider (const char* property, double value)
    {
        auto* component = panel().findProperty (property);
        ASSERT_NE (component, nullptr) << property;
        findChild<juce::Slider> (*component)->setValue (value, juce::sendNotificationSync);
        pumpMessages();
    }

    void choose (const char* property, const char* choice)
    {
        auto* component = dynamic_cast<juce::ChoicePropertyComponent*> (panel().findProperty (property));
        ASSERT_NE (component, nullptr) << property;
        auto* box = findChild<juce::ComboBox> (*component);
        for (int i = 0; i < box->getNumItems(); ++i)
            if (box->getItemText (i) == choice)
                box->setSelectedItemIndex (i, juce::sendNotificationSync);
        pumpMessages();
    }

    void switchGrid (bool on)
    {
        auto* component = panel().findProperty ("Show grid");
        ASSERT_NE (component, nullptr);
        findChild<juce::ToggleButton> (*component)->setToggleState (on, juce::sendNotificationSync);
        pumpMessages();
    }
};

// A properties file of the test's own, in a temporary folder.
struct TestProperties
{
    juce::TemporaryFile folder;
    juce::ApplicationProperties properties;

    TestProperties()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "SondrelTest";
        options.filenameSuffix = "settings";
        options.folderName = folder.getFile().getFullPathName();
        properties.setStorageParameters (options);
    }

    ~TestProperties() { folder.getFile().deleteRecursively(); }
};
} // namespace

TEST_F (SettingsPanel, StartsFromTheDrawingViewAndSplitsItsHeight)
{
    EXPECT_EQ (panel().getOnlyPitchCurves().getValue(), juce::var (viewSettings().onlyPitchCurvesAreDisplayed));
    EXPECT_EQ (panel().getPitchStyle().toString(), "PitchNames");
    EXPECT_EQ ((int) panel().getHorizontalLines().getValue(), 12);
    EXPECT_EQ ((int) panel().getVerticalLines().getValue(), 1);
    EXPECT_TRUE ((bool) panel().getShowGrid().getValue());
    EXPECT_EQ (findChild<juce::ComboBox> (*panel().findProperty ("Midics / Notes / Freq "))->getText(), "Note Names");

    panel().setSize (500, 600);
    // The selector then fits its own height to what it shows.
    EXPECT_EQ (panel().getDeviceSelector().getBounds().withHeight (400), juce::Rectangle<int> (0, 200, 500, 400));
    EXPECT_EQ (panel().getConcertina().getBounds(), juce::Rectangle<int> (0, 0, 500, 200));
    EXPECT_EQ (panel().getPropertyPanel().getSectionNames(), juce::StringArray ({ "Appearance", "Grid Settings", "Pitch Style" }));
}

TEST_F (SettingsPanel, ControlsWriteTheProjectEntryAndTheDrawingView)
{
    setSlider ("Horiz. lines per octave (default 12)", 24.0);
    EXPECT_TRUE (entry()[Keys::horizLinesPerOct].isInt());
    EXPECT_EQ ((int) entry()[Keys::horizLinesPerOct], 24);
    EXPECT_EQ (viewSettings().horizLinesPerOct, 24.0f);

    setSlider ("Vertical lines per second (default 1)", 5.0);
    EXPECT_EQ ((int) entry()[Keys::vertLinesPerSec], 5);
    EXPECT_EQ (viewSettings().vertLinesPerSec, 5.0f);

    choose ("Midics / Notes / Freq ", "Frequency");
    EXPECT_EQ (entry()[Keys::pitchStyle].toString(), "PitchFrequency");
    choose ("Midics / Notes / Freq ", "Note Names");
    EXPECT_EQ (entry()[Keys::pitchStyle].toString(), "PitchNames");
    EXPECT_EQ (viewSettings().pitchStyle, "PitchNames");

    choose ("Display on page: ", "Only the pitch curves (and no rectangles)");
    EXPECT_TRUE ((bool) entry()[Keys::onlyPitchCurvesAreDisplayed]);
    EXPECT_TRUE (viewSettings().onlyPitchCurvesAreDisplayed);

    switchGrid (false);
    EXPECT_TRUE (entry()[Keys::shouldShowGrid].isBool());
    EXPECT_FALSE ((bool) entry()[Keys::shouldShowGrid]);
    EXPECT_FALSE (viewSettings().showGrid);
    EXPECT_FALSE (viewSettings().showPitchGrid);
    EXPECT_FALSE (viewSettings().showTimeGrid);

    // Edits go to the drawing view's copy only.
    EXPECT_TRUE (canvas().getDisplaySettings().showTimeGrid);
}

// Saved settings come back from the file into the panel, the drawing view and the
// canvas, also where the panel already shows the loaded value and a view does not.
TEST_F (SettingsPanel, RoundTripThroughAProjectFile)
{
    setSlider ("Horiz. lines per octave (default 12)", 24.0);
    setSlider ("Vertical lines per second (default 1)", 3.0);
    choose ("Midics / Notes / Freq ", "Midics");
    choose ("Display on page: ", "Only the pitch curves (and no rectangles)");
    switchGrid (false);

    juce::TemporaryFile file (".yarvxml");
    juce::String error;
    ASSERT_TRUE (document.saveProject (file.getFile(), error)) << error;

    // The panel changes one value; the views are set apart from the panel behind its back.
    setSlider ("Vertical lines per second (default 1)", 7.0);
    DisplaySettings apart; // grid shown, all the graphics, note names
    apart.horizLinesPerOct = 6.0f;
    view().setDisplaySettings (apart);
    canvas().setDisplaySettings (apart);

    ASSERT_TRUE (document.loadProject (file.getFile(), error)) << error;
    pumpMessages();

    EXPECT_EQ ((int) panel().getVerticalLines().getValue(), 3);
    EXPECT_EQ ((int) panel().getHorizontalLines().getValue(), 24);
    EXPECT_EQ (findChild<juce::ComboBox> (*panel().findProperty ("Midics / Notes / Freq "))->getText(), "Midics");
    const DisplaySettings* views[] = { &view().getDisplaySettings(), &canvas().getDisplaySettings() };
    for (auto* settings : views)
    {
        EXPECT_EQ (settings->vertLinesPerSec, 3.0f);
        EXPECT_EQ (settings->horizLinesPerOct, 24.0f);
        EXPECT_EQ (settings->pitchStyle, "PitchMidics");
        EXPECT_TRUE (settings->onlyPitchCurvesAreDisplayed);
        EXPECT_FALSE (settings->showGrid);
        EXPECT_FALSE (settings->showPitchGrid);
        EXPECT_FALSE (settings->showTimeGrid);
    }
    EXPECT_EQ ((int) entry()[Keys::vertLinesPerSec], 3);
    EXPECT_EQ ((int) entry()[Keys::horizLinesPerOct], 24);
    EXPECT_FALSE ((bool) entry()[Keys::shouldShowGrid]);
}

TEST_F (SettingsPanel, WindowOpensOnRequestAndRemembersItsPlace)
{
    TestProperties settings;
    ctx.context.properties = &settings.properties;

    // Without a device the content opens no window by itself, only when asked to.
    EXPECT_EQ (content->getSettingsWindow(), nullptr);
    content->showSettingsWindowWithoutDevice();
    auto* window = content->getSettingsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getName(), "Settings");
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (60, 60, 300, 400));
    EXPECT_EQ (window->getContentComponent(), &panel());
    EXPECT_TRUE (window->isVisible());

    // Command 700 brings the same window to the front.
    EXPECT_TRUE (perform (700));
    EXPECT_EQ (content->getSettingsWindow(), window);

    // Closing deletes the window and keeps the panel with its values.
    panel().getVerticalLines() = 4;
    pumpMessages();
    window->setBounds (200, 150, 400, 500);
    window->closeButtonPressed();
    EXPECT_EQ (content->getSettingsWindow(), nullptr);
    EXPECT_NE (settings.properties.getUserSettings()->getValue (SettingsGUIWindow::positionKey), juce::String());

    // The toolbar's settings button opens a new one where the last one was, with the same panel.
    content->getToolbar()->getButton (DraxelToolbar::settingsButton).triggerClick();
    pumpMessages();
    window = content->getSettingsWindow();
    ASSERT_NE (window, nullptr);
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (200, 150, 400, 500));
    EXPECT_EQ (window->getContentComponent(), &panel());
    EXPECT_EQ ((int) panel().getVerticalLines().getValue(), 4);

    content->closeSettingsWindow();
    ctx.context.properties = nullptr;
}
