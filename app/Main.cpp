#include "app/SondrelApp.h"

START_JUCE_APPLICATION (SondrelApp)
