/*
 * Builds the debug window's log lines and carries parameter reports from the listener callbacks to
 * the list. Each callback hands a Report to queue, which copies it into the preallocated pending
 * slots under the spin lock and triggers an asynchronous update. handleAsyncUpdate copies the
 * pending reports out, trims the log, formats each report with valueLine or gestureLine, and
 * refreshes the list. flush runs that same step at once instead of waiting.
 */
#include "mixer/PluginDebugWindow.h"

namespace
{
// Text that already starts or ends with a double quote is returned as it is, so a name given with
// quotes is not quoted twice.
juce::String quoted (const juce::String& text)
{
    if (text.startsWithChar ('"') || text.endsWithChar ('"'))
        return text;
    return text.quoted();
}

juce::String prefix (const char* kind, const juce::AudioProcessorParameter& parameter)
{
    return juce::String (kind) + " " + quoted (parameter.getName (30)) + " [" + juce::String (parameter.getParameterIndex()) + "]: ";
}
} // namespace

juce::String PluginDebugWindow::valueLine (const juce::AudioProcessorParameter& parameter, float newValue)
{
    return prefix ("parameter change", parameter) + quoted (parameter.getText (newValue, 1024)) + " ("
         + juce::String (newValue, 4) + ")";
}

juce::String PluginDebugWindow::gestureLine (const juce::AudioProcessorParameter& parameter, bool starting)
{
    return prefix ("gesture", parameter) + (starting ? "start" : "end");
}

PluginDebugWindow::PluginDebugWindow (juce::AudioProcessor& p)
    : juce::AudioProcessorEditor (p)
{
    // pending is sized rather than only reserved, so queue only assigns into existing slots and
    // never allocates on the reporting thread.
    pending.resize ((size_t) reportCapacity);
    taken.reserve ((size_t) reportCapacity);

    addAndMakeVisible (list);
    setSize (500, 200);

    for (auto* parameter : processor.getParameters())
        parameter->addListener (this);

    log.add ("Parameter debug log started");
    list.updateContent();
}

PluginDebugWindow::~PluginDebugWindow()
{
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (this);
    cancelPendingUpdate();
}

void PluginDebugWindow::parameterValueChanged (int parameterIndex, float newValue)
{
    queue ({ parameterIndex, newValue, false, false });
}

void PluginDebugWindow::parameterGestureChanged (int parameterIndex, bool gestureIsStarting)
{
    queue ({ parameterIndex, 0.0f, true, gestureIsStarting });
}

void PluginDebugWindow::queue (const Report& report)
{
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        // When all slots are taken the report is dropped, but the update is still triggered.
        if (numPending < pending.size())
            pending[numPending++] = report;
    }
    triggerAsyncUpdate();
}

void PluginDebugWindow::flush()
{
    cancelPendingUpdate();
    handleAsyncUpdate();
}

void PluginDebugWindow::handleAsyncUpdate()
{
    // Reports are copied out under the lock and formatted after it is released, so the lock is
    // held only for the copy.
    taken.clear();
    {
        const juce::SpinLock::ScopedLockType sl (pendingLock);
        taken.insert (taken.end(), pending.begin(), pending.begin() + (std::ptrdiff_t) numPending);
        numPending = 0;
    }

    // Past 400 lines the oldest are removed so that 300 remain; for example, 401 lines lose 101.
    // The trim runs before this batch's lines are added.
    if (log.size() > 400)
        log.removeRange (0, log.size() - 300);

    const auto& parameters = processor.getParameters();
    for (auto& report : taken)
    {
        // A report whose index has no parameter gets nullptr from the array and is skipped.
        auto* parameter = parameters[report.parameterIndex];
        if (parameter == nullptr)
            continue;
        log.add (report.isGesture ? gestureLine (*parameter, report.starting) : valueLine (*parameter, report.value));
    }

    list.updateContent();
    list.scrollToEnsureRowIsOnscreen (log.size() - 1);
}

void PluginDebugWindow::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool)
{
    g.setColour (getLookAndFeel().findColour (juce::TextEditor::textColourId));
    if (row >= 0 && row < log.size())
        g.drawText (log[row], 0, 0, width, height, juce::Justification::centredLeft, true);
}

void PluginDebugWindow::resized()
{
    list.setBounds (getLocalBounds());
}
