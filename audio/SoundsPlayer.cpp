/*
 * Mixes the gesture sources through per-track plug-in graphs, either to the audio device or to an
 * offline render, under a transport state. It owns the gesture sources and the track graphs. The
 * source, track and automation lists that the audio thread reads are changed under callbackLock,
 * while slower work such as preparing or resetting runs outside it, with a BlocksHeldOut guard
 * making every block silent meanwhile. Each block, renderBlock sets every source's pitch, gain and
 * position from its gesture's timing, drives plug-in parameters from the curves, runs the mix,
 * zeroes non-finite samples and, when playing or rendering, advances the playhead. File renders go
 * through OfflineRender between beginRendering and endRendering, and the play, stop, return,
 * record and mute commands also act on the transport.
 */
#include "audio/SoundsPlayer.h"
#include "audio/GestureAudioSource.h"
#include "audio/OfflineRender.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "base/AppContext.h"

#include <algorithm>
#include <cmath>

SoundsPlayer::SoundsPlayer (juce::AudioDeviceManager& devices, juce::AudioPluginFormatManager& formats)
    : deviceManager (devices), formatManager (formats)
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        // A device that reports a rate or block size of 0 gets the fallback value instead.
        sampleRate = device->getCurrentSampleRate() > 0 ? device->getCurrentSampleRate() : fallbackSampleRate;
        blockSize = device->getCurrentBufferSizeSamples() > 0 ? device->getCurrentBufferSizeSamples() : fallbackBlockSize;
    }

    // The mix takes the same lock as the sources and tracks, so the audio callback and every list
    // change are serialised on it.
    mix.setCallbackLock (&callbackLock);
    restoreKnownPluginList();
}

SoundsPlayer::~SoundsPlayer()
{
    {
        // Stopped and emptied under the lock, so no later callback reaches the tracks or sources
        // about to be deleted.
        const juce::ScopedLock sl (callbackLock);
        transportState = stopped;
        mix.removeAllTracks();
    }
    toneGenerator.releaseResources();

    // The tracks go first, so that no track lists a deleted source.
    automationTargets.clear();
    for (auto* graph : trackGraphs)
        graph->removeChangeListener (this);
    trackGraphs.clear();
    gestureSources.clear();
}

//==============================================================================
void SoundsPlayer::prepareToPlay (int samplesPerBlockExpected, double rate)
{
    // An invalid rate or block size is ignored, keeping the current preparation.
    if (rate <= 0.0 || samplesPerBlockExpected <= 0)
        return;

    const bool rateChanged = rate != sampleRate;
    {
        // Prepared outside the lock while no block reaches the mix.
        const BlocksHeldOut held (*this);

        for (auto* source : gestureSources)
            source->prepareToPlay (samplesPerBlockExpected, rate);

        mix.prepareToPlay (rate, samplesPerBlockExpected);
        toneGenerator.prepareToPlay (samplesPerBlockExpected, rate);

        // The values the audio thread reads are set under the lock, once everything is prepared.
        const juce::ScopedLock sl (callbackLock);
        sampleRate = rate;
        blockSize = samplesPerBlockExpected;
        isPrepared = true;
    }

    if (rateChanged)
    {
        // onSampleRateChanged always runs on the message thread: at once if already there,
        // otherwise through the async update.
        if (juce::MessageManager::existsAndIsCurrentThread())
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }
}

void SoundsPlayer::handleAsyncUpdate()
{
    // A direct call cancels any queued update, so the callback does not run a second time later.
    cancelPendingUpdate();
    if (onSampleRateChanged)
        onSampleRateChanged();
}

void SoundsPlayer::releaseResources()
{
    const BlocksHeldOut held (*this);
    toneGenerator.releaseResources();
    mix.releaseResources();
    isPrepared = false;
}

// Taking the lock waits for any block in progress, so once the constructor returns no block
// touches the mix until the last guard leaves; guards may nest, since this is a count.
SoundsPlayer::BlocksHeldOut::BlocksHeldOut (SoundsPlayer& p) : player (p)
{
    const juce::ScopedLock sl (player.callbackLock);
    ++player.blocksHeldOut;
}

SoundsPlayer::BlocksHeldOut::~BlocksHeldOut()
{
    const juce::ScopedLock sl (player.callbackLock);
    --player.blocksHeldOut;
}

void SoundsPlayer::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // Cleared first, so every early return below outputs silence.
    info.clearActiveBufferRegion();

    const juce::ScopedLock sl (callbackLock);
    const auto state = transportState.load();

    if (blocksHeldOut > 0)
        return;
    if (state == previewTone)
        toneGenerator.getNextAudioBlock (info);
    else if (state == draggingStart || state == playing)
        renderBlock (info, state);
}

void SoundsPlayer::followGestures (double seconds, float gainFactor)
{
    for (auto* source : gestureSources)
    {
        auto* gesture = source->getTiming();
        if (gesture == nullptr)
            continue; // a source without a gesture keeps what its driver stored

        const double length = gesture->cueLength.load();
        // Example: a gesture cued at 2 s lasting 4 s gives p = 0.25 at a playhead of 3 s.
        double p = (seconds - gesture->cueTime.load()) / length;

        // A length of 0 or less, or a non-finite position, is marked outside with -1.
        if (! (length > 0.0) || ! std::isfinite (p))
            p = -1.0;

        // Outside the gesture the source is silent whatever the curves say.
        if (p < 0.0 || p > 1.0)
            source->setParameters (source->getPitch(), 0.0, p);
        else
            source->setParameters (gesture->getPitchAt (p), gainFactor * gesture->getAmplitudeAt (p), p);
    }
}

void SoundsPlayer::renderBlock (const juce::AudioSourceChannelInfo& info, int state)
{
    const double seconds = (double) playhead.load() / sampleRate;
    // A divisor of 4 scales every gesture's gain by 0.25; values below 1 count as 1, and muting
    // makes the factor 0.
    const float gainFactor = muted.load() ? 0.0f : 1.0f / (float) juce::jmax (1, gainDivisor.load());

    followGestures (seconds, gainFactor);
    applyAutomation (seconds);

    const int channels = juce::jmin (2, info.buffer->getNumChannels());
    if (channels > 0 && info.numSamples > 0)
    {
        // A view on the first one or two channels, starting at the block's offset, without copying
        // the samples.
        juce::AudioBuffer<float> view (info.buffer->getArrayOfWritePointers(), channels, info.startSample, info.numSamples);
        mix.processBlock (view, emptyMidi);
        // Cleared after each block so that no MIDI left by a plug-in reaches the next.
        emptyMidi.clear();

        // Non-finite samples (from a sum of huge gains, a plug-in) go out as silence.
        for (int channel = 0; channel < channels; ++channel)
        {
            auto* samples = view.getWritePointer (channel);
            for (int i = 0; i < info.numSamples; ++i)
                if (! std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }
    }

    // Dragging the start renders without moving the playhead.
    if (state == playing || state == rendering)
        playhead.fetch_add (info.numSamples);
}

//==============================================================================
void SoundsPlayer::changeTransportState (int newState)
{
    // Listeners hear only of real changes of state.
    if (transportState.exchange (newState) != newState)
        sendChangeMessage();
}

void SoundsPlayer::resetMix()
{
    // The plug-ins and sources are reset outside the lock, while no block reaches them.
    const BlocksHeldOut held (*this);
    {
        // applyAutomation reads the binding list, which only changes under this lock.
        const juce::ScopedLock sl (callbackLock);
        // The curves first, so the plug-ins start from their values at the playhead
        // rather than ramp from wherever the last block left them.
        applyAutomation (getPlayheadSeconds());
    }
    mix.reset();
}

void SoundsPlayer::setTransportState (int newState)
{
    // Only a stop resets the plug-ins and sources; setStopped changes the state without resetting.
    changeTransportState (newState);
    if (newState == stopped)
        resetMix();
}

void SoundsPlayer::setStopped()
{
    changeTransportState (stopped);
}

void SoundsPlayer::stop (int startSeconds)
{
    const bool wasPlaying = getTransportState() == playing;
    changeTransportState (stopped);
    resetMix();
    // Stopping while playing returns the playhead to startSeconds (5 at 48000 Hz gives 240000);
    // otherwise it goes to 0.
    playhead.exchange (wasPlaying ? (juce::int64) (startSeconds * sampleRate) : 0);
}

void SoundsPlayer::setPlayheadSeconds (double seconds)
{
    playhead.exchange ((juce::int64) (seconds * sampleRate));
}

double SoundsPlayer::getPlayheadSeconds() const
{
    return sampleRate > 0.0 ? (double) playhead.load() / sampleRate : 0.0;
}

void SoundsPlayer::startTestTone (double frequency, double amplitude)
{
    {
        // The tone settings change under the lock so a block never sees a new frequency with an
        // old amplitude.
        const juce::ScopedLock sl (callbackLock);
        toneGenerator.setFrequency (frequency);
        toneGenerator.setAmplitude ((float) amplitude);
    }
    changeTransportState (previewTone);
}

//==============================================================================
void SoundsPlayer::addGestureSource (GestureAudioSource* source)
{
    if (source == nullptr)
        return;

    // Null and duplicate sources are ignored.
    if (gestureSources.contains (source))
        return;

    source->setCallbackLock (&callbackLock);
    // Prepared before it joins the list, so the audio thread never sees an unprepared source.
    source->prepareToPlay (blockSize, sampleRate);

    const juce::ScopedLock sl (callbackLock);
    gestureSources.add (source);
}

void SoundsPlayer::removeGestureSource (GestureAudioSource* source)
{
    if (source == nullptr)
        return;

    // Only a source held in the list is deleted; any other source is just released.
    bool owned;
    {
        const juce::ScopedLock sl (callbackLock);
        for (auto* graph : trackGraphs)
            graph->getTrack().removeGestureSource (source);

        owned = gestureSources.contains (source);
        // Removed without deletion, so the deletion happens below, outside the lock.
        gestureSources.removeObject (source, false);
    }

    source->releaseResources();
    if (owned)
        delete source;
}

void SoundsPlayer::removeAllGestureSources()
{
    juce::OwnedArray<GestureAudioSource> removed;
    {
        const juce::ScopedLock sl (callbackLock);
        for (auto* graph : trackGraphs)
            graph->getTrack().removeAllGestureSources();
        // The sources move to a local owner and are deleted when it leaves scope, after the lock
        // is released.
        removed.swapWith (gestureSources);
    }
}

AudioTrackGraph* SoundsPlayer::createTrack (int trackId)
{
    // The graph is set up fully before it joins the list under the lock.
    auto graph = std::make_unique<AudioTrackGraph> (formatManager, knownPlugins, trackId);
    auto* result = graph.get();
    result->setHost (this);
    result->getTrack().setCallbackLock (&callbackLock);
    result->addChangeListener (this);
    {
        const juce::ScopedLock sl (callbackLock);
        trackGraphs.add (graph.release());
    }
    mix.addTrack (&result->getTrack());
    trackListeners.call ([result] (TrackListener& l) { l.trackAdded (*result); });
    // Binds any curves that target this track's id.
    updateAutomation();
    return result;
}

void SoundsPlayer::replaceTrack (AudioTrack& current, AudioTrack& replacement, const std::function<void()>& swap)
{
    // Prepared outside the lock; prepared again should the device change the
    // rate or block size meanwhile.
    replacement.setCallbackLock (&callbackLock);
    // Loops if the device changed the rate or block size between the prepare and taking the lock,
    // so the track that goes into the mix is always prepared for the current settings.
    for (;;)
    {
        const auto rate = mix.getCurrentSampleRate();
        const auto block = mix.getCurrentBlockSize();
        if (rate > 0.0 && block > 0)
            replacement.prepareToPlay (rate, block);

        const juce::ScopedLock sl (callbackLock);
        if (mix.getCurrentSampleRate() != rate || mix.getCurrentBlockSize() != block)
            continue;

        mix.replaceTrack (&current, &replacement);
        // The caller's swap runs under the lock together with the mix replacement.
        swap();
        break;
    }

    // The curves drive the new nodes from the next block on.
    updateAutomation();
}

void SoundsPlayer::removeTrackGraph (AudioTrackGraph* graph)
{
    std::unique_ptr<AudioTrackGraph> removed;
    {
        const juce::ScopedLock sl (callbackLock);
        const auto index = trackGraphs.indexOf (graph);
        // A graph not in the list is ignored.
        if (index < 0)
            return;

        mix.removeTrack (&graph->getTrack());
        // The graph stays alive until this function ends, so listeners below still get a whole
        // graph.
        removed.reset (trackGraphs.removeAndReturn (index));
    }
    graph->removeChangeListener (this);
    trackListeners.call ([graph] (TrackListener& l) { l.trackRemoved (*graph); });
    updateAutomation();
}

void SoundsPlayer::removeAllTrackGraphs()
{
    juce::OwnedArray<AudioTrackGraph> removed;
    {
        const juce::ScopedLock sl (callbackLock);
        mix.removeAllTracks();
        removed.swapWith (trackGraphs);
    }
    // Listeners hear of the removals in reverse order; the graphs are deleted when removed leaves
    // scope.
    for (int i = removed.size(); --i >= 0;)
    {
        removed[i]->removeChangeListener (this);
        trackListeners.call ([graph = removed[i]] (TrackListener& l) { l.trackRemoved (*graph); });
    }
    updateAutomation();
}

//==============================================================================
void SoundsPlayer::addParameterCurve (ParameterCurve* curve)
{
    if (curve == nullptr)
        return;
    {
        const juce::ScopedLock sl (callbackLock);
        // A duplicate curve is added once.
        parameterCurves.addIfNotAlreadyThere (curve);
    }
    updateAutomation();
}

void SoundsPlayer::removeParameterCurve (ParameterCurve* curve)
{
    // The curve's bindings leave under the lock; the nodes they held are let go after it.
    std::vector<AutomationTarget> released;
    {
        const juce::ScopedLock sl (callbackLock);
        parameterCurves.removeFirstMatchingValue (curve);
        // stable_partition keeps the order of the remaining bindings and moves the removed curve's
        // bindings to the end.
        const auto firstRemoved = std::stable_partition (automationTargets.begin(), automationTargets.end(),
                                                         [curve] (const AutomationTarget& t) { return t.curve != curve; });
        released.assign (std::make_move_iterator (firstRemoved), std::make_move_iterator (automationTargets.end()));
        automationTargets.erase (firstRemoved, automationTargets.end());
    }
}

void SoundsPlayer::updateAutomation()
{
    // Bound on the message thread; the audio thread only reads the finished list.
    juce::Array<ParameterCurve*> curves;
    {
        const juce::ScopedLock sl (callbackLock);
        // A copy, so the binding below runs without the lock.
        curves = parameterCurves;
    }

    std::vector<AutomationTarget> targets;
    targets.reserve ((size_t) curves.size());
    for (auto* curve : curves)
    {
        const auto& key = curve->getKey();
        auto* graph = getTrackGraph (key.trackId);
        // Curves whose track is gone, or whose node id or parameter index cannot be valid, are
        // skipped.
        if (graph == nullptr || key.nodeId <= 0 || key.paramIndex < 0)
            continue;

        juce::AudioProcessorGraph::Node::Ptr node = graph->getTrack().getNodeForId (AudioTrackGraph::NodeID ((juce::uint32) key.nodeId));
        if (node == nullptr || node->getProcessor() == nullptr)
            continue;

        // An out-of-range index yields null from the JUCE array, which skips the curve.
        if (auto* parameter = node->getProcessor()->getParameters()[key.paramIndex])
            targets.push_back ({ curve, node, parameter });
    }

    {
        const juce::ScopedLock sl (callbackLock);
        // Curves removed meanwhile are not bound.
        targets.erase (std::remove_if (targets.begin(), targets.end(),
                                       [this] (const AutomationTarget& t) { return ! parameterCurves.contains (t.curve); }),
                       targets.end());
        // The previous list ends up in targets and is freed outside the lock.
        automationTargets.swap (targets);
    }
}

int SoundsPlayer::getNumAutomatedParameters() const
{
    const juce::ScopedLock sl (callbackLock);
    return (int) automationTargets.size();
}

void SoundsPlayer::applyAutomation (double seconds)
{
    // Called with callbackLock held, from renderBlock and resetMix.
    for (auto& target : automationTargets)
    {
        if (! target.curve->isActive())
            continue;
        const auto value = target.curve->getValueAt (seconds);
        // Non-finite values are skipped, and the rest are clamped to the 0..1 range of a
        // normalised parameter.
        if (std::isfinite (value))
            target.parameter->setValue ((float) juce::jlimit (0.0, 1.0, value));
    }
}

AudioTrackGraph* SoundsPlayer::getTrackGraph (int trackId) const
{
    // The first graph with that id, by linear search.
    for (auto* graph : trackGraphs)
        if (graph->getTrackId() == trackId)
            return graph;
    return nullptr;
}

void SoundsPlayer::moveSourceToTrack (GestureAudioSource* source, AudioTrackGraph* graph)
{
    const auto target = trackGraphs.indexOf (graph);
    if (source == nullptr || target < 0)
        return;

    auto& track = graph->getTrack();
    // When the track must prepare the source, the source leaves every track under the lock and is
    // added to the target track outside it; otherwise the whole move happens under one lock, so
    // the source plays in no block twice and never misses one.
    if (track.needsToPrepare (*source))
    {
        // Out of every track while it is prepared outside the lock.
        {
            const juce::ScopedLock sl (callbackLock);
            for (auto* other : trackGraphs)
                other->getTrack().removeGestureSource (source);
        }
        track.addGestureSource (source);
    }
    else
    {
        const juce::ScopedLock sl (callbackLock);
        for (auto* other : trackGraphs)
            other->getTrack().removeGestureSource (source);
        track.addGestureSource (source);
    }

    // The stored track is the graph's index in the list, not its track id.
    if (auto* gesture = source->getTiming())
        gesture->assignedTrack = target;
}

//==============================================================================
void SoundsPlayer::restoreKnownPluginList()
{
    knownPlugins.clear();

    if (auto* properties = AppContext::getApplicationProperties())
        if (auto* settings = properties->getUserSettings())
            if (auto xml = settings->getXmlValue ("pluginList"))
                knownPlugins.recreateFromXml (*xml);

    for (auto& description : internalPluginDescriptions)
        knownPlugins.addType (description);
}

bool SoundsPlayer::renderToFile (const juce::File& file, double startSeconds, double endSeconds)
{
    return OfflineRender::render (*this, file, startSeconds, endSeconds);
}

bool SoundsPlayer::beginRendering()
{
    // A second render while one runs is refused.
    if (isRendering())
        return false;

    changeTransportState (rendering);
    // A player the device never prepared is prepared with its current or fallback settings.
    if (! isPrepared)
        prepareToPlay (blockSize > 0 ? blockSize : fallbackBlockSize, sampleRate > 0.0 ? sampleRate : fallbackSampleRate);
    return true;
}

void SoundsPlayer::renderNextBlock (juce::AudioBuffer<float>& buffer)
{
    const juce::AudioSourceChannelInfo info (&buffer, 0, buffer.getNumSamples());
    const juce::ScopedLock sl (callbackLock);
    if (blocksHeldOut > 0)
        buffer.clear();
    else
        renderBlock (info, rendering);
}

void SoundsPlayer::endRendering()
{
    changeTransportState (stopped);
    // Sent even when the state was already stopped, so listeners always hear that the render
    // ended.
    sendChangeMessage();
}

//==============================================================================
void SoundsPlayer::getAllCommands (juce::Array<juce::CommandID>& commands)
{
    commands.addArray ({ playCommand, stopCommand, returnCommand, recordCommand, muteCommand });
}

void SoundsPlayer::getCommandInfo (juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    const juce::String category ("play");

    switch (commandID)
    {
        case playCommand:
            result.setInfo (TRANS ("Play"), TRANS ("Start playback"), category, 0);
            result.addDefaultKeypress (juce::KeyPress::spaceKey, juce::ModifierKeys::noModifiers);
            break;
        case stopCommand:
            result.setInfo (TRANS ("Stop"), TRANS ("Stop playback"), category, 0);
            break;
        case returnCommand:
            result.setInfo (TRANS ("Return"), TRANS ("Set playhead to start"), category, 0);
            result.addDefaultKeypress (juce::KeyPress::returnKey, juce::ModifierKeys::noModifiers);
            break;
        case recordCommand:
            result.setInfo (TRANS ("Record"), TRANS ("Start recording"), category, 0);
            result.addDefaultKeypress ('r', juce::ModifierKeys::noModifiers);
            break;
        case muteCommand:
            result.setInfo (TRANS ("'M' Key' pressed"), TRANS ("Mute Audio"), category, 0);
            result.addDefaultKeypress ('m', juce::ModifierKeys::noModifiers);
            break;
        default:
            break;
    }
}

bool SoundsPlayer::perform (const InvocationInfo& info)
{
    switch (info.commandID)
    {
        case playCommand:
            // Space toggles: pressed while playing, it stops and resets the mix, whereas Play from
            // a menu or button always plays.
            if (info.invocationMethod == InvocationInfo::fromKeyPress && isPlaying())
                setTransportState (stopped);
            else
                changeTransportState (playing);
            break;
        case stopCommand:
            setTransportState (stopped);
            break;
        case returnCommand:
            // Return moves the playhead to 0 without changing the transport state.
            playhead.exchange (0);
            break;
        case recordCommand:
            if (onRecord)
                onRecord();
            break;
        case muteCommand:
            // The mute takes effect in the next block, through renderBlock's gain factor.
            muted = ! muted.load();
            break;
        default:
            break;
    }
    // Reports every command as handled, including unknown ones.
    return true;
}
