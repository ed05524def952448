/*
 * Keeps a parameter row's two curve toggles in step with the parameter's entry in the project
 * tree, and hands clicks to the document, which owns the flags. A click reports the wanted pair of
 * states through the mediator, then reads the toggles back from the entry, so they show what the
 * document kept. The entry's listener refreshes them when the flags change from elsewhere. The key
 * sent with each report names the parameter by track, node and index.
 */
#include "mixer/ParameterCurveToggles.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "base/Keys.h"

namespace
{
bool isOn (const juce::ValueTree& entry, const juce::Identifier& flag)
{
    // Only the text "2" counts as on. A missing flag or any other value, 1 included, shows as off.
    return entry.hasProperty (flag) && entry[flag].toString() == "2";
}
} // namespace

ParameterCurveToggles::ParameterCurveToggles (juce::AudioProcessorGraph::Node::Ptr n, juce::AudioProcessorParameter& p,
                                              juce::ValueTree e, int interp, juce::Array<double> values)
    : node (std::move (n)), parameter (p), entry (std::move (e)), interpolation (interp), discreteValues (std::move (values))
{
    addAndMakeVisible (editableToggle);
    addAndMakeVisible (visibleToggle);
    editableToggle.onClick = [this] { editableClicked(); };
    visibleToggle.onClick = [this] { visibleClicked(); };

    // The toggles show the entry before listening starts and without notification, so no click
    // handler runs while the component is built.
    refresh();
    entry.addListener (this);
}

ParameterCurveToggles::~ParameterCurveToggles()
{
    entry.removeListener (this);
}

PluginParamKey ParameterCurveToggles::makeKey() const
{
    PluginParamKey key;
    const auto* processor = node != nullptr ? node->getProcessor() : nullptr;
    // Without a node the name starts with a space, and the track and node ids are both 0.
    key.name = (processor != nullptr ? processor->getName() : juce::String()) + " " + parameter.getName (24);
    key.trackId = node != nullptr ? (int) node->properties.getWithDefault ("TrackID", 0) : 0;
    key.nodeId = node != nullptr ? (int) node->nodeID.uid : 0;
    key.paramIndex = parameter.getParameterIndex();
    return key;
}

void ParameterCurveToggles::refresh()
{
    if (! entry.isValid())
        return;
    editableToggle.setToggleState (isOn (entry, Keys::PluginParamIsEditableByCurve), juce::dontSendNotification);
    visibleToggle.setToggleState (isOn (entry, Keys::PluginParamCurveIsVisible), juce::dontSendNotification);
}

void ParameterCurveToggles::tellDocument (bool editable, bool visible)
{
    // Without a mediator nothing is reported, and only the toggles' own states change.
    if (auto* document = DocumentContext::getAudioMediator())
        document->setParameterCurveState (makeKey(), parameter.getValue(), editable, visible, interpolation, discreteValues);
}

void ParameterCurveToggles::editableClicked()
{
    // Binding a parameter shows its curve; releasing it hides the curve.
    const bool editable = editableToggle.getToggleState();
    tellDocument (editable, editable);
    // With an entry, the toggles show what the document stored. Without one, the eye is set by
    // hand to follow the switch.
    if (entry.isValid())
        refresh();
    else
        visibleToggle.setToggleState (editable, juce::dontSendNotification);
}

void ParameterCurveToggles::visibleClicked()
{
    tellDocument (editableToggle.getToggleState(), visibleToggle.getToggleState());
    refresh();
}

void ParameterCurveToggles::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // The listener also hears changes in the entry's children, hence the check on the tree.
    if (tree == entry && (property == Keys::PluginParamIsEditableByCurve || property == Keys::PluginParamCurveIsVisible))
        refresh();
}

void ParameterCurveToggles::resized()
{
    auto area = getLocalBounds();
    // Each toggle takes up to 30 from the right, the switch first, so it ends up rightmost. On a
    // row narrower than 60 the eye gets what is left, possibly nothing.
    editableToggle.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 30)));
    visibleToggle.setBounds (area.removeFromRight (juce::jmin (area.getWidth(), 30)));
}
