/*
 * Records each dialog shown by the test dialogs and answers it at once from the queued replies.
 * The test context installs its own DocumentContext for the test's lifetime and puts the earlier
 * one back when it is destroyed. A message loop that is run by hand delivers async messages.
 */
#include "model/DocumentContext.h"
#include "TestContext.h"
#include "audio/plugins/InternalPluginFormat.h"

void TestDialogs::showMessage (Icon, const juce::String& title, const juce::String& message, std::function<void()> onClosed)
{
    shown.add (title + ": " + message);
    // The callback runs before this returns, so code that waits on the dialog carries on inside
    // the call.
    if (onClosed)
        onClosed();
}

void TestDialogs::askOkCancel (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&,
                               std::function<void (bool)> onAnswer)
{
    shown.add (title + ": " + message);
    bool answer = false;
    if (! answers.empty())
    {
        // Replies are consumed in order, one per dialog.
        answer = answers.front();
        answers.pop_front();
    }
    if (onAnswer)
        onAnswer (answer);
}

void TestDialogs::chooseFile (const FileChoice& choice, std::function<void (juce::File)> onChosen)
{
    shown.add (choice.title);
    fileChoices.push_back (choice);
    // An empty queue hands over a default File, as a cancelled chooser would.
    juce::File file;
    if (! files.empty())
    {
        file = files.front();
        files.pop_front();
    }
    if (onChosen)
        onChosen (file);
}

TestContext::TestContext()
    : previous (DocumentContext::current())
{
    documents.getFile().createDirectory();
    context.commandManager = &commandManager;
    context.deviceManager = &deviceManager;
    // The program's formats: tracks find the compiled plug-ins beside the test program.
    pluginFormatManager.addFormat (new juce::VST3PluginFormat());
    pluginFormatManager.addFormat (new InternalPluginFormat());
    context.pluginFormatManager = &pluginFormatManager;
    context.displaySettings = &displaySettings;
    context.dialogs = &dialogs;
    context.applicationFolder = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();
    context.userDocumentsFolder = documents.getFile();
    // The context is installed only once every pointer and folder in it is set.
    DocumentContext::install (&context);
}

TestContext::~TestContext()
{
    // The earlier context is restored before the documents folder is deleted.
    DocumentContext::install (previous);
    documents.getFile().deleteRecursively();
}

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

void pumpMessages (int milliseconds)
{
    // Modal loops are off in this program, so the loop is run by hand.
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    // When nothing is pending, the loop sleeps 1 ms instead of spinning. It always runs until the
    // deadline, even once the queue is empty.
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}
