#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A look whose texts fit the place they are given instead of being cut short:
// labels (the framework's own among them, and the texts of combo boxes) and the
// names of property rows wrap at word boundaries and, where that is not enough,
// take a smaller font, down to smallestFontHeight. A text that cannot fit even
// then is shortened in that smallest font; its owner has to give it more room.
class FittingTextLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr float smallestFontHeight = 11.0f;
    static constexpr float propertyNameFontHeight = 15.0f;

    // The text in the font, wrapped at word boundaries to the width.
    static juce::TextLayout layOut (const juce::String& text, const juce::Font& font, float width,
                                    juce::Justification justification = juce::Justification::centredLeft,
                                    juce::Colour colour = juce::Colours::black);
    // Whether that layout lies inside the box: no line wider, no more lines than its height holds.
    static bool fits (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area);
    // The font itself when the text fits the box in it, else the largest smaller
    // one that does, else the smallest.
    static juce::Font fittingFont (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area);
    // The height the text needs in the font, wrapped to the width.
    static int heightFor (const juce::String& text, const juce::Font& font, int width);

    // Where the label shows its text: its own bounds less its border, or, for a
    // label attached to the left of a component, the room that component leaves it.
    juce::Rectangle<int> getLabelTextArea (juce::Label& label);
    juce::Font getLabelFont (juce::Label& label) override;
    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    // Whether the label's whole text fits its bounds, in a font not below the smallest.
    bool showsWhole (juce::Label& label);

    // Where a property row writes its name: left of its control.
    juce::Rectangle<int> getPropertyNameArea (juce::PropertyComponent& component);
    void drawPropertyComponentLabel (juce::Graphics& g, int width, int height,
                                     juce::PropertyComponent& component) override;

private:
    static void drawFitted (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                            juce::Rectangle<int> area, juce::Justification justification, juce::Colour colour);
};
