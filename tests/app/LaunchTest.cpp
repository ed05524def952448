#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
juce::String runAndRead (const juce::String& command)
{
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    auto output = process.readAllProcessOutput();
    process.waitForProcessToFinish (5000);
    return output;
}

juce::StringArray sondrelTempFolders (const juce::File& tmp)
{
    juce::StringArray names;
    for (auto& entry : tmp.findChildFiles (juce::File::findDirectories, false, "Sondrel-*"))
        names.add (entry.getFileName());
    return names;
}
} // namespace

// Starts the real program on the virtual display with a home and a temporary
// folder of its own, waits for its window, asks it to quit, and checks what it leaves.
TEST (Launch, MainWindowOpensAndQuitCleansUp)
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no display";

    juce::TemporaryFile sandbox;
    auto home = sandbox.getFile().getChildFile ("home");
    auto tmp = sandbox.getFile().getChildFile ("tmp");
    home.createDirectory();
    tmp.createDirectory();

    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
    {
        juce::String entry (*e);
        if (! entry.startsWith ("HOME=") && ! entry.startsWith ("TMPDIR=") && ! entry.startsWith ("XDG_"))
            env.push_back (*e);
    }
    env.push_back (("HOME=" + home.getFullPathName()).toStdString());
    env.push_back (("TMPDIR=" + tmp.getFullPathName()).toStdString());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back (e.data());
    envp.push_back (nullptr);

    std::string program = SONDREL_EXECUTABLE;
    char* argv[] = { program.data(), nullptr };
    pid_t pid = 0;
    ASSERT_EQ (posix_spawn (&pid, program.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    bool windowSeen = false;
    for (int i = 0; i < 300 && ! windowSeen; ++i)
    {
        windowSeen = runAndRead ("xwininfo -root -tree").contains ("\"Sondrel3\"");
        if (! windowSeen)
            juce::Thread::sleep (100);
    }
    auto whileRunning = sondrelTempFolders (tmp);

    kill (pid, SIGINT); // the message loop quits as the Quit command does
    int status = -1;
    for (int i = 0; i < 300; ++i)
    {
        if (waitpid (pid, &status, WNOHANG) == pid)
            break;
        juce::Thread::sleep (100);
    }

    EXPECT_TRUE (windowSeen);
    ASSERT_TRUE (WIFEXITED (status)) << "the program did not exit by itself";
    EXPECT_EQ (WEXITSTATUS (status), 0);

    auto documents = home.getChildFile ("Documents").getChildFile ("SondrelDocuments");
    for (auto name : { "ProjectFiles", "UserRecordedSounds", "UserSounds" })
        EXPECT_TRUE (documents.getChildFile (name).isDirectory()) << name;

    EXPECT_EQ (whileRunning.size(), 1) << whileRunning.joinIntoString (", ");
    EXPECT_TRUE (sondrelTempFolders (tmp).isEmpty());

    sandbox.getFile().deleteRecursively();
}
