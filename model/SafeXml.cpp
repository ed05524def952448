#include "model/SafeXml.h"

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::String& error,
                                                  const juce::String& expectedRoot)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
    {
        error = "Documents with a DOCTYPE are not accepted";
        return nullptr;
    }

    juce::XmlDocument document (text);
    document.setInputSource (nullptr);
    document.setEmptyTextElementsIgnored (true);
    auto element = document.getDocumentElement();

    if (element == nullptr)
    {
        error = document.getLastParseError().isNotEmpty() ? document.getLastParseError() : juce::String ("Not an XML document");
        return nullptr;
    }

    if (expectedRoot.isNotEmpty() && ! element->hasTagName (expectedRoot))
    {
        error = "Unexpected root element \"" + element->getTagName() + "\"";
        return nullptr;
    }

    error.clear();
    return element;
}

std::unique_ptr<juce::XmlElement> SafeXml::load (const juce::File& file, juce::String& error,
                                                 const juce::String& expectedRoot)
{
    if (! file.existsAsFile())
    {
        error = "The file " + file.getFullPathName() + " does not exist";
        return nullptr;
    }

    juce::FileInputStream stream (file);
    if (! stream.openedOk())
    {
        error = "The file " + file.getFullPathName() + " cannot be read";
        return nullptr;
    }

    return parse (stream.readEntireStreamAsString(), error, expectedRoot);
}
