#include <gtest/gtest.h>
#include "model/SafeXml.h"

#include <sys/stat.h>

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
    EXPECT_NE (SafeXml::load (temp.getFile(), error, "FILTERGRAPH0"), nullptr);
    EXPECT_EQ (SafeXml::load (temp.getFile().getSiblingFile ("absent.xml"), error), nullptr);
    EXPECT_TRUE (error.contains ("does not exist"));

    // Only regular files are read: a pipe would wait for a writer for ever, a device never ends.
    juce::TemporaryFile pipe;
    ASSERT_EQ (::mkfifo (pipe.getFile().getFullPathName().toRawUTF8(), 0600), 0);
    for (auto& special : { pipe.getFile(), juce::File ("/dev/zero") })
    {
        error.clear();
        EXPECT_EQ (SafeXml::load (special, error), nullptr) << special.getFullPathName();
        EXPECT_TRUE (error.isNotEmpty()) << special.getFullPathName();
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

    // Deep enough to overflow the stack of the recursive parser; markup inside
    // quotes, comments and CDATA must not hide a level.
    for (auto* start : { "<a>", "<a x=\"/>\">", "<a y='/>' >" })
    {
        juce::String error;
        EXPECT_EQ (SafeXml::parse (nested (200000, start, "<!-- </a> --><![CDATA[</a>]]>"), error, "Sondrel"), nullptr) << start;
        EXPECT_TRUE (error.isNotEmpty()) << start;
    }

    // Files of ours nest a few levels; such markup parses as usual.
    juce::String error;
    auto shallow = SafeXml::parse (nested (50, "<a x=\"/>\">", "<!-- <b> --><c/><?pi <d> ?>"), error, "Sondrel");
    ASSERT_NE (shallow, nullptr) << error;
    EXPECT_EQ (shallow->getChildElement (0)->getStringAttribute ("x"), "/>");
}
