#include "base/SafeXml.h"
#include "base/RegularFileInputStream.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace
{
// Deeper nesting than any file of ours holds.
constexpr int maximumNesting = 256;

// More than any element of ours carries; each attribute added walks the element's list.
constexpr int maximumAttributes = 10000;

bool isXmlSpace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendCharacter (std::string& utf8, juce::juce_wchar c)
{
    char bytes[8] = {};
    juce::CharPointer_UTF8 (bytes).write (c);
    utf8 += bytes;
}

// The value of an attribute as written between its quotes, with its references
// resolved and nothing else changed. expat turns each tab and line break inside
// a value into a space, where juce::XmlDocument keeps them; values that hold any
// are read again from the tag. Without a DTD only the predefined entities and
// character references can appear; anything else leaves the value to expat.
bool decodeWrittenValue (std::string_view written, juce::String& value)
{
    std::string utf8;
    utf8.reserve (written.size());

    for (size_t i = 0; i < written.size(); ++i)
    {
        if (written[i] != '&')
        {
            utf8 += written[i];
            continue;
        }

        const auto end = written.find (';', i);
        if (end == std::string_view::npos)
            return false;

        const auto name = written.substr (i + 1, end - i - 1);
        i = end;

        if (name == "lt")        utf8 += '<';
        else if (name == "gt")   utf8 += '>';
        else if (name == "amp")  utf8 += '&';
        else if (name == "quot") utf8 += '"';
        else if (name == "apos") utf8 += '\'';
        else if (name.size() > 1 && name[0] == '#')
        {
            const bool hex = name[1] == 'x';
            const auto digits = juce::String (std::string (name.substr (hex ? 2 : 1)));
            appendCharacter (utf8, (juce::juce_wchar) (hex ? digits.getHexValue32() : digits.getIntValue()));
        }
        else
        {
            return false;
        }
    }

    value = juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
    return true;
}

// The attribute values of a start tag as written, in order. expat has checked
// the tag: names hold neither '=' nor spaces, a value never holds its own quote.
std::vector<std::string_view> writtenValues (std::string_view tag)
{
    std::vector<std::string_view> values;
    size_t i = 1;

    while (i < tag.size() && ! isXmlSpace (tag[i]) && tag[i] != '/' && tag[i] != '>')
        ++i;

    for (;;)
    {
        while (i < tag.size() && isXmlSpace (tag[i]))
            ++i;
        if (i >= tag.size() || tag[i] == '/' || tag[i] == '>')
            return values;

        i = tag.find ('=', i);
        if (i == std::string_view::npos)
            return values;
        i = tag.find_first_of ("\"'", i);
        if (i == std::string_view::npos)
            return values;

        const auto end = tag.find (tag[i], i + 1);
        if (end == std::string_view::npos)
            return values;

        values.push_back (tag.substr (i + 1, end - i - 1));
        i = end + 1;
    }
}

// Builds the element tree from expat's events, one open element per level, the
// way juce::XmlDocument shapes it: the text between two pieces of markup other
// than comments is one text element unless it is all whitespace, and a CDATA
// section is a text element of its own, as written.
class TreeBuilder
{
public:
    // The text starts at the given line and column of the document (after the
    // whitespace that comes before it).
    TreeBuilder (const char* textToParse, size_t textLength, int firstLine, int firstColumn)
        : text (textToParse), length (textLength), lineOffset (firstLine - 1), columnOffset (firstColumn - 1),
          parser (XML_ParserCreate ("UTF-8"))
    {
        if (parser == nullptr)
            return;

        XML_SetUserData (parser, this);
        XML_SetElementHandler (parser, startElement, endElement);
        XML_SetCharacterDataHandler (parser, characters);
        XML_SetProcessingInstructionHandler (parser, processingInstruction);
        XML_SetCdataSectionHandler (parser, startCdata, endCdata);
        XML_SetStartDoctypeDeclHandler (parser, startDoctype);
    }

    ~TreeBuilder()
    {
        if (parser != nullptr)
            XML_ParserFree (parser);
    }

    // Throws std::bad_alloc when memory runs out, in a handler or in expat.
    std::unique_ptr<juce::XmlElement> parse (juce::String& error)
    {
        if (parser == nullptr)
            throw std::bad_alloc();

        if (length > (size_t) INT_MAX)
        {
            error = "The document is too large";
            return nullptr;
        }

        if (XML_Parse (parser, text, (int) length, XML_TRUE) != XML_STATUS_OK)
        {
            if (outOfMemory || XML_GetErrorCode (parser) == XML_ERROR_NO_MEMORY)
                throw std::bad_alloc();
            error = refusal.isNotEmpty() ? refusal : describeError();
            return nullptr;
        }

        if (root == nullptr)
        {
            error = "The document holds no element";
            return nullptr;
        }

        return std::move (root);
    }

private:
    struct Level
    {
        std::unique_ptr<juce::XmlElement> element;
        std::vector<std::unique_ptr<juce::XmlElement>> children;
    };

    const char* text;
    size_t length;
    int lineOffset, columnOffset;
    XML_Parser parser;

    std::vector<Level> open;
    std::unique_ptr<juce::XmlElement> root;
    std::string pendingText;
    bool insideCdata = false;
    XML_Index cdataStart = 0;
    juce::String refusal;
    bool outOfMemory = false;

    // Runs a handler for expat. No exception may pass through expat's C code:
    // running out of memory stops the parse, and parse() throws once expat returns.
    template <typename Handler>
    static void handle (void* userData, Handler&& handler)
    {
        auto& builder = *static_cast<TreeBuilder*> (userData);
        try
        {
            handler (builder);
        }
        catch (const std::bad_alloc&)
        {
            builder.outOfMemory = true;
            XML_StopParser (builder.parser, XML_FALSE);
        }
    }

    juce::String where() const
    {
        const auto line = (juce::int64) XML_GetCurrentLineNumber (parser);
        const auto column = (juce::int64) XML_GetCurrentColumnNumber (parser) + 1 + (line == 1 ? columnOffset : 0);
        return "line " + juce::String (line + lineOffset) + ", column " + juce::String (column);
    }

    juce::String describeError() const
    {
        const auto code = XML_GetErrorCode (parser);
        const juce::String reason (XML_ErrorString (code));

        const bool cutShort = code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR
                              || code == XML_ERROR_UNCLOSED_CDATA_SECTION
                              || (code == XML_ERROR_NO_ELEMENTS && ! open.empty());
        if (cutShort)
            return "The document is cut short at " + where() + ": " + reason;

        if (code == XML_ERROR_NO_ELEMENTS)
            return "The document holds no element";

        return "The document has an error at " + where() + ": " + reason;
    }

    // Once stopped, expat may still report the end of the element it was in.
    bool stopped() const { return refusal.isNotEmpty() || outOfMemory; }

    void refuse (const juce::String& reason)
    {
        if (refusal.isEmpty())
            refusal = reason + " (" + where() + ")";
        XML_StopParser (parser, XML_FALSE);
    }

    void flushText()
    {
        if (pendingText.empty() || open.empty())
        {
            pendingText.clear();
            return;
        }

        auto content = juce::String::fromUTF8 (pendingText.data(), (int) pendingText.size());
        pendingText.clear();

        if (content.containsNonWhitespaceChars())
            addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
    }

    void addChild (std::unique_ptr<juce::XmlElement> child)
    {
        open.back().children.push_back (std::move (child));
    }

    void setAttributes (juce::XmlElement& element, const XML_Char** attributes, int count)
    {
        // Tabs and line breaks in the tag (between attributes too) send it to be read again.
        const auto index = XML_GetCurrentByteIndex (parser);
        const auto size = XML_GetCurrentByteCount (parser);
        std::vector<std::string_view> written;

        if (index >= 0 && size > 0 && (size_t) index + (size_t) size <= length)
        {
            const std::string_view tag (text + index, (size_t) size);
            if (tag.find_first_of ("\t\n\r") != std::string_view::npos)
                written = writtenValues (tag);
        }

        const bool rereadable = written.size() == (size_t) count;

        for (int i = 0; i < count; ++i)
        {
            auto value = juce::String::fromUTF8 (attributes[2 * i + 1]);

            if (rereadable && written[(size_t) i].find_first_of ("\t\n\r") != std::string_view::npos)
                decodeWrittenValue (written[(size_t) i], value);

            element.setAttribute (juce::Identifier (juce::String::fromUTF8 (attributes[2 * i])), value);
        }
    }

    static void XMLCALL startElement (void* userData, const XML_Char* name, const XML_Char** attributes)
    {
        handle (userData, [=] (TreeBuilder& builder)
        {
            if (builder.stopped())
                return;

            builder.flushText();

            if ((int) builder.open.size() >= maximumNesting)
            {
                builder.refuse ("The document nests its elements too deeply");
                return;
            }

            int count = 0;
            while (attributes[2 * count] != nullptr)
            {
                if (++count > maximumAttributes)
                {
                    builder.refuse ("An element of the document has too many attributes");
                    return;
                }
            }

            if (auto* hook = SafeXml::elementBuilt.load())
                hook();

            auto element = std::make_unique<juce::XmlElement> (juce::String::fromUTF8 (name));
            builder.setAttributes (*element, attributes, count);
            builder.open.push_back ({ std::move (element), {} });
        });
    }

    static void XMLCALL endElement (void* userData, const XML_Char*)
    {
        handle (userData, [] (TreeBuilder& builder)
        {
            if (builder.stopped() || builder.open.empty())
                return;

            builder.flushText();

            auto level = std::move (builder.open.back());
            builder.open.pop_back();

            // Prepending takes no walk along the list.
            for (auto child = level.children.rbegin(); child != level.children.rend(); ++child)
                level.element->prependChildElement (child->release());

            if (builder.open.empty())
                builder.root = std::move (level.element);
            else
                builder.addChild (std::move (level.element));
        });
    }

    static void XMLCALL characters (void* userData, const XML_Char* s, int len)
    {
        handle (userData, [=] (TreeBuilder& builder)
        {
            if (! builder.insideCdata && ! builder.stopped())
                builder.pendingText.append (s, (size_t) len);
        });
    }

    static void XMLCALL processingInstruction (void* userData, const XML_Char*, const XML_Char*)
    {
        handle (userData, [] (TreeBuilder& builder) { builder.flushText(); });
    }

    static void XMLCALL startCdata (void* userData)
    {
        handle (userData, [] (TreeBuilder& builder)
        {
            builder.flushText();
            builder.insideCdata = true;
            builder.cdataStart = XML_GetCurrentByteIndex (builder.parser) + XML_GetCurrentByteCount (builder.parser);
        });
    }

    // Taken as written: expat would turn its line breaks into '\n'.
    static void XMLCALL endCdata (void* userData)
    {
        handle (userData, [] (TreeBuilder& builder)
        {
            builder.insideCdata = false;
            if (builder.stopped() || builder.open.empty())
                return;

            const auto end = XML_GetCurrentByteIndex (builder.parser);
            juce::String content;
            if (builder.cdataStart >= 0 && end >= builder.cdataStart && (size_t) end <= builder.length)
                content = juce::String::fromUTF8 (builder.text + builder.cdataStart, (int) (end - builder.cdataStart));

            builder.addChild (std::unique_ptr<juce::XmlElement> (juce::XmlElement::createTextElement (content)));
        });
    }

    static void XMLCALL startDoctype (void* userData, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        handle (userData, [] (TreeBuilder& builder) { builder.refuse ("Documents with a DOCTYPE are not accepted"); });
    }

    JUCE_DECLARE_NON_COPYABLE (TreeBuilder)
};
} // namespace

std::unique_ptr<juce::XmlElement> SafeXml::parse (const juce::String& text, juce::String& error,
                                                  const juce::String& expectedRoot)
{
    const char* utf8 = text.toRawUTF8();
    const auto length = std::strlen (utf8);

    // Whitespace before the XML declaration is accepted, as it always was; it still
    // counts in the lines and columns the messages name.
    size_t start = 0;
    int line = 1, column = 1;
    for (; start < length && isXmlSpace (utf8[start]); ++start)
    {
        if (utf8[start] == '\n' || (utf8[start] == '\r' && utf8[start + 1] != '\n'))
        {
            ++line;
            column = 1;
        }
        else if (utf8[start] != '\r')
        {
            ++column;
        }
    }

    if (start == length)
    {
        error = "The document is empty";
        return nullptr;
    }

    auto element = TreeBuilder (utf8 + start, length - start, line, column).parse (error);
    if (element == nullptr)
        return nullptr;

    if (expectedRoot.isNotEmpty() && ! element->hasTagName (expectedRoot))
    {
        error = "Unexpected root element \"" + element->getTagName() + "\"";
        return nullptr;
    }

    error.clear();
    return element;
}

std::unique_ptr<juce::XmlElement> SafeXml::load (const juce::File& file, juce::int64 maximumBytes, juce::String& error,
                                                 const juce::String& expectedRoot, Outcome* outcome)
{
    Outcome unused;
    auto& told = outcome != nullptr ? *outcome : unused;
    told = {};
    const auto fail = [&told] (Failure why) -> std::unique_ptr<juce::XmlElement>
    {
        told.failure = why;
        return nullptr;
    };

    if (! file.existsAsFile())
    {
        error = "The file " + file.getFullPathName() + " does not exist";
        return fail (Failure::unreadable);
    }

    // A pipe would wait for a writer for ever and a device may never end, also
    // one put in the file's place between a look at the path and the open.
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
    {
        error = "The file " + file.getFullPathName() + " is not a regular file";
        return fail (Failure::unreadable);
    }

    auto stream = RegularFileInputStream::open (file);
    if (stream == nullptr)
    {
        error = "The file " + file.getFullPathName() + " cannot be read";
        return fail (Failure::unreadable);
    }

    // The size of what was opened: a larger file costs no read.
    const auto size = stream->getTotalLength();
    told.size = size;
    if (size > maximumBytes)
    {
        const auto describe = [] (juce::int64 bytes)
        {
            return juce::File::descriptionOfSizeInBytes (bytes) + " (" + juce::String (bytes) + " " + TRANS ("bytes") + ")";
        };
        error = TRANS ("The file FLNM is too large to be opened: it holds SIZE, and a file of its kind holds at most LIMIT.")
                    .replace ("SIZE", describe (size))
                    .replace ("LIMIT", describe (maximumBytes))
                    .replace ("FLNM", file.getFullPathName());
        return fail (Failure::tooLarge);
    }

    if (size >= INT_MAX)
    {
        error = "The document is too large";
        return fail (Failure::tooLarge);
    }

    // No more than was sized is read, should the file grow meanwhile; the zero
    // after the bytes read ends the text.
    juce::String text;
    {
        juce::HeapBlock<char, true> bytes ((size_t) size + 1, true);
        const int got = stream->read (bytes, (int) size);
        stream.reset();
        text = juce::String::createStringFromData (bytes, juce::jmax (0, got));
    }

    auto element = parse (text, error, expectedRoot);
    return element != nullptr ? std::move (element) : fail (Failure::notWellFormed);
}

juce::String SafeXml::outOfMemoryMessage (const juce::File& file)
{
    return TRANS ("There is not enough memory to open the file FLNM: nothing was changed.")
        .replace ("FLNM", file.getFullPathName());
}
