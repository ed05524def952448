#pragma once

#include "base/Folders.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The interface's languages, and whether a text reads whole in the place it is given.
namespace ReadableText
{
struct Language
{
    const char* name;
    const char* file; // empty for English
};

inline const Language languages[] = { { "English", "" }, { "French", "fr.txt" }, { "Greek", "gr.txt" } };

// The language's translation, from the folder beside the program, while it lives.
struct ScopedLanguage
{
    explicit ScopedLanguage (const Language& language)
    {
        if (*language.file != 0)
            juce::LocalisedStrings::setCurrentMappings (
                new juce::LocalisedStrings (getLanguagesFolder().getChildFile (language.file), true));
    }

    ~ScopedLanguage() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    JUCE_DECLARE_NON_COPYABLE (ScopedLanguage)
};

// The smallest font a text is read in.
constexpr float smallestFontHeight = 11.0f;

// Whether the text, wrapped at its spaces, fits the box in the font: no word and
// no line wider than the box, no more lines than its height holds, the font not
// below the smallest.
inline bool fits (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box)
{
    const float width = (float) box.getWidth() + 0.5f, space = font.getStringWidthFloat (" ");
    int lines = 1;
    float line = 0.0f;
    for (auto& word : juce::StringArray::fromTokens (text.trim(), " ", {}))
    {
        const float w = font.getStringWidthFloat (word);
        if (w > width)
            return false;
        if (line > 0.0f && line + space + w > width)
        {
            ++lines;
            line = w;
        }
        else
        {
            line += (line > 0.0f ? space : 0.0f) + w;
        }
    }
    return font.getHeight() >= smallestFontHeight && (float) lines * font.getHeight() <= (float) box.getHeight() + 0.5f;
}

// Whether a label shows its whole text as its look draws it: in the look's label
// font, inside the label's bounds less its border.
inline bool labelReads (juce::Label& label)
{
    auto& look = label.getLookAndFeel();
    return fits (label.getText(), look.getLabelFont (label), look.getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()));
}

// Every label under the component that is shown.
inline juce::Array<juce::Label*> shownLabels (juce::Component& parent)
{
    juce::Array<juce::Label*> labels;
    for (auto* child : parent.getChildren())
    {
        if (! child->isVisible())
            continue;
        if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->getText().isNotEmpty())
            labels.add (label);
        labels.addArray (shownLabels (*child));
    }
    return labels;
}
} // namespace ReadableText
