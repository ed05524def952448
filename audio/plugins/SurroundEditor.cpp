/*
 * Shows the processor's main output channels as a row of buttons above a strip with the layout's
 * name. refreshChannels rebuilds the buttons when the layout changes and then sets every button's
 * activity. The timer calls it again whenever the processor's suspended state flips; otherwise the
 * timer repaints only buttons whose activity changed. Clicks and activity go through
 * ChannelClickListener when the processor implements it, and do nothing otherwise.
 */
#include "audio/plugins/SurroundEditor.h"

#include "audio/plugins/ChannelClickListener.h"

namespace
{
// A processor without output buses is treated as having a disabled layout.
juce::AudioChannelSet mainOutputSet (const juce::AudioProcessor& processor)
{
    return processor.getBusCount (false) > 0 ? processor.getChannelLayoutOfBus (false, 0)
                                             : juce::AudioChannelSet::disabled();
}
} // namespace

SurroundEditor::SurroundEditor (juce::AudioProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow),
      lastSuspended (! processorToShow.isSuspended())
{
    layoutTitleLabel.setText (processor.getBusCount (false) > 0 ? mainOutputSet (processor).getDescription()
                                                                : juce::String ("Unknown"),
                              juce::dontSendNotification);
    layoutTitleLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (noChannelsLabel);
    addAndMakeVisible (layoutTitleLabel);

    setSize (600, 100);
    // lastSuspended starts opposite to the real state, so this first call sees a change and builds
    // the buttons at once rather than 500 ms later.
    timerCallback();
    startTimer (500);
}

SurroundEditor::~SurroundEditor() = default;

void SurroundEditor::refreshChannels()
{
    const auto set = mainOutputSet (processor);

    if (set != shownSet)
    {
        shownSet = set;
        layoutTitleLabel.setText (set.getDescription(), juce::dontSendNotification);
        // Deleting the old buttons and refilling activeFlags with one false per channel keeps
        // activeFlags the same length as the buttons that showActivity and the timer index.
        channelButtons.clear();
        activeFlags.clearQuick();
        activeFlags.insertMultiple (0, false, set.size());

        if (set.isDisabled())
        {
            noChannelsLabel.setVisible (true);
        }
        else
        {
            for (int i = 0; i < set.size(); ++i)
            {
                auto* button = channelButtons.add (new juce::TextButton (
                    juce::AudioChannelSet::getAbbreviatedChannelTypeName (set.getTypeOfChannel (i))));
                // Each button captures its own channel index; the button is deleted, lambda
                // included, at the next rebuild.
                button->onClick = [this, i]
                {
                    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
                        listener->channelClicked (i);
                };
                addAndMakeVisible (button);
            }
            noChannelsLabel.setVisible (false);
            resized();
        }
    }

    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
        for (int i = 0; i < channelButtons.size(); ++i)
            showActivity (i, listener->channelIsActive (i));
}

void SurroundEditor::showActivity (int index, bool active)
{
    // index must lie within the buttons. activeFlags records what was drawn, so the timer can skip
    // buttons whose state has not changed.
    activeFlags.set (index, active);
    auto& lf = getLookAndFeel();
    auto* button = channelButtons[index];
    button->setColour (juce::TextButton::buttonColourId,
                       lf.findColour (active ? juce::Slider::thumbColourId : juce::Slider::trackColourId));
    button->repaint();
}

void SurroundEditor::timerCallback()
{
    const bool suspended = processor.isSuspended();
    if (suspended != lastSuspended)
    {
        lastSuspended = suspended;
        refreshChannels();
    }

    // While suspended, the buttons keep their last colours.
    if (suspended)
        return;

    if (auto* listener = dynamic_cast<ChannelClickListener*> (&processor))
        for (int i = 0; i < channelButtons.size(); ++i)
        {
            const bool active = listener->channelIsActive (i);
            if (active != activeFlags[i])
                showActivity (i, active);
        }
}

void SurroundEditor::resized()
{
    const int width = getWidth(), height = getHeight();
    // With the default 100-pixel height, the name strip is 16 pixels and the buttons are 84 pixels
    // tall.
    const int strip = juce::jmin (height, 16);
    layoutTitleLabel.setBounds (0, height - strip, width, strip);
    noChannelsLabel.setBounds (0, 0, width, height - strip);

    if (channelButtons.isEmpty())
        return;

    // Integer shares leave the remainder unused at the right: 600 pixels across 7 channels gives
    // 85-pixel buttons and 5 spare pixels.
    const int share = width / channelButtons.size();
    int x = 0;
    for (auto* button : channelButtons)
    {
        const int w = juce::jmin (width - x, share);
        button->setBounds (x, 0, w, height - strip);
        x += w;
    }
}

void SurroundEditor::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}
