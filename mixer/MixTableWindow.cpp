/*
 * The mixer window keeps one TrackEditor per track graph of the player, stacked in a
 * FlexBoxContainer. It keeps them in step through the player's track callbacks and each graph's
 * change messages. It can open the audio device from saved state, restores its own position and
 * the known plug-in list, and saves that list whenever it changes. The selected track index drives
 * the title, the plug-in menu and dropped files. A dropped .filtergraph replaces the selected
 * graph, after an asynchronous save, discard or cancel question when the graph has unsaved
 * changes.
 */
#include "mixer/MixTableWindow.h"
#include "audio/plugins/InternalPluginFormat.h"
#include "mixer/PluginWindow.h"
#include "model/DocumentContext.h"
#include "model/AudioMediator.h"
#include "base/Dialogs.h"

namespace
{
juce::PropertiesFile* userSettings()
{
    if (auto* properties = AppContext::getApplicationProperties())
        return properties->getUserSettings();
    return nullptr;
}

void warn (const juce::String& title, const juce::String& message)
{
    if (auto* dialogs = AppContext::getDialogs())
        dialogs->showMessage (Dialogs::Icon::warning, title, message);
}
} // namespace

MixTableWindow::MixTableWindow (SoundsPlayer& p, juce::AudioPluginFormatManager& formats, juce::AudioDeviceManager& devices,
                                bool takeOverAudioDevice)
    : juce::DocumentWindow (title,
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons),
      player (p), knownPlugins (p.getKnownPluginList()), deviceManager (devices), formatManager (formats)
{
    // May be null; every use below checks it, so the window also opens with no settings at all.
    auto* settings = userSettings();

    if (takeOverAudioDevice)
    {
        // Without a device the program runs on; the error text is the device manager's own.
        std::unique_ptr<juce::XmlElement> savedState;
        if (settings != nullptr)
            savedState = settings->getXmlValue ("audioDeviceState");
        // Asks for 256 inputs and outputs and falls back to the default device when the saved
        // state cannot be used. The returned error text is ignored.
        deviceManager.initialise (256, 256, savedState.get(), true, {}, nullptr);
    }

    setResizable (true, false);
    setSize (1200, 400);
    setResizeLimits (400, 200, 1400, 700);
    // centreWithSize replaces the earlier setSize, so the window starts 1200 by 700 and centred,
    // unless a saved position is restored below.
    centreWithSize (1200, 700);
    // The container is a member, so the window must not own it; the destructor detaches it before
    // the editors go.
    setContentNonOwned (&container, false);

    // Editors are made for the tracks present now; tracks added later reach trackAdded through the
    // listener registered next.
    for (auto* graph : player.getTrackGraphs())
        addTrackEditor (*graph);
    player.addTrackListener (this);

    if (settings != nullptr)
        restoreWindowStateFromString (settings->getValue ("mainWindowPos"));
    setVisible (true);

    internalDescriptions = InternalPluginFormat().getDescriptions();
    player.restoreKnownPluginList();
    if (settings != nullptr)
        sortMethod = settings->getIntValue ("pluginSortMethod", juce::KnownPluginList::sortByManufacturer);
    knownPlugins.addChangeListener (this);

    if (auto* commands = AppContext::current() != nullptr ? AppContext::current()->commandManager : nullptr)
        addKeyListener (commands->getKeyMappings());

    // Raised only when this window took over the audio device.
    if (takeOverAudioDevice)
        juce::Process::setPriority (juce::Process::HighPriority);

    updateTitle();
}

MixTableWindow::~MixTableWindow()
{
    // All listeners are removed first, so no callback reaches a window that is partly torn down.
    player.removeTrackListener (this);
    knownPlugins.removeChangeListener (this);
    for (auto* editor : trackEditors)
        editor->getGraph().removeChangeListener (this);

    if (auto* commands = AppContext::current() != nullptr ? AppContext::current()->commandManager : nullptr)
        removeKeyListener (commands->getKeyMappings());

    if (auto* settings = userSettings())
        settings->setValue ("mainWindowPos", getWindowStateAsString());

    clearContentComponent();
    // Removes from the end, so the remaining indices stay valid during the loop.
    while (! trackEditors.isEmpty())
        removeTrackEditor (trackEditors.size() - 1);
}

//==============================================================================
void MixTableWindow::trackAdded (AudioTrackGraph& graph)
{
    addTrackEditor (graph);
}

void MixTableWindow::trackRemoved (AudioTrackGraph& graph)
{
    // Runs backwards, so removing an editor does not shift the ones not yet checked.
    for (int i = trackEditors.size(); --i >= 0;)
        if (&trackEditors[i]->getGraph() == &graph)
            removeTrackEditor (i);
}

void MixTableWindow::addTrackEditor (AudioTrackGraph& graph)
{
    // Each graph shown here gets the factory for its plug-in windows before its editor is built.
    graph.setWindowFactory (PluginWindow::makeFactory());
    auto* editor = trackEditors.add (new TrackEditor (deviceManager, graph, graph.getTrackId()));
    graph.addChangeListener (this);
    container.addItem (*editor);
}

void MixTableWindow::removeTrackEditor (int index)
{
    auto* editor = trackEditors[index];
    // An index with no editor changes nothing.
    if (editor == nullptr)
        return;

    editor->getGraph().removeChangeListener (this);
    container.removeItem (*editor);
    trackEditors.remove (index);
}

TrackEditor* MixTableWindow::findEditorOf (const AudioTrackGraph& graph) const
{
    for (auto* editor : trackEditors)
        if (&editor->getGraph() == &graph)
            return editor;
    return nullptr;
}

std::unique_ptr<juce::XmlElement> MixTableWindow::getMixerSettingsForTrack (int index) const
{
    // A missing track gives an empty MixerSettingsForTrack element rather than null.
    if (auto* editor = trackEditors[index])
        return editor->getGraph().toXml (index);
    return std::make_unique<juce::XmlElement> ("MixerSettingsForTrack");
}

void MixTableWindow::setSelectedTrack (int index)
{
    // The index is not checked; one with no editor deselects every editor, and updateTitle then
    // leaves the title as it was.
    selectedTrack = index;
    for (int i = 0; i < trackEditors.size(); ++i)
        trackEditors[i]->setSelected (i == index);
    updateTitle();
}

//==============================================================================
void MixTableWindow::fillPluginMenu (juce::PopupMenu& menu)
{
    // The graph's own ends and the default chain's plug-ins are not offered.
    static const juce::StringArray notOffered { "Audio Input", "Audio Output", "Gain PlugIn",
                                                "PanPlugin", "Surround PlugIn", "NoiseGate" };
    // Internal items get ids 1 to N in the order of menuInternalDescriptions, which
    // descriptionForMenuItem reads back, so both lists must stay as built here until the menu's
    // choice is handled.
    menuInternalDescriptions.clear();
    // Internal plug-ins are offered only while a track is selected.
    if (trackEditors[selectedTrack] != nullptr)
    {
        for (auto& description : internalDescriptions)
        {
            if (notOffered.contains (description.name))
                continue;
            menuInternalDescriptions.add (description);
            menu.addItem (menuInternalDescriptions.size(), description.name + " (" + description.pluginFormatName + ")");
        }
    }
    menu.addSeparator();

    menuPluginDescriptions = knownPlugins.getTypes();
    // Drops internal-format entries and instruments, running backwards so removals skip nothing.
    for (int i = menuPluginDescriptions.size(); --i >= 0;)
        if (menuPluginDescriptions.getReference (i).pluginFormatName == "Internal" || menuPluginDescriptions.getReference (i).isInstrument)
            menuPluginDescriptions.remove (i);

    juce::KnownPluginList::addToMenu (menu, menuPluginDescriptions, (juce::KnownPluginList::SortMethod) sortMethod);
}

juce::PluginDescription MixTableWindow::descriptionForMenuItem (int itemId) const
{
    // Ids 1 to N are checked first: with 3 internal items, id 2 gives menuInternalDescriptions[1].
    if (itemId >= 1 && itemId <= menuInternalDescriptions.size())
        return menuInternalDescriptions[itemId - 1];

    const int index = juce::KnownPluginList::getIndexChosenByMenu (menuPluginDescriptions, itemId);
    if (index >= 0 && index < menuPluginDescriptions.size())
        return menuPluginDescriptions[index];
    // An id from neither part gives an empty description.
    return {};
}

//==============================================================================
void MixTableWindow::updateTitle()
{
    auto* editor = trackEditors[selectedTrack];
    if (editor == nullptr)
        return;

    // A temporary copy (a track loaded from a project) is no file of the user's.
    auto& graph = editor->getGraph();
    const auto file = graph.getFile();
    // For a saved user file the title reads, for example, "Mix.filtergraph - " followed by the
    // window title.
    if (file.existsAsFile() && ! graph.hasTemporaryFile())
        setName (file.getFileName() + " - " + title);
    else
        setName (title);
}

void MixTableWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    // A change to the known list writes its XML under "pluginList" and saves the properties at
    // once; any other broadcaster here is a track graph, whose change only refreshes the title.
    if (source == &knownPlugins)
    {
        if (auto* applicationProperties = AppContext::getApplicationProperties())
        {
            if (auto* settings = applicationProperties->getUserSettings())
                if (auto xml = knownPlugins.createXml())
                    settings->setValue ("pluginList", xml.get());
            applicationProperties->saveIfNeeded();
        }
        return;
    }

    updateTitle();
}

void MixTableWindow::resized()
{
    juce::DocumentWindow::resized();
}

//==============================================================================
void MixTableWindow::filesDropped (const juce::StringArray& files, int x, int y)
{
    auto* editor = trackEditors[selectedTrack];
    if (editor == nullptr)
        return;

    // Only a single dropped .filtergraph file replaces the graph; anything else is scanned as
    // plug-ins.
    if (files.size() == 1 && juce::File (files[0]).hasFileExtension ("filtergraph"))
    {
        saveThenLoad (*editor, juce::File (files[0]));
        return;
    }

    juce::OwnedArray<juce::PluginDescription> found;
    knownPlugins.scanAndAddDragAndDroppedFiles (formatManager, files, found);

    auto& organiser = editor->getOrganiser();
    const auto point = organiser.getLocalPoint (this, juce::Point<int> (x, y));
    // At most the first five plug-ins found are created, all at the drop point in the organiser's
    // coordinates.
    for (int i = 0; i < juce::jmin (5, found.size()); ++i)
        if (found[i] != nullptr && found[i]->name.isNotEmpty())
            organiser.createPluginAt (*found[i], point);
}

void MixTableWindow::saveThenLoad (TrackEditor& editor, const juce::File& file)
{
    auto& graph = editor.getGraph();
    auto* dialogs = AppContext::getDialogs();
    // With nothing unsaved, or no dialogs to ask with, the file is loaded at once, and unsaved
    // changes are lost in the second case.
    if (! graph.hasChangedSinceSaved() || dialogs == nullptr)
    {
        loadGraphFile (editor, file);
        return;
    }

    // Every answer comes later: the window and the graph may be gone by then.
    auto safe = juce::Component::SafePointer<MixTableWindow> (this);
    auto weakGraph = juce::WeakReference<AudioTrackGraph> (&graph);
    // Looks the editor up again by its graph, since the editor passed in may have been removed
    // before the answer comes.
    auto loadWhenStillThere = [safe, weakGraph, file]
    {
        if (safe != nullptr && weakGraph != nullptr)
            if (auto* target = safe->findEditorOf (*weakGraph))
                safe->loadGraphFile (*target, file);
    };
    auto saveTo = [weakGraph, loadWhenStillThere] (const juce::File& target)
    {
        // A gone graph or an empty target file ends the chain without loading.
        if (weakGraph == nullptr || target == juce::File())
            return;
        weakGraph->saveAsAsync (target, false, false, false, [loadWhenStillThere] (juce::FileBasedDocument::SaveResult result)
        {
            if (result == juce::FileBasedDocument::savedOk)
                loadWhenStillThere();
            else
                warn (TRANS ("Error writing to file..."), TRANS ("Couldn't write to the file"));
        });
    };

    dialogs->askSaveDiscardCancel (TRANS ("Closing document..."),
                                   TRANS ("Do you want to save the changes to \"DCNM\"?").replace ("DCNM", graph.getDocumentTitle()),
                                   [weakGraph, loadWhenStillThere, saveTo] (Dialogs::SaveAnswer answer)
    {
        // Cancel, or a graph that is gone, leaves everything as it is.
        if (weakGraph == nullptr || answer == Dialogs::SaveAnswer::cancel)
            return;
        if (answer == Dialogs::SaveAnswer::discard)
        {
            loadWhenStillThere();
            return;
        }

        // A graph with its own file is saved in place; a new or temporary one asks for a file,
        // which is given the .filtergraph extension.
        if (weakGraph->getFile() != juce::File() && ! weakGraph->hasTemporaryFile())
        {
            saveTo (weakGraph->getFile());
            return;
        }
        if (auto* d = AppContext::getDialogs())
            d->chooseFileToSave (TRANS ("Save a graph"), weakGraph->getLastDocumentOpened(), "*.filtergraph",
                                 [saveTo] (juce::File chosen)
                                 {
                                     if (chosen != juce::File())
                                         saveTo (chosen.withFileExtension ("filtergraph"));
                                 });
    });
}

void MixTableWindow::loadGraphFile (TrackEditor& editor, const juce::File& file)
{
    auto& graph = editor.getGraph();
    const auto result = graph.loadFrom (file, false, false);
    // On failure the graph is not touched further, and the warning shows the path on its own line
    // followed by the loader's error text.
    if (result.failed())
    {
        warn (TRANS ("Failed to open file..."),
              TRANS ("There was an error while trying to load the file: FLNM").replace ("FLNM", "\n" + file.getFullPathName())
                  + "\n\n" + result.getErrorMessage());
        return;
    }

    // The file's nodes reuse the ids of the nodes they replace: the track's
    // curves and block entries belong to those and go with them.
    if (auto* document = DocumentContext::getAudioMediator())
        document->deleteParamEnvelopeEditorsOf (graph.getTrackId(), -1);
    // The organiser's blocks are cleared and then rebuilt from the loaded graph.
    editor.getOrganiser().removeAllBlocks();
    editor.getOrganiser().syncWithGraph();
    updateTitle();
}
