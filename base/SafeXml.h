#pragma once

#include <juce_core/juce_core.h>

// The one way the program reads XML from files. The text is parsed by expat with
// no input source (no entity pulls in another file); a document with a DOCTYPE is
// refused, so no entity is ever declared or expanded. The tree is built without
// recursion, to a bounded depth, into the same juce::XmlElement tree that
// juce::XmlDocument (empty text elements ignored) makes of a well-formed document.
struct SafeXml
{
    // Null, with a reason in error, when the text is not a well-formed document
    // (a document cut short included; the reason names the line), nests too
    // deeply, or its root is not named expectedRoot (when expectedRoot is given).
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                    const juce::String& expectedRoot = {});

    static std::unique_ptr<juce::XmlElement> load (const juce::File& file, juce::String& error,
                                                   const juce::String& expectedRoot = {});
};
