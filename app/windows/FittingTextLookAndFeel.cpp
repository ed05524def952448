/*
 * Draws label and property-name text word-wrapped, in the largest font that fits the box. The font
 * height steps down by half a unit from the given one until every line fits the box's width and
 * all the lines fit its height. When nothing fits down to the smallest height, drawFitted falls
 * back to the framework's drawFittedText, which shortens the text. The label overrides choose
 * their text area and font this way, and the property overrides do the same for the space left of
 * a property's control.
 */
#include "app/windows/FittingTextLookAndFeel.h"

#include <cmath>

juce::TextLayout FittingTextLookAndFeel::layOut (const juce::String& text, const juce::Font& font, float width,
                                                juce::Justification justification, juce::Colour colour)
{
    juce::AttributedString attributed;
    attributed.setJustification (justification);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (attributed, width);
    return layout;
}

bool FittingTextLookAndFeel::fits (const juce::String& text, const juce::Font& font, juce::Rectangle<float> area)
{
    // An empty box holds only empty text.
    if (area.isEmpty())
        return text.isEmpty();

    const auto layout = layOut (text, font, area.getWidth());
    // A word longer than the width stays whole on a line of its own, wider than the box.
    for (int i = 0; i < layout.getNumLines(); ++i)
        if (layout.getLine (i).getLineBoundsX().getLength() > area.getWidth())
            return false;
    // Each line fits across, so the lines stacked together must also fit down.
    return layout.getHeight() <= area.getHeight();
}

juce::Font FittingTextLookAndFeel::fittingFont (const juce::String& text, const juce::Font& font,
                                                juce::Rectangle<float> area)
{
    auto candidate = font;
    // Tries the given height first, then 0.5 less each time while the height is still above the
    // smallest.
    for (float height = font.getHeight(); height > smallestFontHeight; height -= 0.5f)
    {
        candidate.setHeight (height);
        if (fits (text, candidate, area))
            return candidate;
    }
    // When nothing fitted, this returns the smallest height, or the given height if that is
    // already smaller; drawFitted then shortens the text.
    candidate.setHeight (juce::jmin (font.getHeight(), smallestFontHeight));
    return candidate;
}

int FittingTextLookAndFeel::heightFor (const juce::String& text, const juce::Font& font, int width)
{
    // A width below 1 is measured as 1, and the height is rounded up to whole pixels.
    return (int) std::ceil (layOut (text, font, (float) juce::jmax (width, 1)).getHeight());
}

void FittingTextLookAndFeel::drawFitted (juce::Graphics& g, const juce::String& text, const juce::Font& font,
                                         juce::Rectangle<int> area, juce::Justification justification, juce::Colour colour)
{
    if (fits (text, font, area.toFloat()))
    {
        layOut (text, font, (float) area.getWidth(), justification, colour).draw (g, area.toFloat());
    }
    else
    {
        // No room even in the smallest font: shortened, as the framework would.
        g.setColour (colour);
        g.setFont (font);
        // Allows as many lines as whole font heights fit in the box, with at least one: a 40-pixel
        // box at height 15 allows 2.
        g.drawFittedText (text, area, justification, juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())));
    }
}

//==============================================================================
juce::Rectangle<int> FittingTextLookAndFeel::getLabelTextArea (juce::Label& label)
{
    const auto border = getLabelBorderSize (label);
    auto* owner = label.getAttachedComponent();
    // It makes itself as wide as its text in this font, up to all the room left of
    // the component, and as high as the component, unless given other bounds since.
    if (owner != nullptr && label.isAttachedOnLeft())
        return border.subtractedFrom (juce::Rectangle<int> (owner->getX(), label.getHeight() > 0 ? label.getHeight()
                                                                                               : owner->getHeight()));
    return border.subtractedFrom (label.getLocalBounds());
}

juce::Font FittingTextLookAndFeel::getLabelFont (juce::Label& label)
{
    return fittingFont (label.getText(), label.getFont(), getLabelTextArea (label).toFloat());
}

bool FittingTextLookAndFeel::showsWhole (juce::Label& label)
{
    // Checks whether the font chosen for the label's text area also fits the label's own bounds,
    // which differ for a label attached on the left.
    return fits (label.getText(), getLabelFont (label), getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()).toFloat());
}

void FittingTextLookAndFeel::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.fillAll (label.findColour (juce::Label::backgroundColourId));
    // A disabled label's text and outline are drawn at half alpha.
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // While the label is being edited, its text is not drawn here; only the outline is.
    if (! label.isBeingEdited())
    {
        drawFitted (g, label.getText(), getLabelFont (label),
                    getLabelBorderSize (label).subtractedFrom (label.getLocalBounds()), label.getJustificationType(),
                    label.findColour (juce::Label::textColourId).withMultipliedAlpha (alpha));
        g.setColour (label.findColour (juce::Label::outlineColourId).withMultipliedAlpha (alpha));
    }
    else if (label.isEnabled())
    {
        g.setColour (label.findColour (juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds());
}

//==============================================================================
juce::Rectangle<int> FittingTextLookAndFeel::getPropertyNameArea (juce::PropertyComponent& component)
{
    const int indent = juce::jmin (10, component.getWidth() / 10); // as the framework's look indents it
    const auto control = getPropertyComponentContentPosition (component);
    // The name fills the space from the indent to 5 pixels short of the control, never a negative
    // width: a control at x 120 with indent 10 leaves 105 pixels.
    return { indent, control.getY(), juce::jmax (control.getX() - 5 - indent, 0), control.getHeight() };
}

void FittingTextLookAndFeel::drawPropertyComponentLabel (juce::Graphics& g, int, int, juce::PropertyComponent& component)
{
    const auto area = getPropertyNameArea (component);
    // The name starts from a font of propertyNameFontHeight and shrinks until it fits; a disabled
    // component's name is drawn at 0.6 alpha.
    drawFitted (g, component.getName(), fittingFont (component.getName(), juce::Font (propertyNameFontHeight), area.toFloat()),
                area, juce::Justification::centredLeft,
                component.findColour (juce::PropertyComponent::labelTextColourId)
                    .withMultipliedAlpha (component.isEnabled() ? 1.0f : 0.6f));
}
