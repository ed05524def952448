#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "mixer/AnimatedToggleImage.h"
#include "mixer/AnimatedToggleSlider.h"
#include "base/PluginParamKey.h"

// The two curve toggles of a parameter row: the sliding switch binds the
// parameter to an automation curve on the canvas, the eye shows or hides that
// curve. They show the parameter's entry ("2" is on) and follow it whenever it
// changes; a click goes through the document (AudioMediator::setParameterCurveState).
// Without an entry the toggles keep their own state and the document is still told.
// Laid out as the eye on the left and the switch on the right, each 30 wide.
class ParameterCurveToggles : public juce::Component,
                              private juce::ValueTree::Listener
{
public:
    // interpolation: 0 holds each value (two-state and choice parameters), 1 is linear.
    ParameterCurveToggles (juce::AudioProcessorGraph::Node::Ptr node, juce::AudioProcessorParameter& parameter,
                           juce::ValueTree entry, int interpolation, juce::Array<double> discreteValues);
    ~ParameterCurveToggles() override;

    // The toggles take the entry's flags, without notification.
    void refresh();

    // The parameter's key: the processor's name, a space and the parameter's
    // name (cut to 24 characters); the node's "TrackID" (0 without one), the
    // node id and the parameter's index.
    PluginParamKey makeKey() const;

    AnimatedToggleSlider& getEditableToggle() { return editableToggle; }
    AnimatedToggleImage& getVisibleToggle() { return visibleToggle; }
    const juce::Array<double>& getDiscreteValues() const { return discreteValues; }

    void resized() override;

private:
    void editableClicked();
    void visibleClicked();
    void tellDocument (bool editable, bool visible);
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;

    juce::AudioProcessorGraph::Node::Ptr node;
    juce::AudioProcessorParameter& parameter;
    juce::ValueTree entry;
    const int interpolation;
    const juce::Array<double> discreteValues;
    AnimatedToggleSlider editableToggle;
    AnimatedToggleImage visibleToggle;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterCurveToggles)
};
