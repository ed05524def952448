#include "ProgramEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs the real program with a home and a temporary folder of its own, the
// environment changed as given, its output in a file; waits for it to end.
struct StartedSondrel
{
    juce::TemporaryFile sandbox;
    juce::File home, tmp, log;
    int status = -1; // the wait status, -1 while it still ran at the end of the wait

    // Each of variables is "NAME=value" to set, or "NAME" to remove.
    explicit StartedSondrel (const juce::StringArray& variables)
    {
        home = sandbox.getFile().getChildFile ("home");
        tmp = sandbox.getFile().getChildFile ("tmp");
        log = sandbox.getFile().getChildFile ("output.txt");
        home.createDirectory();
        tmp.createDirectory();

        juce::StringArray changes (variables);
        changes.add ("HOME=" + home.getFullPathName());
        changes.add ("TMPDIR=" + tmp.getFullPathName());
        ProgramEnvironment env (changes);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, log.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);

        std::string program = SONDREL_EXECUTABLE;
        char* argv[] = { program.data(), nullptr };
        pid_t pid = 0;
        const bool started = posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, env.get()) == 0;
        posix_spawn_file_actions_destroy (&actions);
        if (! started)
            return;

        for (int i = 0; i < 600 && status == -1; ++i)
        {
            int s = 0;
            if (waitpid (pid, &s, WNOHANG) == pid)
                status = s;
            else
                juce::Thread::sleep (100);
        }
        if (status == -1)
        {
            kill (pid, SIGKILL);
            waitpid (pid, nullptr, 0);
        }
    }

    ~StartedSondrel() { sandbox.getFile().deleteRecursively(); }
};
} // namespace

// Without a display the program cannot show its window: it says so and ends
// with a failure status, leaving no temporary folder behind.
TEST (Startup, WithoutDisplayEndsWithAClearError)
{
    // A display that no server offers (an unset one would mean :0, which may exist).
    if (juce::File ("/tmp/.X11-unix/X9876").exists())
        GTEST_SKIP() << "display :9876 exists";

    StartedSondrel sondrel ({ "DISPLAY=:9876", "WAYLAND_DISPLAY" });
    const auto output = sondrel.log.loadFileAsString();
    ASSERT_NE (sondrel.status, -1) << "the program did not end by itself";
    ASSERT_TRUE (WIFEXITED (sondrel.status)) << output;
    EXPECT_NE (WEXITSTATUS (sondrel.status), 0);
    EXPECT_TRUE (output.contains ("no display")) << output;
    EXPECT_FALSE (output.contains ("runtime error")) << output;
    EXPECT_TRUE (sondrel.tmp.findChildFiles (juce::File::findDirectories, false, "Sondrel-*").isEmpty());
}
