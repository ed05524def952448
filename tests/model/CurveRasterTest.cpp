/*
 * Checks that CurveRaster's direct pixel writes onto a BitmapData match what juce::Graphics draws
 * for the same shapes. The helpers build two images of the same size: a reference drawn with
 * Graphics, and one drawn through CurveRaster::strokePolyline. The tests then compare them, either
 * by summed coverage ("ink") or by per-pixel channel differences. Each case runs on both ARGB and
 * RGB images. One test feeds extreme and non-finite points to show that the clip, and the image
 * bounds, limit every write.
 */
#include "model/CurveRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Points = std::vector<juce::Point<float>>;

// Sums the float alpha of every pixel in the area. A fully covered pixel adds 1, so a 1-pixel
// stroke's ink comes to about its length in pixels.
float inkOf (const juce::Image& image, juce::Rectangle<int> area)
{
    float ink = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ink += image.getPixelAt (x, y).getFloatAlpha();
    return ink;
}

// What a Graphics context draws for a 1-pixel stroke of the same polyline.
juce::Image strokedByGraphics (const Points& points, int w, int h)
{
    // The image is cleared to transparent black (the true argument) and uses the software type, so
    // Graphics and BitmapData work on plain in-memory pixels.
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Path path;
    path.startNewSubPath (points.front());
    for (size_t i = 1; i < points.size(); ++i)
        path.lineTo (points[i]);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.strokePath (path, juce::PathStrokeType (1.0f));
    return image;
}

// The CurveRaster counterpart of strokedByGraphics: same size and points, drawn in white so that
// every channel carries the coverage. The clip is passed straight through.
juce::Image strokedByRaster (const Points& points, int w, int h, juce::Rectangle<int> clip,
                             juce::Image::PixelFormat format = juce::Image::ARGB)
{
    juce::Image image (format, w, h, true, juce::SoftwareImageType());
    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    CurveRaster::strokePolyline (pixels, points, {}, juce::Colours::white, clip);
    return image;
}
} // namespace

// For each polyline, the total ink must come within 12 % of the Graphics stroke's ink. Every lit
// pixel must also have lit reference ink somewhere in its 3 x 3 neighbourhood.
TEST (CurveRaster, StrokesLayAboutTheInkOfAGraphicsStrokeWhereItLies)
{
    struct Case { const char* name; Points points; };
    const Case cases[] = {
        { "horizontal on a pixel edge", { { 2.0f, 5.0f }, { 40.0f, 5.0f } } },
        { "horizontal mid-pixel", { { 2.0f, 8.5f }, { 40.0f, 8.5f } } },
        { "vertical", { { 10.3f, 1.0f }, { 10.3f, 30.0f } } },
        { "diagonal", { { 1.0f, 1.0f }, { 30.0f, 30.0f } } },
        { "shallow", { { 0.5f, 3.2f }, { 45.0f, 12.7f } } },
        { "steep", { { 20.2f, 0.5f }, { 26.9f, 31.0f } } },
        { "zigzag", { { 2.0f, 20.0f }, { 8.0f, 4.0f }, { 14.0f, 28.0f }, { 30.0f, 10.0f }, { 44.0f, 11.0f } } },
    };
    // 48 x 32 holds every case's coordinates, which reach at most x 45 and y 31.
    constexpr int w = 48, h = 32;
    for (const auto& c : cases)
    {
        const auto reference = strokedByGraphics (c.points, w, h);
        // RGB images have no alpha channel, so the same strokes are also checked as colour over
        // black.
        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            const auto image = strokedByRaster (c.points, w, h, { w, h }, format);
            // An RGB pixel reads back as fully opaque, so summing alpha there would just count
            // pixels. Instead the red channel is summed, which follows coverage because white is
            // drawn over the cleared black.
            const float ink = format == juce::Image::ARGB
                                  ? inkOf (image, { w, h })
                                  : [&] {
                                        float sum = 0.0f;
                                        for (int y = 0; y < h; ++y)
                                            for (int x = 0; x < w; ++x)
                                                sum += image.getPixelAt (x, y).getFloatRed();
                                        return sum;
                                    }();
            const float expected = inkOf (reference, { w, h });
            // The tolerance scales with the stroke. For example, the 38-pixel horizontal line
            // expects about 38 ink, so about ±4.6 is allowed.
            EXPECT_NEAR (ink, expected, 0.12f * expected) << c.name << " format " << (int) format;

            // Ink only where the Graphics stroke has some within a pixel.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    // Brightness works in both formats, whereas alpha is always full in RGB.
                    if (image.getPixelAt (x, y).getBrightness() == 0.0f)
                        continue;
                    bool near = false;
                    // The loop stops at the first lit neighbour.
                    for (int dy = -1; dy <= 1 && ! near; ++dy)
                        for (int dx = -1; dx <= 1 && ! near; ++dx)
                            near = reference.getPixelAt (x + dx, y + dy).getAlpha() > 0;
                    EXPECT_TRUE (near) << c.name << " at " << x << "," << y;
                }
        }
    }

    // A line on a pixel edge shares its ink between the rows each side of it.
    const auto edge = strokedByRaster ({ { 2.0f, 5.0f }, { 40.0f, 5.0f } }, w, h, { w, h });
    // A 1-pixel stroke along y = 5 spans y 4.5 to 5.5, so rows 4 and 5 each get about half
    // coverage.
    EXPECT_NEAR (edge.getPixelAt (20, 4).getFloatAlpha(), 0.5f, 0.05f);
    EXPECT_NEAR (edge.getPixelAt (20, 5).getFloatAlpha(), 0.5f, 0.05f);
    // Rows 3 and 6 must stay exactly zero: no coverage may bleed past the stroke's width.
    EXPECT_EQ (edge.getPixelAt (20, 3).getAlpha(), 0);
    EXPECT_EQ (edge.getPixelAt (20, 6).getAlpha(), 0);
}

TEST (CurveRaster, NothingIsDrawnOutsideTheClipWhateverThePoints)
{
    // Non-finite coordinates must neither crash the raster nor let it write outside the clip.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case { const char* name; Points points; };
    const Case cases[] = {
        { "crossing everything", { { -50.0f, -40.0f }, { 100.0f, 80.0f } } },
        { "far away", { { -1e30f, 5.0f }, { 1e30f, 6.0f } } },
        { "huge slope", { { 10.0f, -1e9f }, { 10.5f, 1e9f } } },
        { "not numbers", { { nan, 3.0f }, { 5.0f, nan }, { 20.0f, 20.0f } } },
        { "infinite", { { -inf, 3.0f }, { 20.0f, inf }, { 30.0f, 4.0f } } },
        { "one point", { { 12.0f, 12.0f } } },
        { "none", {} },
    };
    constexpr int w = 48, h = 32;
    // The clip covers x 5 to 24 and y 7 to 17, well inside the 48 x 32 image.
    const juce::Rectangle<int> clip (5, 7, 20, 11);
    for (const auto& c : cases)
        for (const auto& area : { clip, juce::Rectangle<int> (-10, -10, 200, 200) })
        {
            const auto image = strokedByRaster (c.points, w, h, area);
            // Only pixels in the clip's intersection with the image may be written. The ASSERT
            // ends the case at the first stray pixel.
            const auto inside = area.getIntersection ({ w, h });
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (! inside.contains (x, y))
                        ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << c.name << " at " << x << "," << y;
        }

    // A stroke through the clip is drawn inside it.
    EXPECT_GT (inkOf (strokedByRaster (cases[0].points, w, h, clip), clip), 5.0f);
}

TEST (CurveRaster, ImagesSpritesAndRectanglesMatchGraphicsUnderAClip)
{
    // The ellipse has 0.6 alpha and the rectangle is opaque, so both blended and plain copies are
    // exercised.
    juce::Image source (juce::Image::ARGB, 12, 9, true, juce::SoftwareImageType());
    {
        juce::Graphics g (source);
        g.setColour (juce::Colours::orange.withAlpha (0.6f));
        g.fillEllipse (1.0f, 1.0f, 10.0f, 7.0f);
        g.setColour (juce::Colours::blue);
        g.fillRect (4, 3, 3, 2);
    }
    // The Sprite is built once from the same image, so drawSprite and drawImage must both
    // reproduce Graphics::drawImageAt.
    const CurveRaster::Sprite sprite (source);
    // An opaque background makes the blend of the semi-transparent orange differ visibly from the
    // source.
    const juce::Colour background (0xff203040);

    struct Case { const char* name; juce::Point<int> at; juce::Rectangle<int> clip; };
    // The cases cover an image hanging off the top-left and bottom-right edges, a clip smaller
    // than the image, and a clip lying wholly outside the target, where nothing may be drawn.
    const Case cases[] = {
        { "inside", { 10, 10 }, { 0, 0, 40, 30 } },
        { "over the top left", { -5, -4 }, { 0, 0, 40, 30 } },
        { "over the bottom right", { 33, 25 }, { 0, 0, 40, 30 } },
        { "cut by the clip", { 10, 10 }, { 13, 12, 4, 5 } },
        { "clip outside the image", { 10, 10 }, { -20, -20, 10, 10 } },
    };
    for (const auto& c : cases)
        for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        {
            auto fresh = [&] {
                // The image is not cleared on creation; the next line fills it with the background
                // so both sides start identical.
                juce::Image image (format, 40, 30, false, juce::SoftwareImageType());
                image.clear (image.getBounds(), background);
                return image;
            };
            auto expected = fresh();
            {
                juce::Graphics g (expected);
                g.reduceClipRegion (c.clip);
                g.drawImageAt (source, c.at.x, c.at.y);
                g.setColour (juce::Colours::red);
                // The red rectangle sits 20 pixels right of and 3 above the image position. In the
                // edge cases it falls partly or wholly off the target, testing fillRect's own
                // bounds handling.
                g.fillRect (juce::Rectangle<int> (c.at.x + 20, c.at.y - 3, 7, 6));
            }

            for (bool useSprite : { false, true })
            {
                auto image = fresh();
                {
                    // The BitmapData scope ends before the pixels are compared.
                    juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
                    if (useSprite)
                        CurveRaster::drawSprite (pixels, sprite, c.at.x, c.at.y, c.clip);
                    else
                        CurveRaster::drawImage (pixels, source, c.at.x, c.at.y, c.clip);
                    CurveRaster::fillRect (pixels, { c.at.x + 20, c.at.y - 3, 7, 6 }, juce::Colours::red, c.clip);
                }
                for (int y = 0; y < 30; ++y)
                    for (int x = 0; x < 40; ++x)
                    {
                        const auto a = image.getPixelAt (x, y), b = expected.getPixelAt (x, y);
                        // The absolute R, G and B differences may sum to at most 6 per pixel,
                        // leaving room for rounding differences between the two blending paths.
                        // Alpha is not compared.
                        ASSERT_LE (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                       + std::abs (a.getBlue() - b.getBlue()),
                                   6)
                            << c.name << (useSprite ? " sprite" : " image") << " format " << (int) format << " at "
                            << x << "," << y;
                    }
            }
        }
}
