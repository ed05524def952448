#include "ProgramEnvironment.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// Acts, then waits up to 10 s for the action to be done; acts again while it is
// not, up to 90 s (a click that came before a window was ready is lost). Whether it was done.
bool actUntil (const std::function<void()>& act, const std::function<bool()>& done)
{
    const double end = juce::Time::getMillisecondCounterHiRes() + 90000.0;
    do
    {
        act();
        if (waitUntil (done, 10.0))
            return true;
    } while (juce::Time::getMillisecondCounterHiRes() < end);
    return false;
}

// Whether the process has ended; an orphan that nobody reaps stays a zombie, which counts as ended.
bool processEnded (const juce::String& process)
{
    const auto stat = juce::File ("/proc/" + process.trim() + "/stat").loadFileAsString();
    return stat.isEmpty() || stat.fromLastOccurrenceOf (")", false, false).trim().startsWithChar ('Z');
}

// A window's place on the screen, in pixels.
struct Area
{
    int x = 0, y = 0, width = 0, height = 0;
    bool isEmpty() const { return width <= 0 || height <= 0; }
};

// The whole screen of an X display, read from its root window: 0xRRGGBB values
// row by row; empty when it cannot be read. The library is loaded as the
// framework loads it, so the test program needs no link to it.
struct ScreenImage
{
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    static ScreenImage read (const juce::String& display)
    {
        static void* x11 = dlopen ("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (x11 == nullptr)
            return {};
        using OpenDisplay = Display* (*) (const char*);
        using CloseDisplay = int (*) (Display*);
        using GetImage = XImage* (*) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
        auto openDisplay = (OpenDisplay) dlsym (x11, "XOpenDisplay");
        auto closeDisplay = (CloseDisplay) dlsym (x11, "XCloseDisplay");
        auto getImage = (GetImage) dlsym (x11, "XGetImage");
        if (openDisplay == nullptr || closeDisplay == nullptr || getImage == nullptr)
            return {};

        ScreenImage screen;
        if (auto* connection = openDisplay (display.toRawUTF8()))
        {
            auto* root = ScreenOfDisplay (connection, DefaultScreen (connection));
            if (auto* image = getImage (connection, root->root, 0, 0, (unsigned int) root->width,
                                        (unsigned int) root->height, AllPlanes, ZPixmap))
            {
                screen.width = image->width;
                screen.height = image->height;
                screen.pixels.reserve ((size_t) (screen.width * screen.height));
                for (int y = 0; y < screen.height; ++y)
                    for (int x = 0; x < screen.width; ++x)
                        screen.pixels.push_back ((std::uint32_t) (XGetPixel (image, x, y) & 0xffffff));
                XDestroyImage (image);
            }
            closeDisplay (connection);
        }
        return screen;
    }

    // The share of the area's pixels that are the same in both readings (0 when either has none).
    static double shareEqual (const ScreenImage& a, const ScreenImage& b, Area area)
    {
        const int left = std::max (area.x, 0), top = std::max (area.y, 0);
        const int right = std::min (area.x + area.width, a.width), bottom = std::min (area.y + area.height, a.height);
        if (right <= left || bottom <= top || a.width != b.width || a.height != b.height)
            return 0.0;
        long same = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                same += a.pixels[(size_t) (y * a.width + x)] == b.pixels[(size_t) (y * a.width + x)] ? 1 : 0;
        return (double) same / (double) ((right - left) * (bottom - top));
    }
};

// A window's place on the screen as xdotool tells it; empty when it has none.
Area windowArea (const juce::String& window)
{
    const auto geometry = runAndRead ("xdotool getwindowgeometry " + window);
    const auto position = geometry.fromFirstOccurrenceOf ("Position:", false, false).trim();
    const auto size = geometry.fromFirstOccurrenceOf ("Geometry:", false, false).trim();
    if (position.isEmpty() || size.isEmpty())
        return {};
    return { position.upToFirstOccurrenceOf (",", false, false).getIntValue(),
             position.fromFirstOccurrenceOf (",", false, false).getIntValue(),
             size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
             size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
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

// The real program on a display of its own, with a home and temporary folder of its own.
struct RunningSondrel
{
    OwnDisplay display;
    juce::TemporaryFile sandbox;
    juce::File home, tmp;
    pid_t pid = 0, group = 0;
    juce::String window; // the main window's id, empty until it shows; its peer may be remade

    // Returns once the main window shows (or after 30 s), with the settings window moved aside.
    RunningSondrel() : RunningSondrel ({}, {}) { waitForMainWindow(); }

    // With the home and temporary folder given, which other programs the test
    // starts may share (its own when none is given); returns as soon as it runs.
    RunningSondrel (const juce::File& homeFolder, const juce::File& tmpFolder)
        : home (homeFolder != juce::File() ? homeFolder : sandbox.getFile().getChildFile ("home")),
          tmp (tmpFolder != juce::File() ? tmpFolder : sandbox.getFile().getChildFile ("tmp"))
    {
        if (display.name.isEmpty())
            return;
        setenv ("DISPLAY", display.name.toRawUTF8(), 1);

        home.createDirectory();
        tmp.createDirectory();

        ProgramEnvironment env ({ "HOME=" + home.getFullPathName(), "TMPDIR=" + tmp.getFullPathName() });

        // In a process group of its own, so that whatever it leaves behind can be ended with it.
        std::string program = SONDREL_EXECUTABLE;
        char* argv[] = { program.data(), nullptr };
        posix_spawnattr_t attributes;
        posix_spawnattr_init (&attributes);
        posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup (&attributes, 0);
        if (posix_spawn (&pid, program.c_str(), nullptr, &attributes, argv, env.get()) != 0)
            pid = 0;
        posix_spawnattr_destroy (&attributes);
        group = pid;
    }

    void waitForMainWindow()
    {
        for (int i = 0; i < 300 && pid > 0 && window.isEmpty(); ++i)
        {
            window = currentWindow();
            if (window.isEmpty())
                juce::Thread::sleep (100);
        }

        // Without an audio device the program opens its settings window over the main
        // window; it is moved aside, so that the clicks of the tests reach the main
        // window. While it starts, the program may place it once more: the move is
        // repeated until the window stays where it was put.
        // (Under load it may show long after the main window: a test whose clicks
        // must reach the toolbar moves it aside again before it clicks.)
        for (int i = 0, settled = 0; i < 40 && settled < 4 && window.isNotEmpty(); ++i)
        {
            const auto settings = settingsWindow();
            if (settings.isEmpty() && i >= 20)
                break; // a device opened: no settings window
            if (settings.isNotEmpty())
                settled = moveSettingsAside() ? settled + 1 : 0;
            juce::Thread::sleep (100);
        }
    }

    // The settings window's id, empty while none is shown.
    juce::String settingsWindow() const
    {
        return runAndRead ("xdotool search --onlyvisible --name ^Settings$").trim().upToFirstOccurrenceOf ("\n", false, false);
    }

    // Whether the settings window, when one shows, lies aside at (960, 380); moves it there when not.
    bool moveSettingsAside() const
    {
        const auto settings = settingsWindow();
        if (settings.isEmpty() || runAndRead ("xdotool getwindowgeometry " + settings).contains ("Position: 960,380"))
            return true;
        runAndRead ("xdotool windowmove " + settings + " 960 380");
        return false;
    }

    ~RunningSondrel()
    {
        if (pid > 0)
        {
            kill (pid, SIGTERM);
            if (waitForExit (50) == -1 && pid > 0)
            {
                kill (pid, SIGKILL);
                waitpid (pid, nullptr, 0);
            }
        }
        // A process it forked that never got to run its program (JUCE forks to ask
        // gsettings, and under AddressSanitizer such a child can hang) goes too.
        if (group > 0)
            kill (-group, SIGKILL);
        sandbox.getFile().deleteRecursively();
    }

    // Waits for the program to end by itself; the exit status, or -1 while it still runs.
    int waitForExit (int tenthsOfSeconds)
    {
        int status = -1;
        for (int i = 0; i < tenthsOfSeconds && pid > 0; ++i)
        {
            if (waitpid (pid, &status, WNOHANG) == pid)
            {
                pid = 0;
                return status;
            }
            juce::Thread::sleep (100);
        }
        return -1;
    }

    juce::String currentWindow() const
    {
        return runAndRead ("xdotool search --onlyvisible --name ^Sondrel3").trim().upToFirstOccurrenceOf ("\n", false, false);
    }

    // Clicks at a point of the main window, or of another of the program's windows.
    void click (int x, int y) const { clickIn (currentWindow(), x, y); }

    static void clickIn (const juce::String& window, int x, int y)
    {
        runAndRead ("xdotool mousemove --window " + window + " " + juce::String (x) + " " + juce::String (y)
                    + " sleep 0.2 click 1");
    }

    int windowHeight() const { return windowSize (currentWindow()).height; }

    static Area windowSize (const juce::String& window)
    {
        const auto size = runAndRead ("xdotool getwindowgeometry " + window)
                              .fromFirstOccurrenceOf ("Geometry:", false, false).trim();
        return { 0, 0, size.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
                 size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
    }

    // The help browser's page is a native window embedded in the main window.
    bool showsEmbeddedBrowser() const
    {
        return runAndRead ("xwininfo -tree -id " + currentWindow()).contains ("\"Sondrel\"");
    }

    // Whether a window whose title starts with the word is shown.
    bool showsWindow (const juce::String& word) const
    {
        return windowNamed (word).isNotEmpty();
    }

    // The id of a shown window whose title starts with the word; empty while there is none.
    juce::String windowNamed (const juce::String& word) const
    {
        return runAndRead ("xdotool search --onlyvisible --name ^" + word).trim().upToFirstOccurrenceOf ("\n", false, false);
    }

    bool waitUntilWindowShown (const juce::String& title, bool shown, int tenthsOfSeconds = 50) const
    {
        for (int i = 0; i < tenthsOfSeconds; ++i)
        {
            if (showsWindow (title) == shown)
                return true;
            juce::Thread::sleep (100);
        }
        return false;
    }

    // Types keys into whatever has the keyboard, with the pointer over the canvas.
    void type (const juce::String& keys) const
    {
        runAndRead ("xdotool mousemove 700 400 sleep 0.2 key " + keys);
    }

    // The CPU time in seconds the program and its child processes use while the test waits.
    double cpuSecondsOver (int milliseconds) const
    {
        const auto before = cpuTicks();
        juce::Thread::sleep (milliseconds);
        return (double) (cpuTicks() - before) / (double) sysconf (_SC_CLK_TCK);
    }

    // The program's child processes that run its embedded web browser (JUCE
    // also forks for a moment to ask gsettings; those do not count).
    juce::StringArray browserProcesses() const
    {
        juce::StringArray browsers;
        for (auto& child : juce::StringArray::fromTokens (runAndRead ("pgrep -P " + juce::String (pid)), false))
        {
            // Its arguments, each ended by a zero byte (the file claims no size: read to its end).
            std::ifstream file (("/proc/" + child.trim() + "/cmdline").toStdString());
            const std::string arguments ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
            if (arguments.find ("--juce-gtkwebkitfork-child") != std::string::npos)
                browsers.add (child.trim());
        }
        return browsers;
    }

    // Wakeups (voluntary and involuntary context switches) of each of the
    // program's threads so far, by thread id.
    std::map<juce::String, long> wakeupsByThread() const
    {
        std::map<juce::String, long> counts;
        for (auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            long count = 0;
            for (auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
                if (line.contains ("ctxt_switches:"))
                    count += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            counts[task.getFileName()] = count;
        }
        return counts;
    }

    // Wakeups a second of all the program's threads together while the test waits
    // (a thread that starts meanwhile counts from its start).
    double wakeupsPerSecondOver (int milliseconds) const
    {
        const auto before = wakeupsByThread();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::Thread::sleep (milliseconds);
        const auto after = wakeupsByThread();
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        long total = 0;
        for (auto& [thread, count] : after)
            total += count - (before.count (thread) != 0 ? before.at (thread) : 0);
        return (double) total / seconds;
    }

    // Waits, for up to a minute, for a five-second stretch over which all the
    // program's threads together wake at most the bound a second; every
    // stretch's figure is added to the list.
    bool restsWithin (double wakeupsPerSecond, juce::StringArray& measured) const
    {
        return waitUntil ([&]
        {
            const auto rate = wakeupsPerSecondOver (5000);
            measured.add (juce::String (rate, 1));
            return rate <= wakeupsPerSecond;
        }, 60.0);
    }

    // CPU time the program and its browser have used, in clock ticks.
    long cpuTicks() const
    {
        long ticks = 0;
        juce::StringArray pids { juce::String (pid) };
        pids.addArray (browserProcesses());
        for (auto& p : pids)
        {
            // utime and stime: the 14th and 15th fields, counted after the command's closing parenthesis.
            auto fields = juce::StringArray::fromTokens (juce::File ("/proc/" + p.trim() + "/stat").loadFileAsString()
                                                             .fromLastOccurrenceOf (")", false, false), " ", {});
            fields.removeEmptyStrings();
            if (fields.size() > 12)
                ticks += fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        }
        return ticks;
    }
};
} // namespace


// Starts the real program on a virtual display with a home and a temporary
// folder of its own, waits for its window, quits it with Ctrl+Q, and checks what it leaves.
TEST (Launch, MainWindowOpensAndQuitCleansUp)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_GT (sondrel.pid, 0) << "the program did not start";
    EXPECT_TRUE (sondrel.window.isNotEmpty()) << "no main window";
    auto whileRunning = temporaryFolders (sondrel.tmp);

    // Quit with its key, Ctrl+Q, typed into the window (centred on the screen); the
    // window may take a moment to take keys, so the key is tried again until it quits.
    auto screen = juce::StringArray::fromTokens (runAndRead ("xdotool getdisplaygeometry").trim(), " ", {});
    const auto quitKey = "xdotool sleep 0.5 mousemove " + juce::String (screen[0].getIntValue() / 2) + " "
                         + juce::String (screen[1].getIntValue() / 2) + " click 1 sleep 0.3 key ctrl+q";
    int status = -1;
    for (int attempt = 0; attempt < 15 && status == -1; ++attempt)
    {
        runAndRead (quitKey);
        status = sondrel.waitForExit (20);
    }
    ASSERT_NE (status, -1) << "Ctrl+Q did not quit the program";
    ASSERT_TRUE (WIFEXITED (status)) << "the program did not exit by itself";
    EXPECT_EQ (WEXITSTATUS (status), 0);

    auto documents = sondrel.home.getChildFile ("Documents").getChildFile ("SondrelDocuments");
    for (auto name : { "ProjectFiles", "UserRecordedSounds", "UserSounds" })
        EXPECT_TRUE (documents.getChildFile (name).isDirectory()) << name;

    EXPECT_EQ (whileRunning.size(), 1) << whileRunning.joinIntoString (", ");
    EXPECT_TRUE (temporaryFolders (sondrel.tmp).isEmpty());
}

// Help > Help shows the manual in the embedded browser; a toolbar button takes it away
// again, after which the program costs no more than before, and the menu brings it back.
TEST (Launch, ToolbarButtonTakesTheHelpPageAway)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";

    constexpr int menuBarHeight = 24;
    const auto key = [&sondrel] (const char* name)
    {
        runAndRead ("xdotool key --window " + sondrel.currentWindow() + " " + name);
    };

    // Each step waits on the window's state, however long a loaded machine takes.
    // A click that came before the window or its menu was ready, or that a menu
    // left open took, is sent again (with no menu open) until the bound; the
    // help page is asked for again only while no browser has started. The menu's
    // item is clicked only once the menu is shown: sooner, the click would land on
    // the toolbar below, whose buttons take the help page away.
    const auto showHelp = [&]
    {
        return actUntil (
            [&]
            {
                if (! sondrel.browserProcesses().isEmpty())
                    return;
                key ("Escape");
                sondrel.click (238, menuBarHeight / 2); // "Help" in the menu bar
                juce::String menu;
                if (! waitUntil ([&] { return (menu = sondrel.windowNamed ("menu")).isNotEmpty(); }, 10.0))
                    return;
                const auto size = RunningSondrel::windowSize (menu);
                RunningSondrel::clickIn (menu, size.width / 2, size.height * 3 / 4); // "Help", the second of its two items
            },
            [&] { return sondrel.showsEmbeddedBrowser(); });
    };

    // What the program costs idle (its timers, the compiled plug-ins' own threads):
    // the quieter of two tries, since other programs' load makes even an idle one cost more at times.
    const double idle = std::min (sondrel.cpuSecondsOver (3000), sondrel.cpuSecondsOver (3000));

    if (! showHelp())
    {
        if (sondrel.browserProcesses().isEmpty())
            GTEST_SKIP() << "the web browser did not start on this machine";
        FAIL() << "the help page did not show";
    }
    const auto browser = sondrel.browserProcesses();
    ASSERT_FALSE (browser.isEmpty()) << "no browser process";

    // The select tool, the second square of the toolbar below the menu bar, which
    // the settings window must not cover.
    const bool hidden = actUntil (
        [&]
        {
            key ("Escape");
            sondrel.moveSettingsAside();
            const int toolbar = (sondrel.windowHeight() - menuBarHeight) / 11;
            sondrel.click (toolbar + toolbar / 2, menuBarHeight + toolbar / 2);
        },
        [&] { return ! sondrel.showsEmbeddedBrowser(); });
    ASSERT_TRUE (hidden) << "the help page still covers the canvas";

    // Really hidden: the browser's process has ended with its window.
    EXPECT_TRUE (waitUntil ([&] { return std::all_of (browser.begin(), browser.end(), processEnded); }, 60.0))
        << "the browser still runs: " << browser.joinIntoString (" ");

    // Hidden, the browser costs nothing: within a minute there are 3 s over which
    // the program uses less than 5% of a core more than it did idle before help was
    // shown. A browser at work would cost more over every stretch; other programs'
    // load only makes some cost more.
    double afterwards = 0.0;
    EXPECT_TRUE (waitUntil ([&]
                            {
                                afterwards = sondrel.cpuSecondsOver (3000);
                                return afterwards - idle < 0.05 * 3.0;
                            },
                            60.0))
        << afterwards << " s of CPU in 3 s with help hidden, " << idle << " s before";

    // And it comes back when asked for again.
    EXPECT_TRUE (showHelp()) << "the help page did not show a second time";

    // The browser runs in a child process, which must not outlive a program that is killed.
    const auto children = sondrel.browserProcesses();
    ASSERT_FALSE (children.isEmpty()) << "no browser process";
    kill (sondrel.pid, SIGKILL);
    waitpid (sondrel.pid, nullptr, 0);
    sondrel.pid = 0;

    for (auto& child : children)
    {
        // Under load a sanitised child can take seconds to end.
        const bool gone = waitUntil ([&child] { return processEnded (child); }, 20.0);
        EXPECT_TRUE (gone) << "browser process " << child << " outlived the program";
        if (! gone)
            kill (child.getIntValue(), SIGKILL);
    }
}

// Started with the default project and left alone, the program rests: all its
// threads together wake at most 100 times a second. Start-up (the sound
// libraries' scans, the default plug-ins, the first paints) is let settle: the
// test waits for a five-second stretch that keeps to the bound, for up to a
// minute; a program that polls never has one.
TEST (Launch, AnIdleProgramRests)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";

    juce::StringArray measured;
    EXPECT_TRUE (sondrel.restsWithin (100.0, measured))
        << "wakeups a second, five seconds at a time: " << measured.joinIntoString (", ");
}

// After use the program rests as after a start. A plug-in's window is opened
// from the mixer (a double click on GainPlugin's block) and closed with its own
// close button, and the mouse is left there, over the mixer: within a minute
// comes a five-second stretch of at most 50 wakeups a second, all threads
// together (a fresh start has about 20). Then again with the mouse left over
// the parameter strip: what follows the mouse in a window (the mixer's tip
// bar, the strip's tooltip window) looks only while the mouse moves.
TEST (Launch, TheProgramRestsAfterAPluginWindowIsClosed)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";
    sondrel.moveSettingsAside();

    // The mixer lies under the main window from the start. A bare X server has
    // no window manager to bring a window to the front as the program asks, so
    // the test raises it, over the canvas's upper half, leaving the strip free.
    juce::String mixer;
    ASSERT_TRUE (waitUntil ([&] { return (mixer = sondrel.windowNamed ("Plugin")).isNotEmpty(); }, 60.0)) << "no mixer";
    ASSERT_TRUE (actUntil ([&] { runAndRead ("xdotool windowraise " + mixer + " windowmove " + mixer + " 0 300"); },
                           [&] { const auto at = windowArea (mixer); return at.x == 0 && at.y == 300; }))
        << "the mixer did not move";

    // The first track's GainPlugin block, the second of its row, opens its window
    // on a double click (a settings window that showed late is moved aside first).
    ASSERT_TRUE (actUntil ([&]
                           {
                               sondrel.moveSettingsAside();
                               runAndRead ("xdotool windowraise " + mixer);
                               runAndRead ("xdotool mousemove 170 350 sleep 0.2 click --repeat 2 --delay 80 1");
                           },
                           [&] { return sondrel.showsWindow ("GainPlugin"); }))
        << "a double click on GainPlugin's block showed no window";

    // Placed with its close button over the mixer, it is closed there.
    const auto plugin = sondrel.windowNamed ("GainPlugin");
    ASSERT_TRUE (actUntil ([&] { runAndRead ("xdotool windowmove " + plugin + " 600 320"); },
                           [&] { const auto at = windowArea (plugin); return at.x == 600 && at.y == 320; }));
    const auto area = windowArea (plugin);
    const auto closeButton = juce::String (area.x + area.width - 18) + " " + juce::String (area.y + 14);
    ASSERT_TRUE (actUntil ([&] { runAndRead ("xdotool mousemove " + closeButton + " sleep 0.3 click 1"); },
                           [&] { return ! sondrel.showsWindow ("GainPlugin"); }))
        << "the plug-in window did not close";

    juce::StringArray measured;
    EXPECT_TRUE (sondrel.restsWithin (50.0, measured))
        << "with the mouse left over the mixer, wakeups a second, five seconds at a time: "
        << measured.joinIntoString (", ");

    measured.clear();
    runAndRead ("xdotool mousemove 800 650");
    EXPECT_TRUE (sondrel.restsWithin (50.0, measured))
        << "with the mouse left over the strip, wakeups a second, five seconds at a time: "
        << measured.joinIntoString (", ");
}

// What a closed alert covered is painted again at once, also on a display where
// no event follows (no window manager, the mouse still): the question of
// Ctrl+N is answered with Escape, and the screen where it was must show the
// canvas again, as it did before the question.
TEST (Launch, AClosedAlertLeavesNoPicture)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";

    // The main window takes keys once it has been clicked; the screen is read
    // once it keeps still (the start's last paints done), then the question is asked.
    ScreenImage before;
    juce::String question;
    for (int attempt = 0; attempt < 10 && question.isEmpty(); ++attempt)
    {
        if (! sondrel.showsWindow ("Are"))
        {
            sondrel.moveSettingsAside();
            sondrel.click (700, 400);
            waitUntil ([&]
            {
                auto now = ScreenImage::read (sondrel.display.name);
                const bool still = ! now.pixels.empty() && now.pixels == before.pixels;
                before = std::move (now);
                return still;
            }, 30.0);
            runAndRead ("xdotool key ctrl+n");
        }
        waitUntil ([&] { return (question = sondrel.windowNamed ("Are")).isNotEmpty(); }, 5.0);
    }
    ASSERT_FALSE (before.pixels.empty()) << "the screen could not be read";
    ASSERT_TRUE (question.isNotEmpty()) << "Ctrl+N asked nothing";

    // The question is painted over the canvas...
    const auto area = windowArea (question);
    ASSERT_FALSE (area.isEmpty());
    EXPECT_TRUE (waitUntil ([&] { return ScreenImage::shareEqual (ScreenImage::read (sondrel.display.name), before, area) < 0.5; },
                            30.0))
        << "the question was not painted";

    // ...and answered by a key alone: no mouse event follows.
    runAndRead ("xdotool key Escape");
    ASSERT_TRUE (waitUntil ([&] { return ! sondrel.showsWindow ("Are"); }, 30.0)) << "Escape did not close the question";

    double same = 0.0;
    EXPECT_TRUE (waitUntil ([&]
    {
        same = ScreenImage::shareEqual (ScreenImage::read (sondrel.display.name), before, area);
        return same >= 0.98;
    }, 30.0))
        << "where the question was, " << juce::roundToInt (same * 100.0) << "% of the screen is as before it";
}

// SIGTERM and SIGHUP quit as the Quit command does: the program ends normally
// and removes its temporary folder.
TEST (Launch, TerminationSignalsQuitAndCleanUp)
{
    for (int signal : { SIGTERM, SIGHUP })
    {
        RunningSondrel sondrel;
        ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
        ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";
        ASSERT_EQ (temporaryFolders (sondrel.tmp).size(), 1);

        kill (sondrel.pid, signal);
        const int status = sondrel.waitForExit (150);
        ASSERT_NE (status, -1) << strsignal (signal) << " did not end the program";
        ASSERT_TRUE (WIFEXITED (status)) << strsignal (signal) << " killed the program";
        EXPECT_EQ (WEXITSTATUS (status), 0) << strsignal (signal);
        EXPECT_TRUE (temporaryFolders (sondrel.tmp).isEmpty()) << strsignal (signal);
    }
}

// Cancelling a dialog leaves the keys with the main window: Ctrl+R, Escape, then
// Ctrl+N still asks its question, and after that one is cancelled, Ctrl+Q quits.
TEST (Launch, KeysStillWorkAfterADialogIsCancelled)
{
    RunningSondrel sondrel;
    ASSERT_TRUE (sondrel.display.name.isNotEmpty()) << "Xvfb did not start";
    ASSERT_TRUE (sondrel.window.isNotEmpty()) << "no main window";

    // The window takes keys once it has been clicked; under load that may take a few tries.
    bool exporting = false;
    for (int attempt = 0; attempt < 10 && ! exporting; ++attempt)
    {
        sondrel.click (700, 400);
        sondrel.type ("ctrl+r");
        exporting = sondrel.waitUntilWindowShown ("Export", true, 30);
    }
    ASSERT_TRUE (exporting) << "Ctrl+R showed no export dialog";

    sondrel.type ("Escape");
    ASSERT_TRUE (sondrel.waitUntilWindowShown ("Export", false)) << "Escape did not cancel the export dialog";

    sondrel.type ("ctrl+n");
    EXPECT_TRUE (sondrel.waitUntilWindowShown ("Are", true)) << "keys stopped after the export dialog";
    sondrel.type ("Escape");
    EXPECT_TRUE (sondrel.waitUntilWindowShown ("Are", false)) << "Escape did not cancel the question";

    sondrel.type ("ctrl+q");
    const int status = sondrel.waitForExit (100);
    EXPECT_NE (status, -1) << "keys stopped after the question";
}

// A program that is killed cannot remove its temporary folder: the next one to
// start removes it, and never the folder of a program that still runs, nor a
// folder of the user's whose name only begins as the program's do. Each step
// waits for the folders it expects, however long a loaded machine takes.
TEST (Launch, AKilledProgramsFolderGoesAtTheNextStartARunningOnesStays)
{
    juce::TemporaryFile sandbox;
    const auto home = sandbox.getFile().getChildFile ("home"), tmp = sandbox.getFile().getChildFile ("tmp");
    // The user's notes and unpacked source archives.
    const juce::StringArray usersFiles { "Sondrel-notes/ideas.txt", "Sondrel-1.0/src/main.cpp", "Sondrel-main/README",
                                         "Sondrel-0abc/a" };
    for (auto& path : usersFiles)
        ASSERT_TRUE (tmp.getChildFile (path).create()) << path;
    const auto missingFiles = [&]
    {
        juce::StringArray missing;
        for (auto& path : usersFiles)
            if (! tmp.getChildFile (path).existsAsFile())
                missing.add (path);
        return missing.joinIntoString (", ");
    };
    // Seconds; far beyond what a start or a quit takes on a loaded machine.
    constexpr int bound = 300;

    juce::StringArray killed;
    {
        RunningSondrel first (home, tmp);
        ASSERT_TRUE (first.display.name.isNotEmpty()) << "Xvfb did not start";
        ASSERT_GT (first.pid, 0);
        ASSERT_TRUE (waitUntil ([&] { return temporaryFolders (tmp).size() == 1; }, bound));
        killed = temporaryFolders (tmp);
        kill (first.pid, SIGKILL);
        ASSERT_EQ (waitpid (first.pid, nullptr, 0), first.pid);
        first.pid = 0;
    }
    ASSERT_EQ (temporaryFolders (tmp), killed) << "a killed program's folder stays until the next start";

    RunningSondrel second (home, tmp);
    ASSERT_GT (second.pid, 0);
    ASSERT_TRUE (waitUntil ([&] { const auto now = temporaryFolders (tmp);
                                  return now.size() == 1 && now != killed; }, bound))
        << temporaryFolders (tmp).joinIntoString (", ");
    const auto running = temporaryFolders (tmp);
    EXPECT_EQ (missingFiles(), "");

    // A third start, while the second runs, removes what a killed program left
    // (put there now, with the name and mark it would have) and nothing of the second's.
    const auto left = tmp.getChildFile ("Sondrel-00000000001f2e3d");
    ASSERT_TRUE (left.createDirectory());
    ASSERT_TRUE (left.getChildFile (".Sondrel-folder").replaceWithText ("Sondrel-00000000001f2e3d\n", false, false, "\n"));
    RunningSondrel third (home, tmp);
    ASSERT_GT (third.pid, 0);
    ASSERT_TRUE (waitUntil ([&] { return ! left.exists(); }, bound));
    EXPECT_TRUE (tmp.getChildFile (running[0]).isDirectory());

    // Both quit on SIGTERM, each removing its own folder.
    for (auto* program : { &third, &second })
        kill (program->pid, SIGTERM);
    for (auto* program : { &third, &second })
        EXPECT_NE (program->waitForExit (bound * 10), -1) << "SIGTERM did not end the program";
    EXPECT_TRUE (temporaryFolders (tmp).isEmpty()) << temporaryFolders (tmp).joinIntoString (", ");
    EXPECT_EQ (missingFiles(), "");
    // Nothing else is left, hidden or not.
    juce::StringArray remaining;
    for (auto& entry : tmp.findChildFiles (juce::File::findFilesAndDirectories, false))
        remaining.add (entry.getFileName());
    remaining.sort (false);
    EXPECT_EQ (remaining.joinIntoString (" "), "Sondrel-0abc Sondrel-1.0 Sondrel-main Sondrel-notes");
    sandbox.getFile().deleteRecursively();
}
