#include "MainWindowFixture.h"
#include "ReadableText.h"
#include "app/DraxelToolbar.h"
#include "app/windows/SettingsGUI.h"
#include "app/windows/SettingsGUIWindow.h"
#include "mixer/AvailablePluginListWindow.h"
#include "base/Keys.h"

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

// A device with inputs and outputs of their own, named as JACK names its ports,
// some rates and buffer sizes: the device selector shows all its rows. It never calls back.
class IdleDevice : public juce::AudioIODevice
{
public:
    IdleDevice() : juce::AudioIODevice ("system", "Idle") {}

    juce::StringArray getOutputChannelNames() override { return { "playback_1", "playback_2" }; }
    juce::StringArray getInputChannelNames() override { return { "capture_1", "capture_2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open (const juce::BigInteger& in, const juce::BigInteger& out, double, int) override
    {
        inputs = in;
        outputs = out;
        opened = true;
        return {};
    }
    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback != nullptr)
            callback->audioDeviceAboutToStart (this);
        running = callback;
    }
    void stop() override
    {
        if (auto* callback = std::exchange (running, nullptr))
            callback->audioDeviceStopped();
    }
    bool isPlaying() override { return running != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger inputs, outputs;
    bool opened = false;
    juce::AudioIODeviceCallback* running = nullptr;
};

class IdleDeviceType : public juce::AudioIODeviceType
{
public:
    explicit IdleDeviceType (const juce::String& name) : juce::AudioIODeviceType (name) {}
    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "system" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new IdleDevice(); }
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
    // The selector fits its own height to what it shows, and scrolls in its area beside the scroll bar.
    EXPECT_EQ (panel().getDeviceView().getBounds(), juce::Rectangle<int> (0, 200, 500, 400));
    EXPECT_EQ (panel().getDeviceSelector().getWidth(), 500 - panel().getDeviceView().getScrollBarThickness());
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

TEST_F (SettingsPanel, WindowsOpenOnRequestAndRememberTheirPlaceOnTheDisplay)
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

    // The plug-in list window opens where the settings window was closed: they share the place.
    window->setBounds (250, 180, 400, 500);
    content->closeSettingsWindow();
    content->showPluginListWindow();
    ASSERT_NE (content->getPluginListWindow(), nullptr);
    EXPECT_EQ (content->getPluginListWindow()->getBounds(), juce::Rectangle<int> (250, 180, 400, 500));
    content->closePluginListWindow();

    // A place saved on another display, wholly or partly off this one, is brought inside it.
    const auto screen = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    const juce::Rectangle<int> saved[] = { { screen.getRight() - 100, screen.getBottom() - 120, 400, 500 },
                                           { -350, -450, 400, 500 },
                                           { screen.getRight() + 500, 100, 400, 500 } };
    for (auto place : saved)
        for (bool pluginList : { false, true })
        {
            settings.properties.getUserSettings()->setValue (SettingsGUIWindow::positionKey, place.toString());
            juce::DocumentWindow* opened = nullptr;
            if (pluginList)
            {
                content->showPluginListWindow();
                opened = content->getPluginListWindow();
            }
            else
            {
                content->showSettingsWindow (true);
                opened = content->getSettingsWindow();
            }
            ASSERT_NE (opened, nullptr);
            EXPECT_TRUE (screen.contains (opened->getBounds())) << place.toString() << " became " << opened->getBounds().toString();
            EXPECT_EQ (opened->getWidth(), 400) << place.toString();
            EXPECT_EQ (opened->getHeight(), 500) << place.toString();
            if (pluginList)
                content->closePluginListWindow();
            else
                content->closeSettingsWindow();
        }
    ctx.context.properties = nullptr;
}

// At its smallest, 300 x 400, with a device that shows every row of the
// selector, every text of the window reads whole in every language: labels
// (those of the device selector and the combo boxes' texts among them) and the
// names of the property rows, both choices of "Display on page: " included.
TEST (SettingsWindowText, EveryLabelReadsAtTheSmallestSize)
{
    TestContext ctx;
    juce::AudioDeviceManager devices;
    devices.addAudioDeviceType (std::make_unique<IdleDeviceType> ("Idle"));
    devices.addAudioDeviceType (std::make_unique<IdleDeviceType> ("Idle too")); // a choice of types shows its row
    ASSERT_TRUE (devices.initialise (2, 2, nullptr, false).isEmpty());
    ASSERT_NE (devices.getCurrentAudioDevice(), nullptr);

    for (auto& language : ReadableText::languages)
    {
        ReadableText::ScopedLanguage translation (language);
        SettingsGUI panel (nullptr, devices);
        SettingsGUIWindow window (nullptr, &panel);
        ASSERT_EQ (window.getBounds(), juce::Rectangle<int> (60, 60, 300, 400));
        // The selector needs more than its third of the window: it scrolls.
        EXPECT_GT (panel.getDeviceSelector().getHeight(), panel.getDeviceView().getHeight()) << language.name;

        for (bool onlyPitchCurves : { false, true })
        {
            panel.getOnlyPitchCurves() = onlyPitchCurves;
            pumpMessages();

            const auto labels = ReadableText::shownLabels (panel);
            EXPECT_GT (labels.size(), 12) << language.name;
            for (auto* label : labels)
                EXPECT_TRUE (ReadableText::labelReads (*label))
                    << language.name << ": \"" << label->getText() << "\" in " << label->getWidth() << " x " << label->getHeight();

            for (auto* row : { panel.findProperty (TRANS ("Display on page: ")), panel.findProperty (TRANS ("Show grid")),
                               panel.findProperty (TRANS ("Horiz. lines per octave (default 12)")),
                               panel.findProperty (TRANS ("Vertical lines per second (default 1)")),
                               panel.findProperty ("Midics / Notes / Freq ") })
            {
                ASSERT_NE (row, nullptr) << language.name;
                auto* look = dynamic_cast<FittingTextLookAndFeel*> (&row->getLookAndFeel());
                ASSERT_NE (look, nullptr);
                const auto area = look->getPropertyNameArea (*row);
                const auto font = FittingTextLookAndFeel::fittingFont (
                    row->getName(), juce::Font (FittingTextLookAndFeel::propertyNameFontHeight), area.toFloat());
                EXPECT_TRUE (ReadableText::fits (row->getName(), font, area))
                    << language.name << ": \"" << row->getName() << "\" in " << area.toString();
            }
        }
    }
}
