#pragma once

// A JUCE application ignores the X errors of window properties that name atoms
// a server without a window manager has never heard of; a test process that
// puts a window on the screen must say so itself, or Xlib ends it.
void ignoreXErrorsAsTheProgramDoes();
