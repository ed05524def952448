#include "app/SondrelApp.h"

#include <csignal>
#include <cstring>
#include <sys/prctl.h>
#include <unistd.h>

namespace
{
juce::JUCEApplicationBase* createSondrel()
{
    return new SondrelApp();
}

void exitAtOnce (int)
{
    _exit (0);
}

// The embedded web browser runs in a child copy of this program, which spins for
// ever once its parent is gone (killed or crashed): it is made to end with its parent.
// The parent, deleting the browser, waits for the child to exit and ends it with
// SIGTERM when it is slow; its wait only ends on a normal exit, so the child exits
// normally on SIGTERM.
void endWithParentIfBrowserChild (int argc, char* argv[])
{
    if (argc >= 2 && std::strcmp (argv[1], "--juce-gtkwebkitfork-child") == 0)
    {
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        signal (SIGTERM, exitAtOnce);
        if (getppid() == 1)
            _exit (0);
    }
}
} // namespace

int main (int argc, char* argv[])
{
    endWithParentIfBrowserChild (argc, argv);
    juce::JUCEApplicationBase::createInstance = &createSondrel;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
