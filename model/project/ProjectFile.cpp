#include "model/project/ProjectFile.h"
#include "audio/SoundsPlayer.h"
#include "model/AppContext.h"
#include "model/AudioMediator.h"
#include "model/Gesture.h"
#include "model/Keys.h"
#include "model/SafeXml.h"
#include "model/project/LegacyProjectConversion.h"

juce::File ProjectFile::temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".saving");
}

std::unique_ptr<juce::XmlElement> ProjectFile::createXml (AudioMediator& document)
{
    document.getProjectSettingsTree().setProperty (Keys::Version, "3.0.1", nullptr);

    auto xml = document.getProjectTree().createXml();
    if (xml == nullptr)
        return {};

    // A project without gestures still says so, so that it opens again.
    if (xml->getChildByName (Keys::Gestures) == nullptr)
        xml->addChildElement (new juce::XmlElement (Keys::Gestures));

    // Each track's graph, in track order, under "FilterGraphs".
    auto* graphs = xml->createNewChildElement ("FilterGraphs");
    if (auto* player = AppContext::getSoundsPlayer())
        for (int i = 0; i < player->getTrackGraphs().size(); ++i)
            graphs->addChildElement (player->getTrackGraphs()[i]->toXml (i).release());

    return xml;
}

bool ProjectFile::save (AudioMediator& document, const juce::File& file, juce::String& error)
{
    auto xml = createXml (document);
    if (xml == nullptr)
    {
        error = TRANS ("The project cannot be written as XML");
        return false;
    }

    juce::TemporaryFile temporary (file, temporaryFileFor (file));
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = TRANS ("The project could not be written to") + " " + file.getFullPathName();
        return false;
    }
    return true;
}

bool ProjectFile::load (AudioMediator& document, const juce::File& file, juce::String& error)
{
    // Everything is checked before the open project changes. The root's name is
    // not: older projects may carry another.
    auto xml = SafeXml::load (file, error);
    if (xml == nullptr)
        return false;

    auto* gesturesElement = xml->getChildByName (Keys::Gestures);
    auto* settingsElement = xml->getChildByName (Keys::ProjectSettings);
    if (gesturesElement == nullptr || settingsElement == nullptr)
    {
        error = TRANS ("The file is not a Sondrel project:") + " " + file.getFullPathName();
        return false;
    }

    const auto settings = juce::ValueTree::fromXml (*settingsElement);
    auto entries = juce::ValueTree::fromXml (*gesturesElement);
    const bool isOldProject = ! settings.hasProperty (Keys::Version);

    auto* player = AppContext::getSoundsPlayer();
    if (player != nullptr)
        player->setTransportState (SoundsPlayer::stopped);

    // The history goes at the end: nothing here needs to be undoable.
    const AudioMediator::ScopedBatch batch (document);
    document.clearGestures (false);
    document.deleteAllParamEnvelopeEditors();

    auto& projectTree = document.getProjectTree();
    projectTree.removeChild (projectTree.getChildWithName (Keys::ProjectSettings), nullptr);
    projectTree.addChild (settings, 0, nullptr);

    if (isOldProject)
        document.resetTracks();

    // The file's entries move into the project as they are (the parsed tree is not kept).
    juce::Array<juce::ValueTree> loaded;
    for (auto entry : entries)
        if (entry.hasType (Keys::Gesture))
            loaded.add (entry);
    entries.removeAllChildren (nullptr);

    auto target = document.getGesturesTree();
    for (auto& entry : loaded)
    {
        LegacyProjectConversion::convertGestureEntry (entry, nullptr);
        target.appendChild (entry, nullptr);
    }

    if (isOldProject)
    {
        // Old projects know no tracks: every gesture plays on the first.
        for (auto* gesture : document.getGestures())
            gesture->routeToTrack (0);
    }
    else
    {
        // The curves first, then the graphs whose parameters they drive.
        document.createParamEnvelopeEditorsFromProject();
        if (auto* filterGraphs = xml->getChildByName ("FilterGraphs"); filterGraphs != nullptr && player != nullptr)
            for (int j = 0; j < player->getTrackGraphs().size(); ++j)
                player->getTrackGraphs()[j]->loadFromProject (*filterGraphs, j);
    }

    document.getUndoManager().clearUndoHistory();
    return true;
}
