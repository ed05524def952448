#pragma once

#include <juce_core/juce_core.h>

// The one way the program reads XML from files: parsed from text with no input
// source (entities never pull in other files); a document with a DOCTYPE is refused.
struct SafeXml
{
    // Null, with a reason in error, when the text is not a well-formed document
    // or its root is not named expectedRoot (when expectedRoot is given).
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                    const juce::String& expectedRoot = {});

    static std::unique_ptr<juce::XmlElement> load (const juce::File& file, juce::String& error,
                                                   const juce::String& expectedRoot = {});
};
