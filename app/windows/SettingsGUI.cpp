/*
 * Builds the settings content: a concertina holding one property panel whose rows are bound to
 * five values, and a viewport that scrolls an audio device selector. An edit reaches valueChanged,
 * which writes the matching field of the drawing view's display settings and repaints the view.
 * setFromDisplaySettings writes both the values and the view's settings directly. On each resize
 * the device rows grow until their labels show whole, and each property row takes the height its
 * name and choices need.
 */
#include "app/windows/SettingsGUI.h"
#include "app/canvas/DisplayArea.h"
#include "app/canvas/DisplayGestures.h"

#include <functional>

SettingsGUI::SettingsGUI (DisplayGestures* view, juce::AudioDeviceManager& deviceManager)
    : drawingView (view)
{
    // look is a member, so the destructor clears this pointer before the member is destroyed.
    setLookAndFeel (&look);
    // There is only a vertical bar, because resized makes the selector exactly as wide as the view
    // less that bar.
    deviceView.setScrollBarsShown (true, false);
    addAndMakeVisible (deviceView);
    makeDeviceSelector (deviceManager);

    // The values shown at first are the drawing view's, set before anyone listens.
    const DisplaySettings initial = drawingView != nullptr ? drawingView->getDisplaySettings() : DisplaySettings();
    onlyPitchCurves = initial.onlyPitchCurvesAreDisplayed;
    showGrid = initial.showGrid;
    horizontalLines = initial.pitchLinesPerOctave();
    verticalLines = initial.timeLinesPerSecond();
    pitchStyle = initial.pitchStyle;

    addAndMakeVisible (concertina);
    propertyPanel = new juce::PropertyPanel ("Project Settings");
    fillPropertyPanel();
    for (auto* value : { &onlyPitchCurves, &showGrid, &horizontalLines, &verticalLines, &pitchStyle })
        value->addListener (this);

    concertina.addPanel (-1, propertyPanel, true);
    // The panel can grow no taller than its content, so no empty band is left under the last row.
    // fitRowHeights sets this cap again after the rows change height.
    concertina.setMaximumPanelSize (propertyPanel, propertyPanel->getTotalContentHeight());
}

void SettingsGUI::fillPropertyPanel()
{
    // clear deletes the previous rows, so both arrays and pitchStyleChooser point at deleted
    // components until they are refilled below.
    propertyPanel->clear();
    appearanceProperties.clear();
    gridProperties.clear();

    // The choice values false and true become the boolean stored in onlyPitchCurves.
    appearanceProperties.add (new juce::ChoicePropertyComponent (onlyPitchCurves, TRANS ("Display on page: "),
                                                                 { TRANS ("All the graphics"),
                                                                   TRANS ("Only the pitch curves (and no rectangles)") },
                                                                 { false, true }));
    auto* gridSwitch = new juce::BooleanPropertyComponent (showGrid, TRANS ("Show grid"), TRANS ("Y / N"));
    gridSwitch->setPreferredHeight (25);
    appearanceProperties.add (gridSwitch);
    propertyPanel->addSection (TRANS ("Appearance"), appearanceProperties);

    // The slider runs from 1 to 72 in whole steps on a linear scale; the next slider runs from 1
    // to 25.
    gridProperties.add (new juce::SliderPropertyComponent (horizontalLines, TRANS ("Horiz. lines per octave (default 12)"),
                                                           1.0, 72.0, 1.0, 1.0, false));
    gridProperties.add (new juce::SliderPropertyComponent (verticalLines, TRANS ("Vertical lines per second (default 1)"),
                                                           1.0, 25.0, 1.0, 1.0, false));
    propertyPanel->addSection (TRANS ("Grid Settings"), gridProperties);

    // These texts are used as given, not passed through TRANS. Each choice stores the style name
    // that valueChanged passes to setPitchStyle.
    pitchStyleChooser = new juce::ChoicePropertyComponent (pitchStyle, "Midics / Notes / Freq ",
                                                           { "Midics", "Note Names", "Frequency" },
                                                           { "PitchMidics", "PitchNames", "PitchFrequency" });
    propertyPanel->addSection ("Pitch Style", { pitchStyleChooser });
}

void SettingsGUI::retranslate()
{
    // The sections are made again with their new names; each stays open or closed.
    juce::Array<bool> open;
    // Open states are recorded by index, which holds because fillPropertyPanel always adds the
    // same three sections in the same order.
    for (int i = 0; i < propertyPanel->getSectionNames().size(); ++i)
        open.add (propertyPanel->isSectionOpen (i));

    fillPropertyPanel();

    for (int i = 0; i < open.size(); ++i)
        propertyPanel->setSectionOpen (i, open[i]);
    // The panel lays out the restored open states at once.
    propertyPanel->resized();

    // The device selector names its controls when it is built.
    makeDeviceSelector (deviceSelector->deviceManager);
    // This refits the new selector's rows and the property rows at the present size.
    resized();
}

void SettingsGUI::makeDeviceSelector (juce::AudioDeviceManager& deviceManager)
{
    // The selector allows 0 to 256 input and output channels, shows MIDI input and output, groups
    // channels as stereo pairs and does not hide the advanced options behind a button.
    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (deviceManager, 0, 256, 0, 256, true, true, true, false);
    // The viewport is pointed at the new selector before the move below deletes the old one. false
    // leaves ownership with deviceSelector.
    deviceView.setViewedComponent (selector.get(), false);
    deviceSelector = std::move (selector);
}

SettingsGUI::~SettingsGUI()
{
    // This removes the five listeners the constructor added.
    for (auto* value : { &horizontalLines, &verticalLines, &pitchStyle, &onlyPitchCurves, &showGrid })
        value->removeListener (this);
    // deviceSelector is declared after deviceView, so it is destroyed first. Detaching here keeps
    // the viewport from holding a deleted component.
    deviceView.setViewedComponent (nullptr, false);
    setLookAndFeel (nullptr);
}

juce::PropertyComponent* SettingsGUI::findProperty (const juce::String& name) const
{
    // Names are compared as translated when the rows were built, so after retranslate a name from
    // the previous language finds nothing.
    for (auto* property : appearanceProperties)
        if (property->getName() == name)
            return property;
    for (auto* property : gridProperties)
        if (property->getName() == name)
            return property;
    if (pitchStyleChooser != nullptr && pitchStyleChooser->getName() == name)
        return pitchStyleChooser;
    return nullptr;
}

void SettingsGUI::setFromDisplaySettings (const DisplaySettings& loaded)
{
    onlyPitchCurves = loaded.onlyPitchCurvesAreDisplayed;
    showGrid = loaded.showGrid;
    horizontalLines = loaded.pitchLinesPerOctave();
    verticalLines = loaded.timeLinesPerSecond();
    pitchStyle = loaded.pitchStyle;
    if (pitchStyleChooser != nullptr)
        pitchStyleChooser->refresh();

    // The values notify only when they change (and later): the views get the record now.
    if (drawingView != nullptr)
    {
        // This is a reference, so the setters change the view's own record.
        auto& settings = drawingView->getDisplaySettings();
        settings.setOnlyPitchCurvesDisplayed (loaded.onlyPitchCurvesAreDisplayed);
        settings.setGridVisible (loaded.showGrid);
        settings.setHorizLinesPerOct (loaded.pitchLinesPerOctave());
        settings.setVertLinesPerSec (loaded.timeLinesPerSecond());
        settings.setPitchStyle (loaded.pitchStyle);
        drawingView->repaint();

        // The canvas keeps its own copy of the settings, so it gets the updated record, but only
        // when the view's parent is a DisplayArea.
        if (auto* canvas = dynamic_cast<DisplayArea*> (drawingView->getParentComponent()))
            canvas->setDisplaySettings (settings);
    }
    repaint();
}

void SettingsGUI::valueChanged (juce::Value& value)
{
    if (drawingView == nullptr)
        return;

    auto& settings = drawingView->getDisplaySettings();
    if (value.refersToSameSourceAs (horizontalLines))
        settings.setHorizLinesPerOct ((int) value.getValue());
    else if (value.refersToSameSourceAs (verticalLines))
        settings.setVertLinesPerSec ((int) value.getValue());
    else if (value.refersToSameSourceAs (showGrid))
        settings.setGridVisible ((bool) value.getValue());
    else if (value.refersToSameSourceAs (onlyPitchCurves))
        settings.setOnlyPitchCurvesDisplayed ((bool) value.getValue());
    else if (value.refersToSameSourceAs (pitchStyle) && value.toString().isNotEmpty())
        settings.setPitchStyle (value.toString());

    // The view is repainted after any notification, even one that matched no branch.
    drawingView->repaint();
}

void SettingsGUI::paint (juce::Graphics& g)
{
    // An alpha of 0x4c is 76 of 255, about 30 percent black over the window's background.
    g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x4c));
}

void SettingsGUI::resized()
{
    const int w = getWidth(), h = getHeight();
    // c is two thirds of the height and becomes the lower area. For example, h = 600 gives c =
    // 400, leaving the concertina the top 200 pixels.
    const int c = juce::jmin (h, (int) (h / 1.5));
    deviceView.setBounds (0, h - c, w, c);
    // The selector makes itself as high as its controls need; the scroll bar keeps its place.
    deviceSelector->setSize (juce::jmax (w - deviceView.getScrollBarThickness(), 0), deviceSelector->getHeight());
    // Rows are fitted after the width is set, because whether a label fits depends on that width.
    fitDeviceRows();
    concertina.setBounds (0, 0, w, h - c);
    // Rows are measured only after the concertina has its new width.
    fitRowHeights();
}

void SettingsGUI::fitDeviceRows()
{
    // The selector writes its labels in the left 35% of its width, one row high:
    // the rows grow from the framework's 24 pixels until every label fits. (Its
    // combo boxes show the devices' own names and values, which do not count.)
    constexpr int usualHeight = 24, largestHeight = 48;
    // The function captures itself by reference so it can recurse into nested children; it is used
    // only within this call.
    std::function<bool (juce::Component&)> labelsShowWhole = [this, &labelsShowWhole] (juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            // Hidden children are skipped, and so are combo boxes, whose inner labels show device
            // names.
            if (! child->isVisible() || dynamic_cast<juce::ComboBox*> (child) != nullptr)
                continue;
            auto* label = dynamic_cast<juce::Label*> (child);
            if ((label != nullptr && ! look.showsWhole (*label)) || ! labelsShowWhole (*child))
                return false;
        }
        return true;
    };
    // The heights tried are 24, 28, and so on up to 48. If none fits, the rows stay at 48 and the
    // labels stay shortened.
    for (int height = usualHeight; height <= largestHeight; height += 4)
    {
        if (deviceSelector->getItemHeight() != height)
            deviceSelector->setItemHeight (height);
        if (labelsShowWhole (*deviceSelector))
            break;
    }
}

int SettingsGUI::rowHeightFor (juce::PropertyComponent& property)
{
    // Rows are at least 25 pixels high. A name whose wrapped height is 30 gives a row of 36.
    constexpr int rowHeight = 25, margin = 6;
    int height = rowHeight;
    const int nameWidth = look.getPropertyNameArea (property).getWidth();
    // A zero width means the name area has no room, and the row keeps 25.
    if (nameWidth > 0)
        height = juce::jmax (height, FittingTextLookAndFeel::heightFor (property.getName(),
                                                                       juce::Font (FittingTextLookAndFeel::propertyNameFontHeight),
                                                                       nameWidth) + margin);

    // A choice is shown in its combo box's label, as high as the row allows: each
    // choice fits it in a font a little above the smallest.
    for (auto* child : property.getChildren())
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            for (auto* boxChild : box->getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (boxChild))
                {
                    // This is the width inside the label's border. A label not yet laid out has no
                    // width and is skipped.
                    const int textWidth = look.getLabelBorderSize (*label).subtractedFrom (label->getLocalBounds()).getWidth();
                    if (textWidth <= 0)
                        continue;
                    // chrome is everything the row adds around the label's text: the row height
                    // the label does not take, plus the label's top and bottom border, measured at
                    // the present layout.
                    const int chrome = property.getHeight() - label->getHeight() + look.getLabelBorderSize (*label).getTopAndBottom();
                    // Every item is measured, not only the selected one, so the row need not
                    // change when the choice does. The font is 11 + 3 = 14.
                    for (int i = 0; i < box->getNumItems(); ++i)
                        height = juce::jmax (height, FittingTextLookAndFeel::heightFor (box->getItemText (i),
                                                                                      juce::Font (FittingTextLookAndFeel::smallestFontHeight + 3.0f),
                                                                                      textWidth) + chrome);
                }
    return height;
}

void SettingsGUI::fitRowHeights()
{
    if (propertyPanel == nullptr)
        return;

    // The rows are copied so the pitch chooser can join them; a null chooser is skipped below.
    juce::Array<juce::PropertyComponent*> rows (appearanceProperties);
    rows.addArray (gridProperties);
    rows.add (pitchStyleChooser);

    // The heights change the scroll bar, and with it the widths: until they agree.
    for (int pass = 0; pass < 3; ++pass)
    {
        bool changed = false;
        for (auto* row : rows)
            if (row != nullptr)
                if (const int height = rowHeightFor (*row); height != row->getPreferredHeight())
                {
                    row->setPreferredHeight (height);
                    changed = true;
                }
        if (! changed)
            break;
        // The relayout makes the next pass measure at the new widths.
        propertyPanel->resized();
    }
    // The cap follows the new content height.
    concertina.setMaximumPanelSize (propertyPanel, propertyPanel->getTotalContentHeight());
}
