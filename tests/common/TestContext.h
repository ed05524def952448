#pragma once

#include <gtest/gtest.h>
#include "model/DocumentContext.h"
#include "base/Dialogs.h"
#include "model/DisplaySettings.h"

#include <deque>

namespace juce
{
// Readable failure messages.
inline void PrintTo (const StringArray& a, std::ostream* os) { *os << '[' << a.joinIntoString ("|") << ']'; }
inline void PrintTo (const String& s, std::ostream* os) { *os << '"' << s << '"'; }
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << '(' << r.toString() << ')'; }
} // namespace juce

// Answers every dialog from queued replies and records what was shown.
class TestDialogs : public Dialogs
{
public:
    void showMessage (Icon, const juce::String& title, const juce::String& message, std::function<void()> onClosed) override;
    void askOkCancel (const juce::String& title, const juce::String& message, const juce::String&, const juce::String&,
                      std::function<void (bool)> onAnswer) override;
    void chooseFile (const FileChoice& choice, std::function<void (juce::File)> onChosen) override;

    std::deque<bool> answers;          // for askOkCancel; false when empty
    std::deque<juce::File> files;      // for the file choosers; cancelled when empty
    juce::StringArray shown;           // "title: message" of every dialog shown, a file dialog's title
    std::vector<FileChoice> fileChoices; // every file dialog shown
};

// Installs an application context of the test's own: the data folders beside the
// test program, a private documents folder, test dialogs, and whatever document
// and player a test puts in. Restores the previous context at the end.
class TestContext
{
public:
    TestContext();
    ~TestContext();

    DocumentContext context;
    TestDialogs dialogs;
    DisplaySettings displaySettings;
    juce::ApplicationCommandManager commandManager;
    juce::AudioDeviceManager deviceManager;
    juce::AudioPluginFormatManager pluginFormatManager;
    juce::TemporaryFile documents;

private:
    DocumentContext* previous;
};

// Runs the message loop for a while, delivering pending async messages.
void pumpMessages (int milliseconds = 50);
