#include "model/Gesture.h"

Gesture::Gesture (const juce::ValueTree& tree) : state (tree)
{
    if (state.hasProperty (Keys::UUID))
        uuid = juce::Uuid (state[Keys::UUID].toString());
    state.addListener (this);
}

Gesture::~Gesture()
{
    state.removeListener (this);
}
