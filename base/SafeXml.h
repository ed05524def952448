#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

// The one way the program reads XML from files. The text is parsed by expat with
// no input source (no entity pulls in another file); a document with a DOCTYPE is
// refused, so no entity is ever declared or expanded. The tree is built without
// recursion, to a bounded depth, into the same juce::XmlElement tree that
// juce::XmlDocument (empty text elements ignored) makes of a well-formed document.
//
// Running out of memory is not a refusal here: std::bad_alloc leaves parse and
// load with nothing built (expat's own failures throw it too), for the loader
// that called them to say so and leave what is open as it was.
struct SafeXml
{
    // Null, with a reason in error, when the text is not a well-formed document
    // (a document cut short included; the reason names the line), nests too
    // deeply, or its root is not named expectedRoot (when expectedRoot is given).
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text, juce::String& error,
                                                    const juce::String& expectedRoot = {});

    // Why load gave no element.
    enum class Failure { none, unreadable, tooLarge, notWellFormed };

    // What a load tells besides the element.
    struct Outcome
    {
        Failure failure = Failure::none;
        juce::int64 size = 0; // of the file as opened; 0 when it was not
    };

    // Reads and parses a regular file. A file of more than maximumBytes is
    // refused before any of it is read, with a message for the user naming its
    // size and the bound; the size is the opened file's, and no more than that
    // is read, so a file put in its place or grown meanwhile changes nothing.
    static std::unique_ptr<juce::XmlElement> load (const juce::File& file, juce::int64 maximumBytes, juce::String& error,
                                                   const juce::String& expectedRoot = {}, Outcome* outcome = nullptr);

    // The user's message for a load that ran out of memory: the file was not
    // read, and what is open stays as it was.
    static juce::String outOfMemoryMessage (const juce::File& file);

    // Called as each element is built; tests set a function that throws
    // std::bad_alloc, to run a load out of memory. Null in the program.
    static inline std::atomic<void (*)()> elementBuilt { nullptr };
};
