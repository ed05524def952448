#pragma once

// JUCE 7 uses some window-manager atoms ("WM_STATE" among them) without
// checking that they exist, and an X server without a window manager (a
// virtual display) has none until some client makes them: a top-level window
// then ends the program with an X error. This makes them, on a connection kept
// open for the whole run so the server does not reset and forget them.
// Nothing happens without a display.
struct DesktopAtoms
{
    static void ensure();
};
