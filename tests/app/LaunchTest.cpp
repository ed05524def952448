#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A virtual display of the test's own, so that the clicks and keys it sends reach
// no other test's windows.
struct OwnDisplay
{
    pid_t pid = 0;
    juce::String name;

    OwnDisplay()
    {
        int fds[2];
        if (pipe (fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
        std::string xvfb = "Xvfb", displayfd = "-displayfd", three = "3", screen = "-screen", zero = "0",
                    size = "1280x800x24", nolisten = "-nolisten", tcp = "tcp";
        char* argv[] = { xvfb.data(), displayfd.data(), three.data(), screen.data(), zero.data(), size.data(),
                         nolisten.data(), tcp.data(), nullptr };
        const bool started = posix_spawnp (&pid, "Xvfb", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy (&actions);
        close (fds[1]);
        if (started)
        {
            char buffer[32] = {};
            if (read (fds[0], buffer, sizeof (buffer) - 1) > 0)
                name = ":" + juce::String (buffer).trim();
        }
        else
        {
            pid = 0;
        }
        close (fds[0]);
    }

    ~OwnDisplay()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            waitpid (pid, nullptr, 0);
        }
    }
};
} // namespace

// Starts the real program on a virtual display with a home and a temporary
// folder of its own, waits for its window, quits it with Ctrl+Q, and checks what it leaves.
TEST (Launch, MainWindowOpensAndQuitCleansUp)
{
    OwnDisplay display;
    ASSERT_TRUE (display.name.isNotEmpty()) << "Xvfb did not start";
    setenv ("DISPLAY", display.name.toRawUTF8(), 1); // this test runs in a process of its own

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

    // Quit with its key, Ctrl+Q, typed into the window (centred on the screen); the
    // window may take a moment to take keys, so the key is tried again until it quits.
    auto screen = juce::StringArray::fromTokens (runAndRead ("xdotool getdisplaygeometry").trim(), " ", {});
    const auto quitKey = "xdotool sleep 0.5 mousemove " + juce::String (screen[0].getIntValue() / 2) + " "
                         + juce::String (screen[1].getIntValue() / 2) + " click 1 sleep 0.3 key ctrl+q";
    int status = -1;
    for (int attempt = 0; attempt < 15 && status == -1; ++attempt)
    {
        runAndRead (quitKey);
        for (int i = 0; i < 20; ++i)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
                break;
            juce::Thread::sleep (100);
        }
    }

    if (status == -1)
    {
        kill (pid, SIGKILL);
        waitpid (pid, &status, 0);
        FAIL() << "Ctrl+Q did not quit the program";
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
