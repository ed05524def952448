#include "common/TestContext.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

// The translation files against the program's texts: every literal the code
// passes to TRANS, translate or NEEDS_TRANS (which marks texts translated later,
// from a table) must have its line in both files, and so must the framework's own
// texts in the components the program shows (device selector, file dialogs,
// message boxes, plug-in list with the folder list of its scan).

namespace
{
const juce::File sourceFolder (SONDREL_SOURCE_DIR);
const juce::File frameworkFolder (SONDREL_JUCE_MODULES_DIR);

const char* const frameworkSources[] = {
    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileBrowserComponent.cpp",
    "juce_gui_basics/filebrowser/juce_FileChooserDialogBox.cpp",
    "juce_gui_basics/filebrowser/juce_FileSearchPathListComponent.cpp",
    "juce_gui_basics/windows/juce_AlertWindow.cpp",
    "juce_audio_processors/scanning/juce_PluginListComponent.cpp",
};

struct Text
{
    juce::String text;
    juce::String where; // file:line of its first use
};

bool isIdentifierChar (char c)
{
    return juce::CharacterFunctions::isLetterOrDigit (c) || c == '_';
}

// Reads the C++ string literal that starts at s[i] (the opening quote), appends
// its bytes to out and returns the index after the closing quote.
size_t readLiteral (const std::string& s, size_t i, std::string& out)
{
    for (++i; i < s.size() && s[i] != '"'; ++i)
    {
        if (s[i] != '\\' || i + 1 >= s.size())
        {
            out += s[i];
            continue;
        }
        const char e = s[++i];
        switch (e)
        {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'x':
            {
                int value = 0;
                while (i + 1 < s.size() && juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[i + 1]) >= 0)
                    value = value * 16 + juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) s[++i]);
                out += (char) value;
                break;
            }
            default:
                if (e >= '0' && e <= '7')
                {
                    int value = e - '0';
                    for (int n = 0; n < 2 && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7'; ++n)
                        value = value * 8 + (s[++i] - '0');
                    out += (char) value;
                }
                else
                {
                    out += e; // \" \' \\ \?
                }
        }
    }
    return i + 1;
}

// Skips white space and comments from s[i]; returns the next index.
size_t skipSpace (const std::string& s, size_t i)
{
    while (i < s.size())
    {
        if (std::isspace ((unsigned char) s[i]))
            ++i;
        else if (s.compare (i, 2, "//") == 0)
            i = s.find ('\n', i) == std::string::npos ? s.size() : s.find ('\n', i);
        else if (s.compare (i, 2, "/*") == 0)
            i = s.find ("*/", i + 2) == std::string::npos ? s.size() : s.find ("*/", i + 2) + 2;
        else
            break;
    }
    return i;
}

// The literals given to the translation calls in one source text, adjacent
// literals joined; calls with anything else (a variable) are not texts of their own.
std::vector<std::pair<juce::String, int>> findTranslatedLiterals (const std::string& s)
{
    std::vector<std::pair<juce::String, int>> found;
    auto lineAt = [&s] (size_t i) { return 1 + (int) std::count (s.begin(), s.begin() + (std::ptrdiff_t) i, '\n'); };

    size_t i = 0;
    while (i < s.size())
    {
        const char c = s[i];
        if (c == '/' && (s.compare (i, 2, "//") == 0 || s.compare (i, 2, "/*") == 0))
        {
            i = skipSpace (s, i);
        }
        else if (c == '"')
        {
            std::string ignored;
            i = readLiteral (s, i, ignored);
        }
        else if (c == '\'')
        {
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\')
                    ++i;
            ++i;
        }
        else if (isIdentifierChar (c))
        {
            const size_t start = i;
            while (i < s.size() && isIdentifierChar (s[i]))
                ++i;
            const auto word = s.substr (start, i - start);
            if (word != "TRANS" && word != "translate" && word != "NEEDS_TRANS")
                continue;

            size_t j = skipSpace (s, i);
            if (j >= s.size() || s[j] != '(')
                continue;
            j = skipSpace (s, j + 1);
            if (j >= s.size() || s[j] != '"')
                continue;

            std::string text;
            while (j < s.size() && s[j] == '"')
                j = skipSpace (s, readLiteral (s, j, text));
            found.emplace_back (juce::String::fromUTF8 (text.data(), (int) text.size()), lineAt (start));
            i = j;
        }
        else
        {
            ++i;
        }
    }
    return found;
}

// Every translated text of the program, in the order first met.
std::vector<Text> programTexts (bool withFramework)
{
    juce::Array<juce::File> files;
    for (auto folder : { "app", "audio", "automata", "mixer", "model" })
    {
        auto inFolder = sourceFolder.getChildFile (folder).findChildFiles (juce::File::findFiles, true, "*.cpp;*.h");
        inFolder.sort();
        files.addArray (inFolder);
    }
    if (withFramework)
        for (auto* path : frameworkSources)
            files.add (frameworkFolder.getChildFile (path));

    std::vector<Text> texts;
    std::map<juce::String, size_t> seen;
    for (auto& file : files)
    {
        const auto source = file.loadFileAsString().toStdString();
        for (auto& [text, line] : findTranslatedLiterals (source))
            if (seen.emplace (text, texts.size()).second)
                texts.push_back ({ text, file.getFileName() + ":" + juce::String (line) });
    }
    return texts;
}

juce::File translationFile (const char* name)
{
    return sourceFolder.getChildFile ("data").getChildFile ("Languages").getChildFile (name);
}

// The key of an entry line as the framework reads it: the text between the first
// two quotes that are not escaped.
juce::String keyOfLine (const juce::String& line)
{
    int end = 1;
    while (end < line.length() && ! (line[end] == '"' && line[end - 1] != '\\'))
        ++end;
    return line.substring (1, end).replace ("\\\"", "\"").replace ("\\'", "'").replace ("\\n", "\n").replace ("\\t", "\t");
}
} // namespace

TEST (TranslationFiles, SourceScanFindsTheLiteralsOfTranslationCalls)
{
    struct Case { const char* source; std::vector<const char*> texts; };
    const Case cases[] = {
        { "a = TRANS (\"Play\");", { "Play" } },
        { "juce::translate(\"Stop\") + TRANS (\"Pause\")", { "Stop", "Pause" } },
        { "TRANS (\"one \"\n    \"two\")", { "one two" } },                          // adjacent literals join
        { "TRANS (\"say \\\"DCNM\\\"?\")", { "say \"DCNM\"?" } },                     // escapes
        { "{ NEEDS_TRANS (\"Sounds\"), NEEDS_TRANS (\"Synthesis\") }", { "Sounds", "Synthesis" } },
        { "TRANS (name); retranslateTabs (\"x\"); mappings->translate (text);", {} }, // no literal, other names
        { "// TRANS (\"in a comment\")\n/* translate (\"here too\") */", {} },
        { "s = \"TRANS (\\\"in a string\\\")\"; c = '\"'; TRANS (\"after\")", { "after" } },
        { "TRANS (\"Fran\\xc3\\xa7\" \"ais\")", { "Fran\xc3\xa7" "ais" } },             // bytes of UTF-8
    };
    for (auto& c : cases)
    {
        juce::StringArray found, expected;
        for (auto& [text, line] : findTranslatedLiterals (c.source))
            found.add (text);
        for (auto* text : c.texts)
            expected.add (juce::String::fromUTF8 (text));
        EXPECT_EQ (found, expected) << c.source;
    }
}

TEST (TranslationFiles, EveryTranslatedTextHasItsFrenchAndGreekLine)
{
    // The menus, the commands and the dialogs alone are well over a hundred.
    ASSERT_GT (programTexts (false).size(), 150u) << "the source scan finds too few texts under "
                                                  << sourceFolder.getFullPathName();
    for (auto* path : frameworkSources)
        ASSERT_TRUE (frameworkFolder.getChildFile (path).existsAsFile()) << path;
    const auto texts = programTexts (true);

    for (auto* name : { "fr.txt", "gr.txt" })
    {
        const auto file = translationFile (name);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const juce::LocalisedStrings strings (file, true);

        juce::StringArray missing;
        for (auto& t : texts)
        {
            const juce::String absent ("\x01");
            const auto translated = strings.translate (t.text, absent);
            if (translated == absent)
                missing.add ("// " + t.where + "\n\"" + t.text.replace ("\"", "\\\"").replace ("\n", "\\n") + "\" = \"\"");
            // Texts the code completes by replacing a word keep that word.
            for (auto* placeholder : { "DCNM", "FLNM", "XYZ" })
                if (translated != absent && t.text.contains (placeholder))
                    EXPECT_TRUE (translated.contains (placeholder)) << name << ": " << t.text;
        }
        EXPECT_TRUE (missing.isEmpty()) << name << " lacks " << missing.size() << " line(s):\n"
                                        << missing.joinIntoString ("\n");
    }
}

TEST (TranslationFiles, EachFileParsesWithOneLinePerText)
{
    struct Case { const char* file; const char* language; };
    for (auto c : { Case { "fr.txt", "French" }, Case { "gr.txt", "Greek" } })
    {
        const auto file = translationFile (c.file);
        juce::MemoryBlock bytes;
        ASSERT_TRUE (file.loadFileAsData (bytes)) << c.file;
        EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (static_cast<const char*> (bytes.getData()), (int) bytes.getSize()))
            << c.file << " is not UTF-8";

        const juce::LocalisedStrings strings (file, true);
        EXPECT_EQ (strings.getLanguageName(), c.language);
        EXPECT_FALSE (strings.getCountryCodes().isEmpty()) << c.file;

        // Every line is blank, a comment, a header or one "text" = "translation"
        // entry (the framework skips anything else without a word); no text twice,
        // whatever its letter case, since keys are matched without regard to it.
        juce::StringArray lines, keys;
        lines.addLines (file.loadFileAsString());
        for (int n = 0; n < lines.size(); ++n)
        {
            const auto line = lines[n].trim();
            if (line.isEmpty() || line.startsWith ("//") || line.startsWith ("language:") || line.startsWith ("countries:"))
                continue;
            const bool entry = line.startsWithChar ('"') && line.endsWithChar ('"')
                               && line.fromFirstOccurrenceOf ("\" = \"", false, false).isNotEmpty();
            EXPECT_TRUE (entry) << c.file << ":" << (n + 1) << ": " << line;
            if (! entry)
                continue;
            const auto key = keyOfLine (line);
            EXPECT_FALSE (keys.contains (key, true)) << c.file << ":" << (n + 1) << ": \"" << key << "\" again";
            keys.add (key);
            EXPECT_NE (strings.translate (key, {}), juce::String()) << c.file << ":" << (n + 1) << ": no translation";
        }
        EXPECT_EQ (strings.getMappings().size(), keys.size()) << c.file;
    }
}
