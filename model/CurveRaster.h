#pragma once

#include <juce_graphics/juce_graphics.h>

#include <utility>
#include <vector>

// Drawing straight into the pixels of a software RGB or ARGB image, for what
// is painted often and small (the gestures at rest): a fraction of the cost of
// a Graphics context, which builds an edge table for every path and glyph.
//
// Pixel (x, y) covers [x, x + 1) x [y, y + 1), as for Graphics. Everything is
// clipped to the image and to the clip given; other pixel formats draw nothing.
namespace CurveRaster
{
// A polyline 1 pixel wide, antialiased, offset by the given amount: the band
// a 1-pixel stroke of the path through the points covers.
void strokePolyline (juce::Image::BitmapData& dest, const std::vector<juce::Point<float>>& points,
                     juce::Point<float> offset, juce::Colour colour, juce::Rectangle<int> clip);

// Composites a premultiplied ARGB image with its top left at (x, y).
void drawImage (juce::Image::BitmapData& dest, const juce::Image& source, int x, int y, juce::Rectangle<int> clip);

// An ARGB image that knows, row by row, the columns from its first to its last
// pixel that is not transparent; drawing it visits only those.
struct Sprite
{
    Sprite() = default;
    explicit Sprite (const juce::Image& source);

    juce::Image image;
    std::vector<std::pair<int, int>> rows; // [first, end) of each row
    // The image's pixels, which stay put while it lives (a software image).
    const juce::uint8* pixels = nullptr;
    int lineStride = 0;
};

void drawSprite (juce::Image::BitmapData& dest, const Sprite& sprite, int x, int y, juce::Rectangle<int> clip);

void fillRect (juce::Image::BitmapData& dest, juce::Rectangle<int> area, juce::Colour colour, juce::Rectangle<int> clip);
} // namespace CurveRaster
