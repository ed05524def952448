#pragma once

#include <juce_core/juce_core.h>

// Whether a plug-in state read from a file may be handed to the plug-in. The
// framework's readers trust the lengths and counts a state holds:
// - its XML framing (a magic number, the text's length, the text) is decoded
//   as UTF-8 reading past a sequence cut short at the end;
// - a VST3 plug-in built with the framework ends its component state with a
//   trailer (8 zero bytes, a private section, the section's length in 8 bytes,
//   "JUCEPrivateData") and subtracts that length from the state's size
//   unchecked, then reads the section as a value tree, allocating every count
//   it claims.
// A state passes when every length and count it claims lies within the bytes
// that hold it.
struct PluginStateCheck
{
    // A state as the host hands it to AudioPluginInstance::setStateInformation;
    // a VST3 plug-in's is the framework's XML "VST3PluginState" with the
    // component's state, in base64, in "IComponent".
    static bool isSafe (const void* data, size_t size);

    // One VST3 component's state, as a plug-in built with the framework reads it.
    static bool isSafeComponentState (const void* data, size_t size);
};
