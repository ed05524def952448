#include "model/SafeXml.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
// Deeper nesting than any file of ours holds; the parser recurses once per level.
constexpr int maximumNesting = 256;

// Skips to just after the first occurrence of marker, or to the end of the text.
const char* skipPast (const char* p, const char* marker)
{
    const auto length = std::strlen (marker);
    for (; *p != 0; ++p)
        if (std::strncmp (p, marker, length) == 0)
            return p + length;
    return p;
}

// The deepest element nesting of the text, found without parsing: start and end
// tags outside comments, CDATA sections, processing instructions and quoted
// attribute values. Any end tag closes the open element, as the parser has it.
int deepestNesting (const juce::String& text)
{
    int depth = 0, deepest = 0;
    const char* p = text.toRawUTF8();

    while (*p != 0)
    {
        if (*p != '<')
        {
            ++p;
        }
        else if (std::strncmp (p, "<!--", 4) == 0)
        {
            p = skipPast (p + 4, "-->");
        }
        else if (std::strncmp (p, "<![CDATA[", 9) == 0)
        {
            p = skipPast (p + 9, "]]>");
        }
        else if (p[1] == '?' || p[1] == '!' || p[1] == '/')
        {
            if (p[1] == '/')
                depth = juce::jmax (0, depth - 1);
            p = skipPast (p + 1, ">");
        }
        else
        {
            char quote = 0;
            const char* end = p + 1;
            for (; *end != 0; ++end)
            {
                if (quote != 0)
                {
                    if (*end == quote)
                        quote = 0;
                }
                else if (*end == '"' || *end == '\'')
                {
                    quote = *end;
                }
                else if (*end == '>')
                {
                    break;
                }
            }

            if (*end == 0 || end[-1] != '/')
                deepest = juce::jmax (deepest, ++depth);
            p = *end != 0 ? end + 1 : end;
        }
    }

    return deepest;
}
} // namespace

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::String& error,
                                                  const juce::String& expectedRoot)
{
    if (text.containsIgnoreCase ("<!DOCTYPE"))
    {
        error = "Documents with a DOCTYPE are not accepted";
        return nullptr;
    }

    if (deepestNesting (text) > maximumNesting)
    {
        error = "The document nests its elements too deeply";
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

    // A pipe would wait for a writer for ever and a device may never end.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "The file " + file.getFullPathName() + " is not a regular file";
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
