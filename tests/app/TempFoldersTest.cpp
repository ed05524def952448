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
// The real program on the test's display, with the given home and temporary folder,
// its output thrown away; ended with SIGTERM (or as the test says) when it goes.
struct Program
{
    pid_t pid = 0;

    Program (const juce::File& home, const juce::File& tmp)
    {
        ProgramEnvironment env ({ "HOME=" + home.getFullPathName(), "TMPDIR=" + tmp.getFullPathName() });

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        std::string program = SONDREL_EXECUTABLE;
        char* argv[] = { program.data(), nullptr };
        if (posix_spawn (&pid, program.c_str(), &actions, nullptr, argv, env.get()) != 0)
            pid = 0;
        posix_spawn_file_actions_destroy (&actions);
    }

    ~Program() { end (SIGTERM); }

    void end (int signal)
    {
        if (pid <= 0)
            return;
        kill (pid, signal);
        for (int i = 0; i < 300; ++i)
        {
            if (waitpid (pid, nullptr, WNOHANG) == pid)
            {
                pid = 0;
                return;
            }
            juce::Thread::sleep (100);
        }
        kill (pid, SIGKILL);
        waitpid (pid, nullptr, 0);
        pid = 0;
    }
};
} // namespace

// A program that is killed cannot remove its temporary folder: the next one to
// start removes it, and never the folder of a program that still runs.
TEST (TempFolders, AKilledProgramsFolderGoesAtTheNextStartARunningOnesStays)
{
    juce::TemporaryFile sandbox;
    const auto home = sandbox.getFile().getChildFile ("home"), tmp = sandbox.getFile().getChildFile ("tmp");
    home.createDirectory();
    tmp.createDirectory();

    juce::StringArray killed;
    {
        Program first (home, tmp);
        ASSERT_GT (first.pid, 0);
        ASSERT_TRUE (waitUntil ([&] { return temporaryFolders (tmp).size() == 1; }, 120));
        killed = temporaryFolders (tmp);
        first.end (SIGKILL);
    }
    ASSERT_EQ (temporaryFolders (tmp), killed) << "a killed program's folder stays until the next start";

    Program second (home, tmp);
    ASSERT_GT (second.pid, 0);
    ASSERT_TRUE (waitUntil ([&] { const auto now = temporaryFolders (tmp);
                                  return now.size() == 1 && now != killed; }, 120))
        << temporaryFolders (tmp).joinIntoString (", ");
    const auto running = temporaryFolders (tmp);

    // A third start, while the second runs, removes what was left (a folder put
    // there now, with the name and mark a program gives its own) and nothing of
    // the second's, nor a folder of the user's whose name only begins alike.
    const auto left = tmp.getChildFile ("Sondrel-00000000001f2e3d");
    ASSERT_TRUE (left.createDirectory());
    ASSERT_TRUE (left.getChildFile (".Sondrel-folder").replaceWithText ("Sondrel-00000000001f2e3d\n", false, false, "\n"));
    ASSERT_TRUE (tmp.getChildFile ("Sondrel-0abc").createDirectory());
    Program third (home, tmp);
    ASSERT_GT (third.pid, 0);
    ASSERT_TRUE (waitUntil ([&] { return ! left.exists(); }, 120));
    EXPECT_TRUE (tmp.getChildFile (running[0]).isDirectory());
    EXPECT_TRUE (tmp.getChildFile ("Sondrel-0abc").isDirectory());

    third.end (SIGTERM);
    second.end (SIGTERM);
    EXPECT_EQ (temporaryFolders (tmp), juce::StringArray ("Sondrel-0abc")) << temporaryFolders (tmp).joinIntoString (", ");
    sandbox.getFile().deleteRecursively();
}
