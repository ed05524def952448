#include "model/project/ProjectFile.h"
#include "audio/SoundsPlayer.h"
#include "model/AppContext.h"
#include "model/AudioMediator.h"
#include "model/Keys.h"
#include "model/SafeXml.h"
#include "model/project/LegacyProjectConversion.h"

juce::File ProjectFile::temporaryFileFor (const juce::File& target)
{
    return target.getSiblingFile ("." + target.getFileName() + "-"
                                  + juce::String::toHexString (juce::Random::getSystemRandom().nextInt()) + ".saving");
}

bool ProjectFile::save (AudioMediator& document, const juce::File& file, juce::String& error)
{
    document.getProjectSettingsTree().setProperty (Keys::Version, "3.0.1", nullptr);

    auto xml = document.getProjectTree().createXml();
    if (xml == nullptr)
    {
        error = "The project cannot be written as XML";
        return false;
    }

    juce::TemporaryFile temporary (file, temporaryFileFor (file));
    if (! xml->writeTo (temporary.getFile()) || ! temporary.overwriteTargetFileWithTemporary())
    {
        error = "The project could not be written to " + file.getFullPathName();
        return false;
    }
    return true;
}

bool ProjectFile::load (AudioMediator& document, const juce::File& file, juce::String& error)
{
    auto xml = SafeXml::load (file, error, Keys::Sondrel.toString());
    if (xml == nullptr)
        return false;

    auto loaded = juce::ValueTree::fromXml (*xml);
    if (! loaded.isValid())
    {
        error = "The file holds no project";
        return false;
    }

    if (auto* player = AppContext::getSoundsPlayer())
        player->setTransportState (SoundsPlayer::stopped);

    document.clearGestures();
    document.deleteAllParamEnvelopeEditors();

    auto& projectTree = document.getProjectTree();
    auto settings = loaded.getChildWithName (Keys::ProjectSettings);
    if (settings.isValid())
    {
        projectTree.removeChild (projectTree.getChildWithName (Keys::ProjectSettings), nullptr);
        projectTree.addChild (settings.createCopy(), 0, nullptr);
    }

    auto target = document.getGesturesTree();
    for (auto entry : loaded.getChildWithName (Keys::Gestures))
    {
        if (! entry.hasType (Keys::Gesture))
            continue;
        auto copy = entry.createCopy();
        LegacyProjectConversion::convertGestureEntry (copy, nullptr);
        target.appendChild (copy, nullptr);
    }

    document.getUndoManager().clearUndoHistory();
    return true;
}
