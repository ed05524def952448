#include "common/LoadLimits.h"
#include "common/TestContext.h"
#include "base/SafeXml.h"

#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace
{
// What juce::XmlDocument makes of a text, the way the loader used it before.
std::unique_ptr<juce::XmlElement> parsedByJuce (const juce::String& text)
{
    juce::XmlDocument document (text);
    document.setInputSource (nullptr);
    document.setEmptyTextElementsIgnored (true);
    return document.getDocumentElement();
}

void expectSameTreeAsJuce (const juce::String& text, const juce::String& name)
{
    auto expected = parsedByJuce (text);
    ASSERT_NE (expected, nullptr) << name;
    juce::String error;
    auto parsed = SafeXml::parse (text, error);
    ASSERT_NE (parsed, nullptr) << name << ": " << error;
    EXPECT_EQ (parsed->toString(), expected->toString()) << name;
    EXPECT_TRUE (parsed->isEquivalentTo (expected.get(), false)) << name;
}

// Parses on a thread of its own, so that a parser that never returns fails the
// test instead of hanging the test program.
std::unique_ptr<juce::XmlElement> parseOrGiveUp (const juce::String& text, juce::String& error)
{
    struct Shared
    {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::unique_ptr<juce::XmlElement> result;
        juce::String error;
    };
    auto shared = std::make_shared<Shared>();

    std::thread ([shared, text]
    {
        juce::String threadError;
        auto result = SafeXml::parse (text, threadError);
        const std::lock_guard<std::mutex> lock (shared->mutex);
        shared->result = std::move (result);
        shared->error = threadError;
        shared->finished = true;
        shared->done.notify_one();
    }).detach();

    std::unique_lock<std::mutex> lock (shared->mutex);
    if (! shared->done.wait_for (lock, std::chrono::seconds (60), [&] { return shared->finished; }))
    {
        ADD_FAILURE() << "The parser never returned";
        return nullptr;
    }
    error = shared->error;
    return std::move (shared->result);
}

// A bound no file of the tests comes near.
constexpr juce::int64 unbounded = std::numeric_limits<juce::int64>::max();

juce::File sample (const char* name)
{
    return juce::File (SONDREL_XML_SAMPLES).getChildFile (name);
}
} // namespace

TEST (SafeXml, ParsesChecksRootAndRefusesDoctype)
{
    juce::String error;
    auto ok = SafeXml::parse ("<?xml version=\"1.0\"?><Sondrel a=\"1\"/>", error, "Sondrel");
    ASSERT_NE (ok, nullptr);
    EXPECT_EQ (ok->getIntAttribute ("a"), 1);

    struct Case { const char* text; const char* root; };
    const Case refused[] = {
        { "<Other/>", "Sondrel" },
        { "<Sondrel>", "Sondrel" },
        { "", "" },
        { "not xml", "" },
        { "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><x>&e;</x>", "" },
        { "<!doctype x [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><x>&b;</x>", "" },
        { "<!DOCTYPE x><x/>", "" },
        { "<x>&undeclared;</x>", "" },
        { "<x/>trailing", "" },
    };
    for (auto& c : refused)
    {
        error.clear();
        EXPECT_EQ (SafeXml::parse (c.text, error, c.root), nullptr) << c.text;
        EXPECT_TRUE (error.isNotEmpty()) << c.text;
    }
}

TEST (SafeXml, LoadsFilesAndReportsMissingOnes)
{
    juce::TemporaryFile temp (".xml");
    temp.getFile().replaceWithText ("<FILTERGRAPH0/>");
    juce::String error;
    EXPECT_NE (SafeXml::load (temp.getFile(), unbounded, error, "FILTERGRAPH0"), nullptr);
    EXPECT_EQ (SafeXml::load (temp.getFile().getSiblingFile ("absent.xml"), unbounded, error), nullptr);
    EXPECT_TRUE (error.contains ("does not exist"));

    // A file of whitespace, or only a byte-order mark, holds no document.
    for (auto* bytes : { "\xef\xbb\xbf", "\xef\xbb\xbf \r\n", " " })
    {
        ASSERT_TRUE (temp.getFile().replaceWithData (bytes, std::strlen (bytes)));
        EXPECT_EQ (SafeXml::load (temp.getFile(), unbounded, error), nullptr);
        EXPECT_TRUE (error.contains ("empty")) << error;
    }

    // Only regular files are read: a pipe would wait for a writer for ever, a device never ends.
    juce::TemporaryFile pipe;
    ASSERT_EQ (::mkfifo (pipe.getFile().getFullPathName().toRawUTF8(), 0600), 0);
    for (auto& special : { pipe.getFile(), juce::File ("/dev/zero") })
    {
        error.clear();
        EXPECT_EQ (SafeXml::load (special, unbounded, error), nullptr) << special.getFullPathName();
        EXPECT_TRUE (error.isNotEmpty()) << special.getFullPathName();
    }
}

TEST (SafeXml, RefusesAFileOverItsBoundUnreadNamingItsSizeAndTheBound)
{
    juce::TemporaryFile temp (".xml");
    ASSERT_TRUE (temp.getFile().replaceWithText ("<AutomataSettings a=\"1\"/>  "));
    const auto size = temp.getFile().getSize();

    struct Case { juce::int64 bound; bool read; };
    for (auto c : { Case { size + 1, true }, Case { size, true }, Case { size - 1, false }, Case { 0, false } })
    {
        SCOPED_TRACE (c.bound);
        juce::String error;
        SafeXml::Outcome outcome;
        auto xml = SafeXml::load (temp.getFile(), c.bound, error, "AutomataSettings", &outcome);
        EXPECT_EQ (xml != nullptr, c.read) << error;
        EXPECT_EQ (outcome.failure, c.read ? SafeXml::Failure::none : SafeXml::Failure::tooLarge);
        EXPECT_EQ (outcome.size, size);
        if (! c.read)
        {
            EXPECT_TRUE (error.contains (temp.getFile().getFullPathName())) << error;
            EXPECT_TRUE (error.contains ("holds " + juce::String (size) + " bytes (" + juce::String (size) + " bytes)")) << error;
            EXPECT_TRUE (error.contains ("(" + juce::String (c.bound) + " bytes).")) << error;
        }
    }

    // Three gigabytes are refused at once, without the memory their text would take.
    ASSERT_TRUE (loadlimits::resize (temp.getFile(), (juce::int64) 3 << 30));
    const auto peak = loadlimits::peakResidentBytes();
    juce::String error;
    SafeXml::Outcome outcome;
    EXPECT_EQ (SafeXml::load (temp.getFile(), (juce::int64) 256 << 20, error, {}, &outcome), nullptr);
    EXPECT_EQ (outcome.failure, SafeXml::Failure::tooLarge);
    EXPECT_EQ (outcome.size, (juce::int64) 3 << 30);
    EXPECT_TRUE (error.contains ("holds 3.0 GB (3221225472 bytes)")) << error;
    EXPECT_TRUE (error.contains ("at most 256.0 MB (268435456 bytes).")) << error;
    EXPECT_LT (loadlimits::peakResidentBytes() - peak, 64 << 20);

    // The other failures tell themselves apart from a size.
    EXPECT_EQ (SafeXml::load (temp.getFile().getSiblingFile ("absent.xml"), unbounded, error, {}, &outcome), nullptr);
    EXPECT_EQ (outcome.failure, SafeXml::Failure::unreadable);
    ASSERT_TRUE (temp.getFile().replaceWithText ("not xml"));
    EXPECT_EQ (SafeXml::load (temp.getFile(), unbounded, error, {}, &outcome), nullptr);
    EXPECT_EQ (outcome.failure, SafeXml::Failure::notWellFormed);
}

TEST (SafeXml, RunningOutOfMemoryThrowsAndLeavesNothingBehind)
{
    // Out of memory at the root, inside the tree, at the last element: the
    // exception leaves the parser through its handlers, and the next parse is whole.
    const juce::String text ("<a><b x=\"1\"><c/>text<![CDATA[raw]]><?pi?></b><d/></a>");
    juce::TemporaryFile file (".xml");
    ASSERT_TRUE (file.getFile().replaceWithText (text));
    juce::String unused;
    const auto whole = SafeXml::parse (text, unused)->toString();
    for (int built : { 0, 2, 3 })
    {
        SCOPED_TRACE (built);
        juce::String error;
        {
            const loadlimits::ScopedOutOfMemory outOfMemory (built);
            EXPECT_THROW (SafeXml::parse (text, error), std::bad_alloc);
            EXPECT_THROW (SafeXml::load (file.getFile(), unbounded, error), std::bad_alloc);
        }
        auto xml = SafeXml::load (file.getFile(), unbounded, error);
        ASSERT_NE (xml, nullptr) << error;
        EXPECT_EQ (xml->toString(), whole);
    }
}

TEST (SafeXml, RefusesNestingTooDeepToParse)
{
    // Each level: its start tag, what goes between levels, its end tag.
    auto nested = [] (int levels, const char* start, const char* between)
    {
        return "<Sondrel>" + juce::String::repeatedString (juce::String (start) + between, levels)
               + juce::String::repeatedString ("</a>", levels) + "</Sondrel>";
    };

    // Deep enough to overflow the stack of a recursive parser; markup inside
    // quotes, comments and CDATA must not hide a level.
    for (auto* start : { "<a>", "<a x=\"/>\">", "<a y='/>' >" })
    {
        juce::String error;
        EXPECT_EQ (SafeXml::parse (nested (200000, start, "<!-- </a> --><![CDATA[</a>]]>"), error, "Sondrel"), nullptr) << start;
        EXPECT_TRUE (error.isNotEmpty()) << start;
    }

    // Nor may a quote that opens no value: the levels after it are hidden from a
    // scan for quoted values, and the malformed tag is refused as such.
    {
        juce::String error;
        auto hidden = nested (200000, "<a>", "").replaceFirstOccurrenceOf ("<Sondrel>", "<Sondrel><x b=y'>") + "'";
        EXPECT_EQ (SafeXml::parse (hidden, error, "Sondrel"), nullptr);
        EXPECT_TRUE (error.contains ("line 1, column 15")) << error;
    }

    // Files of ours nest a few levels; such markup parses as usual, up to 256 levels with the root.
    juce::String error;
    auto shallow = SafeXml::parse (nested (50, "<a x=\"/>\">", "<!-- <b> --><c/><?pi <d> ?>"), error, "Sondrel");
    ASSERT_NE (shallow, nullptr) << error;
    EXPECT_EQ (shallow->getChildElement (0)->getStringAttribute ("x"), "/>");

    EXPECT_NE (SafeXml::parse (nested (255, "<a>", ""), error), nullptr) << error;
    EXPECT_EQ (SafeXml::parse (nested (256, "<a>", ""), error), nullptr);
    EXPECT_TRUE (error.contains ("too deeply")) << error;

    // An element with far more attributes than any of ours is refused before it costs time.
    juce::MemoryOutputStream many;
    many << "<Sondrel";
    for (int i = 0; i < 200000; ++i)
        many << " a" << i << "=\"\"";
    many << "/>";
    EXPECT_EQ (SafeXml::parse (many.toString(), error), nullptr);
    EXPECT_TRUE (error.contains ("too many attributes")) << error;
}

TEST (SafeXml, ProcessingInstructionBeforeTextNeitherHangsNorLosesTheText)
{
    juce::String error;
    auto xml = parseOrGiveUp ("<Sondrel><?x?>a</Sondrel>", error);
    ASSERT_NE (xml, nullptr) << error;
    EXPECT_EQ (xml->getAllSubText(), "a");

    EXPECT_EQ (parseOrGiveUp ("<?" "?><l><?" "?>a", error), nullptr);
    EXPECT_TRUE (error.isNotEmpty());
}

TEST (SafeXml, DocumentsCutAnywhereAreRefusedWithTheLine)
{
    // A reference cut short, in text and in a value, at the very end of the buffer.
    struct Case { const char* text; int line; };
    const Case references[] = {
        { "<Sondrel>&#x", 1 }, { "<Sondrel>&#", 1 }, { "<Sondrel a=\"&#x", 1 }, { "<Sondrel>&am", 1 },
        { "<Sondrel>\r\n\r\n<a>&#x3", 3 }, { "<Sondrel>\n<a b=\"&#x", 2 },
    };
    for (auto& c : references)
    {
        juce::String error;
        EXPECT_EQ (SafeXml::parse (c.text, error), nullptr) << c.text;
        EXPECT_TRUE (error.contains ("cut short at line " + juce::String (c.line) + ",")) << error;
    }
    {
        // Whitespace before the document counts in where the message points.
        juce::String error;
        EXPECT_EQ (SafeXml::parse ("\r\n\n  <Sondrel>&#x", error), nullptr);
        EXPECT_TRUE (error.contains ("line 3, column 12")) << error;
    }

    // A saved project of four gestures, cut at every byte before the end of its root.
    const auto saved = sample ("project.yarvxml").loadFileAsString();
    const auto end = saved.lastIndexOf ("</Sondrel>") + 10;
    juce::String error;
    auto whole = SafeXml::parse (saved, error, "Sondrel");
    ASSERT_NE (whole, nullptr) << error;
    ASSERT_EQ (whole->getChildByName ("Gestures")->getNumChildElements(), 4);

    for (int length = 0; length < end; ++length)
    {
        error.clear();
        ASSERT_EQ (SafeXml::parse (saved.substring (0, length), error, "Sondrel"), nullptr) << length;
        ASSERT_TRUE (error.isNotEmpty()) << length;
    }

    // Cut inside the closing tag of the root, on the last line.
    const auto lastLine = juce::StringArray::fromLines (saved.substring (0, end)).size();
    EXPECT_EQ (SafeXml::parse (saved.substring (0, end - 4), error, "Sondrel"), nullptr);
    EXPECT_TRUE (error.contains ("cut short at line " + juce::String (lastLine) + ",")) << error;
    EXPECT_NE (SafeXml::parse (saved.substring (0, end), error, "Sondrel"), nullptr) << error;
}

TEST (SafeXml, ReadsValidDocumentsAsTheFrameworkDoes)
{
    // The framework's own output: declaration, CRLF, attributes wrapped over lines,
    // references in values, text with spaces and line breaks, Greek and French.
    juce::XmlElement written ("Sondrel");
    written.setAttribute ("Title", juce::CharPointer_UTF8 ("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac, d\xc3\xa9j\xc3\xa0 vu"));
    written.setAttribute ("Marks", "a & b < c > d \"q\" 'a'");
    written.setAttribute ("Breaks", "line\nnext\r\nlast\ttab");
    for (int i = 0; i < 12; ++i)
        written.setAttribute ("Attribute" + juce::String (i), juce::String (i * 0.1));
    auto* child = written.createNewChildElement ("Gestures");
    child->addTextElement ("  some text\nover lines  ");
    child->createNewChildElement ("Gesture")->setAttribute ("DisplayName", juce::CharPointer_UTF8 ("o\xc3\xb9 \xce\xb1"));
    child->addTextElement ("after & <markup>");
    written.createNewChildElement ("Empty");

    for (auto& format : { juce::XmlElement::TextFormat(), juce::XmlElement::TextFormat().singleLine(),
                          juce::XmlElement::TextFormat().withoutHeader() })
        expectSameTreeAsJuce (written.toString (format), written.toString (format));

    juce::TemporaryFile file (".yarvxml");
    ASSERT_TRUE (written.writeTo (file.getFile()));
    juce::String error;
    auto loaded = SafeXml::load (file.getFile(), unbounded, error, "Sondrel");
    ASSERT_NE (loaded, nullptr) << error;
    EXPECT_EQ (loaded->toString(), parsedByJuce (file.getFile().loadFileAsString())->toString());

    // Markup a person may write by hand.
    const char* handWritten[] = {
        "<FILTERGRAPH0/>",
        "<?xml version=\"1.0\"?><AutomataSettings ChoosenLine=\"3\"><AutomataSettings/></AutomataSettings>",
        "\r\n  <?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- before --><?pi data?>\n<a/>\n<!-- after -->\n",
        "<a>x<!--c-->y</a>",
        "<a> <!-- c --> <b/> text <![CDATA[ raw\r\n<&> ]]> after <!-- c --> </a>",
        "<a>\r\n  <b>line\r\none\rtwo</b>\r\n</a>",
        "<a p='single &apos;q&apos;' q=\"x > y\" r=\"line\r\nbreak\ttab\n\" s=\"&#10;&#13;&#9;\"\r\n   t=\"\r\"/>",
        "<a>&amp;&lt;&gt;&quot;&apos;&#233;&#x3B1;&#10;&#13;</a>",
        "<a><![CDATA[]]><b></b>  <![CDATA[ ]]></a>",
        "<a>x <?pi?> <b/> y</a>",
        "<a>text<?pi?><b/>\t<?pi?>\n<c/></a>",
        "<a name=\"\xcf\x84\xce\xb9\xce\xbc\xce\xae\">d\xc3\xa9j\xc3\xa0 vu, o\xc3\xb9 \xc3\xa7\x61</a>",
    };
    for (auto* text : handWritten)
        expectSameTreeAsJuce (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text));

    // Every sample file, as the program reads it.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (SONDREL_XML_SAMPLES), false))
    {
        auto xml = SafeXml::load (entry.getFile(), unbounded, error);
        ASSERT_NE (xml, nullptr) << entry.getFile().getFileName() << ": " << error;
        auto expected = parsedByJuce (entry.getFile().loadFileAsString());
        ASSERT_NE (expected, nullptr);
        EXPECT_EQ (xml->toString(), expected->toString()) << entry.getFile().getFileName();
    }
}
