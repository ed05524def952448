#include "XErrors.h"

#include <X11/Xlib.h>

void ignoreXErrorsAsTheProgramDoes()
{
    XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
}
