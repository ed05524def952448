/*
 * Opens a second X connection once, on the first call, and interns the listed atoms on it so they
 * exist on the server before any top-level window is shown.
 */
#include "app/DesktopAtoms.h"

#include <X11/Xlib.h>

#include <initializer_list>

void DesktopAtoms::ensure()
{
    static Display* const display = []
    {
        auto* opened = XOpenDisplay (nullptr);
        if (opened != nullptr)
        {
            // The window-manager atoms JUCE looks up without making them.
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                                "_NET_WM_PING", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN",
                                "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                "_MOTIF_WM_HINTS", "_NET_FRAME_EXTENTS", "_NET_WM_ALLOWED_ACTIONS" })
                XInternAtom (opened, name, False);
            // Sends the queued requests now instead of leaving them in the client's buffer.
            XFlush (opened);
        }
        return opened;
    }();
    (void) display;
}
