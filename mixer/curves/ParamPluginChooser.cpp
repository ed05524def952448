/*
 * Shows the parameter table in a resizable window and leaves closing to its owner, whose onClose
 * is called later from the message loop rather than inside the close-button handler.
 */
#include "mixer/curves/ParamPluginChooser.h"

ParamPluginChooser::ParamPluginChooser (AudioMediator& document, juce::ValueTree tracks)
    : juce::DocumentWindow (TRANS ("Select plugin parameter"),
                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                            juce::DocumentWindow::allButtons)
{
    setResizable (true, false);
    setResizeLimits (400, 200, 1000, 300);
    centreWithSize (800, 300);
    tableComponent = std::make_unique<TableParamPluginComponent> (document, tracks);
    // The window shows the table without owning it; tableComponent's unique_ptr owns it, so the
    // content is set non-owned.
    setContentNonOwned (tableComponent.get(), false);
    setVisible (true);
}

ParamPluginChooser::~ParamPluginChooser()
{
    // Detaching the content before the unique_ptr is reset means the window never holds a pointer
    // to a deleted table.
    clearContentComponent();
    tableComponent = nullptr;
}

void ParamPluginChooser::refresh()
{
    tableComponent->rebuildTable();
    tableComponent->getTable().updateContent();
    tableComponent->getTable().repaint();
}

void ParamPluginChooser::closeButtonPressed()
{
    // The owner deletes the window, after this call has returned.
    if (onClose)
        juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<ParamPluginChooser> (this)]
        {
            // The SafePointer is null if the window was deleted before the queued call ran, so
            // onClose is never reached through a dead window.
            if (safe != nullptr && safe->onClose)
                safe->onClose();
        });
}
