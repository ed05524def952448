/*
 * Draws straight into a locked juce::Image::BitmapData: antialiased polylines, ARGB images,
 * sprites and rectangle fills. Each public function first intersects its clip with the
 * destination's bounds, then hands the work to a template for PixelARGB or PixelRGB; a destination
 * of any other format or pixel stride is left untouched. A polyline is cut into segments, and each
 * segment is walked along its longer axis with coverage weights out of 256, in 16.16 fixed point
 * for its inner steps when the edge positions are small enough. A sprite records, for each row,
 * the span from its first to its last non-transparent pixel, so drawing it skips transparent
 * margins.
 */
#include "model/CurveRaster.h"

#include <cmath>
#include <cstring>

namespace
{
template <typename PixelType>
PixelType* pixelAt (juce::Image::BitmapData& data, int x, int y)
{
    return reinterpret_cast<PixelType*> (data.getPixelPointer (x, y));
}

// Far beyond any image, and safe from overflow when a few pixels are added.
constexpr float farAway = 1.0e9f;

// Clamping to ±farAway keeps the int cast from overflowing; the cast truncates toward zero, so
// negatives are corrected: -2.5 casts to -2, which is above -2.5, giving -3.
int floorToInt (float v)
{
    v = juce::jlimit (-farAway, farAway, v);
    const int i = (int) v;
    return (float) i > v ? i - 1 : i;
}

// Covers the pixels of one segment, walking its longer axis a pixel at a time;
// a and b are x and y for a flat segment, y and x for a steep one. At each step
// the band 1 pixel wide across the segment spans 1 to 1.41 pixels of the other
// axis; each pixel it spans gets the part of it that it covers (2 or 3 pixels).
template <typename PixelType, bool steep>
void coverSegment (juce::Image::BitmapData& dest, float a0, float b0, float a1, float b1, juce::PixelARGB colour,
                   juce::Rectangle<int> clip)
{
    // The walk runs from the low to the high major coordinate; both coordinates swap so the
    // segment stays the same.
    if (a1 < a0)
    {
        std::swap (a0, a1);
        std::swap (b0, b1);
    }

    // A band 1 pixel wide across the segment spans sqrt(1 + slope²) pixels of the minor axis:
    // slope 1 gives 1.41. With no major extent the slope is 0, and no step then has any length to
    // draw.
    const float slope = a1 > a0 ? (b1 - b0) / (a1 - a0) : 0.0f;
    const float thickness = std::sqrt (1.0f + slope * slope);
    const int majorStart = steep ? clip.getY() : clip.getX();
    const int majorEnd = steep ? clip.getBottom() : clip.getRight();
    const int minorStart = steep ? clip.getX() : clip.getY();
    const int minorEnd = steep ? clip.getRight() : clip.getBottom();

    // The major pixels the segment touches, limited to the clip: a0 = 2.3 and a1 = 5.7 give 2 to
    // 5.
    const int first = juce::jmax (majorStart, floorToInt (a0));
    const int last = juce::jmin (majorEnd - 1, floorToInt (a1));
    auto* const base = dest.data;
    const int majorStride = steep ? dest.lineStride : dest.pixelStride;
    const int minorStride = steep ? dest.pixelStride : dest.lineStride;

    // Drops pixels outside the minor clip range and zero weights; weights are out of 256 and
    // capped there.
    auto blendAt = [&] (juce::uint8* line, int n, juce::uint32 alpha)
    {
        if (n >= minorStart && n < minorEnd && alpha > 0)
            reinterpret_cast<PixelType*> (line + n * minorStride)->blend (colour, juce::jmin (alpha, 256u));
    };

    // Where the band's near edge lies across the step centred at 'along'.
    auto edgeAt = [&] (float along) { return b0 + slope * (along - a0) - 0.5f * thickness; };

    // One step of the general form: a partial step at an end, or any step
    // where fixed point would not hold the position.
    auto coverStep = [&] (int m)
    {
        // A step is limited to the segment's ends, so an end pixel is weighted by the part it
        // covers: a0 = 2.3 leaves step 2 with 0.7, a weight of 179.2.
        const float from = juce::jmax ((float) m, a0);
        const float to = juce::jmin ((float) (m + 1), a1);
        const float along = to - from;
        if (! (along > 0.0f))
            return;

        // With the near edge at 4.3 and thickness 1.41: n = 4, firstPart 0.7, rest 0.71, so pixel
        // 5 gets 0.71 and pixel 6 nothing.
        const float edge = edgeAt (0.5f * (from + to));
        const int n = floorToInt (edge);
        const float firstPart = 1.0f - (edge - (float) n);
        const float rest = thickness - firstPart;
        const float weight = 256.0f * along;
        auto* line = base + m * majorStride;
        blendAt (line, n, (juce::uint32) (firstPart * weight + 0.5f));
        blendAt (line, n + 1, (juce::uint32) (juce::jmin (1.0f, rest) * weight + 0.5f));
        blendAt (line, n + 2, (juce::uint32) (juce::jmax (0.0f, rest - 1.0f) * weight + 0.5f));
    };

    // The whole steps between the ends, in 16.16 fixed point.
    const int wholeFirst = juce::jmax (first, -floorToInt (-a0));
    // Whole steps lie fully inside [a0, a1]: from the ceiling of a0 to the floor of a1 minus one,
    // so 2.3 to 5.7 gives 3 and 4.
    const int wholeLast = juce::jmin (last, floorToInt (a1) - 1);
    // Keeps edge × 65536 inside int32: 30000 × 65536 is about 1.97e9, below 2.147e9.
    constexpr float largest = 30000.0f;
    const float startEdge = edgeAt ((float) wholeFirst + 0.5f);
    const float endEdge = edgeAt ((float) wholeLast + 0.5f);
    // With no whole steps, or an edge too far out for fixed point, every step takes the general
    // form.
    if (wholeFirst > wholeLast || ! (std::abs (startEdge) < largest && std::abs (endEdge) < largest))
    {
        for (int m = first; m <= last; ++m)
            coverStep (m);
        return;
    }

    // The leading partial step, if a0 is not on a pixel boundary.
    for (int m = first; m < wholeFirst; ++m)
        coverStep (m);

    // The edge and the slope are scaled by 65536 and rounded; the edge then advances by step per
    // major pixel.
    constexpr juce::int32 one = 65536;
    const auto wholeThickness = (juce::int32) std::lround (thickness * (float) one);
    auto edge = (juce::int32) std::lround (startEdge * (float) one);
    const auto step = (juce::int32) std::lround (slope * (float) one);
    // The parts of the band in its first, second and third pixel, out of 256.
    auto parts = [wholeThickness] (juce::int32 edgeNow, juce::uint32& p0, juce::uint32& p1, juce::uint32& p2)
    {
        // The mask takes the fraction of the edge, and >> 8 turns 16.16 parts into parts out of
        // 256: an edge at 4.3 has fraction 19661, so firstPart is 45875 and p0 is 179. An edge on
        // a boundary gives p0 = 256.
        const juce::int32 firstPart = one - (edgeNow & (one - 1));
        const juce::int32 rest = wholeThickness - firstPart;
        p0 = (juce::uint32) firstPart >> 8;
        p1 = (juce::uint32) juce::jmin (one, rest) >> 8;
        p2 = (juce::uint32) juce::jmax (0, rest - one) >> 8;
    };

    // The band reaches from the floored edge to two pixels past it; one pixel more on each side
    // absorbs the rounding of the fixed-point walk. When that range fits the clip, the loop below
    // skips the per-pixel checks.
    const int lowest = floorToInt (juce::jmin (startEdge, endEdge)) - 1;
    const int highest = floorToInt (juce::jmax (startEdge, endEdge)) + 3;
    if (lowest >= minorStart && highest < minorEnd)
    {
        // Every pixel of every step lies inside the clip.
        for (int m = wholeFirst; m <= wholeLast; ++m, edge += step)
        {
            juce::uint32 p0, p1, p2;
            parts (edge, p0, p1, p2);
            auto* pixel = base + m * majorStride + (edge >> 16) * minorStride;
            reinterpret_cast<PixelType*> (pixel)->blend (colour, p0);
            reinterpret_cast<PixelType*> (pixel + minorStride)->blend (colour, p1);
            // A third pixel is touched only when the band runs past the second.
            if (p2 > 0)
                reinterpret_cast<PixelType*> (pixel + 2 * minorStride)->blend (colour, p2);
        }
    }
    else
    {
        for (int m = wholeFirst; m <= wholeLast; ++m, edge += step)
        {
            juce::uint32 p0, p1, p2;
            parts (edge, p0, p1, p2);
            const int n = edge >> 16;
            auto* line = base + m * majorStride;
            blendAt (line, n, p0);
            blendAt (line, n + 1, p1);
            blendAt (line, n + 2, p2);
        }
    }

    // The trailing partial step, if a1 is not on a pixel boundary.
    for (int m = wholeLast + 1; m <= last; ++m)
        coverStep (m);
}

template <typename PixelType>
void strokeWith (juce::Image::BitmapData& dest, const std::vector<juce::Point<float>>& points, juce::Point<float> offset,
                 juce::PixelARGB colour, juce::Rectangle<int> clip)
{
    // The clip widened by 2 pixels, so that segments just outside it still draw the edge pixels
    // their band reaches.
    const auto left = (float) clip.getX() - 2.0f, right = (float) clip.getRight() + 2.0f;
    const auto top = (float) clip.getY() - 2.0f, bottom = (float) clip.getBottom() + 2.0f;
    for (size_t i = 1; i < points.size(); ++i)
    {
        const auto p0 = points[i - 1] + offset;
        const auto p1 = points[i] + offset;
        // A segment with a non-finite end is dropped alone; the polyline goes on with the next
        // segment.
        if (! (std::isfinite (p0.x) && std::isfinite (p0.y) && std::isfinite (p1.x) && std::isfinite (p1.y)))
            continue;

        // A segment that stays 2 pixels or more off the clip draws nothing in it.
        if (juce::jmax (p0.x, p1.x) < left || juce::jmin (p0.x, p1.x) > right || juce::jmax (p0.y, p1.y) < top
            || juce::jmin (p0.y, p1.y) > bottom)
            continue;

        // Flat segments walk x and steep ones walk y, with their coordinates swapped, so the slope
        // inside coverSegment never exceeds 1 in size.
        if (std::abs (p1.x - p0.x) >= std::abs (p1.y - p0.y))
            coverSegment<PixelType, false> (dest, p0.x, p0.y, p1.x, p1.y, colour, clip);
        else
            coverSegment<PixelType, true> (dest, p0.y, p0.x, p1.y, p1.x, colour, clip);
    }
}

// The area lies inside both the destination and the placed image, so each source pixel read is at
// area minus (x, y). Transparent source pixels are skipped; the others blend with their own alpha.
template <typename PixelType>
void drawImageWith (juce::Image::BitmapData& dest, const juce::Image::BitmapData& src, int x, int y,
                    juce::Rectangle<int> area)
{
    for (int row = area.getY(); row < area.getBottom(); ++row)
    {
        auto* out = pixelAt<PixelType> (dest, area.getX(), row);
        auto* in = reinterpret_cast<const juce::PixelARGB*> (src.getPixelPointer (area.getX() - x, row - y));
        for (int k = 0; k < area.getWidth(); ++k)
            if (in[k].getAlpha() != 0)
                out[k].blend (in[k]);
    }
}

template <typename PixelType>
void drawSpriteWith (juce::Image::BitmapData& dest, const CurveRaster::Sprite& sprite, int x, int y,
                     juce::Rectangle<int> area)
{
    for (int row = area.getY(); row < area.getBottom(); ++row)
    {
        // The sprite's row at row - y, whose non-transparent span is shifted by x and cut to the
        // area.
        const auto& span = sprite.rows[(size_t) (row - y)];
        const int from = juce::jmax (area.getX(), x + span.first);
        const int to = juce::jmin (area.getRight(), x + span.second);
        if (from >= to)
            continue;

        auto* out = pixelAt<PixelType> (dest, from, row);
        auto* in = reinterpret_cast<const juce::PixelARGB*> (sprite.pixels + (row - y) * sprite.lineStride) + (from - x);
        for (int k = 0; k < to - from; ++k)
            if (in[k].getAlpha() != 0)
                out[k].blend (in[k]);
    }
}

template <typename PixelType>
void fillWith (juce::Image::BitmapData& dest, juce::Rectangle<int> area, juce::PixelARGB colour)
{
    // An opaque colour replaces pixels, so the first row can be copied; a contiguous row of width
    // × sizeof (PixelType) bytes holds because isArgb and isRgb require the stride to equal the
    // pixel size.
    if (colour.getAlpha() == 255)
    {
        // One row set pixel by pixel, the others copied from it.
        auto* firstRow = pixelAt<PixelType> (dest, area.getX(), area.getY());
        for (int k = 0; k < area.getWidth(); ++k)
            firstRow[k].set (colour);
        for (int row = area.getY() + 1; row < area.getBottom(); ++row)
            std::memcpy (pixelAt<PixelType> (dest, area.getX(), row), firstRow, (size_t) area.getWidth() * sizeof (PixelType));
        return;
    }

    for (int row = area.getY(); row < area.getBottom(); ++row)
    {
        auto* out = pixelAt<PixelType> (dest, area.getX(), row);
        for (int k = 0; k < area.getWidth(); ++k)
            out[k].blend (colour);
    }
}

// Intersects the clip with the destination's own bounds.
juce::Rectangle<int> limitTo (const juce::Image::BitmapData& dest, juce::Rectangle<int> clip)
{
    return clip.getIntersection ({ dest.width, dest.height });
}

bool isRgb (const juce::Image::BitmapData& dest)
{
    // Besides the format, the stride must equal the pixel size, since the templates index pixels
    // as a plain array and copy whole rows.
    return dest.pixelFormat == juce::Image::RGB && dest.pixelStride == (int) sizeof (juce::PixelRGB);
}

bool isArgb (const juce::Image::BitmapData& dest)
{
    return dest.pixelFormat == juce::Image::ARGB && dest.pixelStride == (int) sizeof (juce::PixelARGB);
}
} // namespace

void CurveRaster::strokePolyline (juce::Image::BitmapData& dest, const std::vector<juce::Point<float>>& points,
                                  juce::Point<float> offset, juce::Colour colour, juce::Rectangle<int> clip)
{
    clip = limitTo (dest, clip);
    // Fewer than two points make no segment.
    if (clip.isEmpty() || points.size() < 2)
        return;

    if (isArgb (dest))
        strokeWith<juce::PixelARGB> (dest, points, offset, colour.getPixelARGB(), clip);
    else if (isRgb (dest))
        strokeWith<juce::PixelRGB> (dest, points, offset, colour.getPixelARGB(), clip);
}

void CurveRaster::drawImage (juce::Image::BitmapData& dest, const juce::Image& source, int x, int y,
                             juce::Rectangle<int> clip)
{
    // Only ARGB sources are drawn; anything else draws nothing.
    if (! source.isValid() || source.getFormat() != juce::Image::ARGB)
        return;

    const auto area = limitTo (dest, clip).getIntersection ({ x, y, source.getWidth(), source.getHeight() });
    if (area.isEmpty())
        return;

    const juce::Image::BitmapData src (source, juce::Image::BitmapData::readOnly);
    if (isArgb (dest))
        drawImageWith<juce::PixelARGB> (dest, src, x, y, area);
    else if (isRgb (dest))
        drawImageWith<juce::PixelRGB> (dest, src, x, y, area);
}

void CurveRaster::fillRect (juce::Image::BitmapData& dest, juce::Rectangle<int> area, juce::Colour colour,
                            juce::Rectangle<int> clip)
{
    area = limitTo (dest, clip).getIntersection (area);
    if (area.isEmpty())
        return;

    if (isArgb (dest))
        fillWith<juce::PixelARGB> (dest, area, colour.getPixelARGB());
    else if (isRgb (dest))
        fillWith<juce::PixelRGB> (dest, area, colour.getPixelARGB());
}

// An invalid or non-ARGB source leaves pixels null, which drawSprite refuses.
CurveRaster::Sprite::Sprite (const juce::Image& source)
{
    if (! source.isValid() || source.getFormat() != juce::Image::ARGB)
        return;

    // A copy of its own in software memory, whose pixels stay where they are.
    image = juce::SoftwareImageType().convert (source).createCopy();
    const juce::Image::BitmapData src (image, juce::Image::BitmapData::readOnly);
    // The pointer and stride are kept after the lock ends, so drawing reads the copy without
    // locking it.
    pixels = src.data;
    lineStride = src.lineStride;
    for (int row = 0; row < source.getHeight(); ++row)
    {
        auto* in = reinterpret_cast<const juce::PixelARGB*> (src.getLinePointer (row));
        int first = 0, end = source.getWidth();
        // A fully transparent row ends with first and end both at the width: an empty span that
        // drawing skips.
        while (first < end && in[first].getAlpha() == 0)
            ++first;
        while (end > first && in[end - 1].getAlpha() == 0)
            --end;
        rows.emplace_back (first, end);
    }
}

void CurveRaster::drawSprite (juce::Image::BitmapData& dest, const Sprite& sprite, int x, int y, juce::Rectangle<int> clip)
{
    const auto& source = sprite.image;
    // A sprite made from a source it refused, or whose rows do not match its image, draws nothing.
    if (sprite.pixels == nullptr || (int) sprite.rows.size() != source.getHeight())
        return;

    const auto area = limitTo (dest, clip).getIntersection ({ x, y, source.getWidth(), source.getHeight() });
    if (area.isEmpty())
        return;

    if (isArgb (dest))
        drawSpriteWith<juce::PixelARGB> (dest, sprite, x, y, area);
    else if (isRgb (dest))
        drawSpriteWith<juce::PixelRGB> (dest, sprite, x, y, area);
}
