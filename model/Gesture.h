#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "model/Keys.h"

// One drawn gesture: its entry in the project tree and its component on the canvas.
class Gesture : public juce::Component,
                public juce::ValueTree::Listener
{
public:
    explicit Gesture (const juce::ValueTree& tree);
    ~Gesture() override;

    juce::Uuid getUuid() const { return uuid; }
    juce::ValueTree getState() const { return state; }
    juce::String getDisplayName() const { return state.getProperty (Keys::DisplayName, "unnamed").toString(); }

    void updateBounds() {}
    void startEditing() {}
    void stopEditing() {}

private:
    juce::ValueTree state;
    juce::Uuid uuid;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Gesture)
};
