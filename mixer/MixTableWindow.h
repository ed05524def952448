#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "audio/SoundsPlayer.h"
#include "mixer/FlexBoxContainer.h"
#include "mixer/TrackEditor.h"

// The mixer window, "Plugin Tracks": one track editor per track of the player,
// top to bottom, following the player's tracks as they come and go (a new or
// loaded project); the index of the selected track; the plug-in menu of the
// block rows; ".filtergraph" files and plug-in files dropped on it; the known
// plug-ins stored in the application properties ("pluginList"). It is named
// after the selected track's graph file, when that is a file of the user's.
//
// The window is reference-counted; the main content holds the one that exists.
// Its close button does nothing. Message thread only.
class MixTableWindow : public juce::ReferenceCountedObject,
                       public juce::DocumentWindow,
                       public juce::ChangeListener,
                       public juce::FileDragAndDropTarget,
                       private SoundsPlayer::TrackListener
{
public:
    using Ptr = juce::ReferenceCountedObjectPtr<MixTableWindow>;

    static constexpr const char* title = "Plugin Tracks";

    // takeOverAudioDevice: re-opens the device manager for up to 256 inputs and
    // outputs from the stored "audioDeviceState" (the default device when that
    // fails) and raises the process priority, as the program does at start.
    MixTableWindow (SoundsPlayer& player, juce::AudioPluginFormatManager& formatManager,
                    juce::AudioDeviceManager& deviceManager, bool takeOverAudioDevice = true);
    ~MixTableWindow() override;

    int getNumTrackEditors() const { return trackEditors.size(); }
    TrackEditor* getTrackEditor (int index) const { return trackEditors[index]; }
    int indexOf (const TrackEditor& editor) const { return trackEditors.indexOf (&editor); }
    FlexBoxContainer& getContainer() { return container; }

    // The graph element of editor n's track, or an empty "MixerSettingsForTrack".
    std::unique_ptr<juce::XmlElement> getMixerSettingsForTrack (int index) const;

    int getSelectedTrack() const { return selectedTrack; }
    // Selects the track at that index: its overlay clears, the others grey.
    void setSelectedTrack (int index);

    // The plug-in menu: the internal plug-ins that may be added, a separator, and
    // the known plug-ins (neither internal nor instruments) sorted as
    // "pluginSortMethod" says. Each item's plug-in is remembered for
    // descriptionForMenuItem.
    void fillPluginMenu (juce::PopupMenu& menu);
    // The plug-in behind an item of the last menu; an empty description for any
    // other id.
    juce::PluginDescription descriptionForMenuItem (int itemId) const;

    // "Plugin Tracks", or the selected track's graph file name and " - Plugin Tracks".
    void updateTitle();

    // One ".filtergraph" file loads into the selected track's graph (after asking
    // to save its changes); other files are scanned for plug-ins, of which up to
    // five are added to the selected track at the drop point.
    bool isInterestedInFileDrag (const juce::StringArray&) override { return true; }
    void filesDropped (const juce::StringArray& files, int x, int y) override;
    // Replaces the track's nodes by the file's: its curves and block entries go,
    // as the file's nodes reuse their ids. A file that does not load says why.
    void loadGraphFile (TrackEditor& editor, const juce::File& file);

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;
    void resized() override;
    void closeButtonPressed() override {}

private:
    void trackAdded (AudioTrackGraph& graph) override;
    void trackRemoved (AudioTrackGraph& graph) override;
    void addTrackEditor (AudioTrackGraph& graph);
    void removeTrackEditor (int index);
    void saveThenLoad (TrackEditor& editor, const juce::File& file);
    TrackEditor* findEditorOf (const AudioTrackGraph& graph) const;

    SoundsPlayer& player;
    juce::KnownPluginList& knownPlugins;
    juce::AudioDeviceManager& deviceManager;
    juce::AudioPluginFormatManager& formatManager;
    juce::OwnedArray<TrackEditor> trackEditors;
    juce::Array<juce::PluginDescription> internalDescriptions;
    int sortMethod = juce::KnownPluginList::sortByManufacturer;
    juce::Array<juce::PluginDescription> menuInternalDescriptions, menuPluginDescriptions;
    FlexBoxContainer container;
    int selectedTrack = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixTableWindow)
};
