/*
 * Tests two painting helpers. ParallelBands splits an area into full-width horizontal bands, runs
 * a paint callback on each band and then a copy callback for each band, which must come from the
 * top down and only after that band is fully painted. GridPainter::LabelCache must draw a label,
 * whether fitted or plain, so that it matches the same text drawn straight into a Graphics with
 * the same font and colour. It must match on the first draw and again when drawn from its cache.
 */
#include "app/canvas/GridPainter.h"
#include "app/canvas/ParallelBands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

TEST (ParallelBands, PaintsEveryPixelOnceAndCopiesEachBandInOrderOncePainted)
{
    // The cases cover zero and one worker, an area offset from the origin, a wide strip with fewer
    // rows than bands, an area too small to split, and an empty area.
    struct Case { int workers; juce::Rectangle<int> area; };
    const Case cases[] = {
        { 0, { 0, 0, 600, 400 } },
        { 1, { 0, 0, 600, 400 } },
        { 3, { 7, 5, 513, 301 } },
        { 3, { 0, 0, 30000, 3 } }, // fewer rows than bands
        { 2, { 0, 0, 20, 20 } },   // too small to share
        { 2, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        ParallelBands bands (c.workers);
        // The buffer reaches from the origin past the area's far edges, so pixels outside an
        // offset area are counted too and must stay 0; for { 7, 5, 513, 301 } it is 521 by 307.
        const int width = c.area.getRight() + 1, height = c.area.getBottom() + 1;
        // The counters are atomic so the paint callback can increment them from more than one
        // thread.
        std::vector<std::atomic<int>> painted ((size_t) (width * height));
        // Three rounds on the same ParallelBands check that it gives the same result each time it
        // is reused.
        for (int round = 0; round < 3; ++round)
        {
            for (auto& p : painted)
                p = 0;
            std::vector<juce::Rectangle<int>> copied;
            bool copiedUnpainted = false;
            bands.paintAndCopy (
                c.area,
                [&] (juce::Rectangle<int> band)
                {
                    for (int y = band.getY(); y < band.getBottom(); ++y)
                        for (int x = band.getX(); x < band.getRight(); ++x)
                            ++painted[(size_t) (y * width + x)];
                },
                [&] (juce::Rectangle<int> band)
                {
                    // Any pixel of a copied band that does not read exactly 1 means the band was
                    // copied before its painting was done, or was painted twice.
                    for (int y = band.getY(); y < band.getBottom(); ++y)
                        for (int x = band.getX(); x < band.getRight(); ++x)
                            copiedUnpainted = copiedUnpainted || painted[(size_t) (y * width + x)].load() != 1;
                    copied.push_back (band);
                });

            EXPECT_FALSE (copiedUnpainted) << c.workers << " workers";
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    ASSERT_EQ (painted[(size_t) (y * width + x)].load(), c.area.contains (x, y) ? 1 : 0)
                        << c.workers << " workers at " << x << "," << y;

            // The copies tile the area from the top down.
            int top = c.area.getY();
            // Each band must start where the previous one ended, at the area's left edge and with
            // its full width.
            for (const auto& band : copied)
            {
                EXPECT_EQ (band.getY(), top);
                EXPECT_EQ (band.getX(), c.area.getX());
                EXPECT_EQ (band.getWidth(), c.area.getWidth());
                top = band.getBottom();
            }
            // An empty area must end where it began; otherwise the bands must reach the area's
            // bottom, with no rows left over.
            EXPECT_EQ (top, c.area.isEmpty() ? c.area.getY() : c.area.getBottom());
        }
    }
}

TEST (GridLabels, ACachedLabelLooksLikeTheTextDrawnDirectly)
{
    // One cache serves every case and both passes, so the second pass of each case draws from the
    // entries the first pass stored.
    GridPainter::LabelCache labels;
    // Any pixel that differs from paper counts as inked.
    const juce::Colour ink (0xffe0e0e0), paper (0xff101820);
    struct Case { juce::String text; juce::Rectangle<int> box; bool fitted; };
    const Case cases[] = {
        { "12.50 s", { 30, 40, 38, 30 }, true },
        { "1234.75 s", { 5, 3, 38, 30 }, true }, // squeezed to fit
        { "C#4", { 50, 10, 40, 16 }, false },
        { "C#4", { -10, 60, 40, 16 }, false },    // partly outside the image
    };
    for (const auto& c : cases)
        for (int pass = 0; pass < 2; ++pass) // drawn, then from the cache
        {
            juce::Image direct (juce::Image::RGB, 120, 80, true, juce::SoftwareImageType());
            juce::Image cached (juce::Image::RGB, 120, 80, true, juce::SoftwareImageType());
            direct.clear (direct.getBounds(), paper);
            cached.clear (cached.getBounds(), paper);
            {
                juce::Graphics g (direct);
                g.setFont (GridPainter::labelFont());
                g.setColour (ink);
                // The fitted case puts the text on one line, squeezed down to at most 0.6 of its
                // width; the other case centres it and lets it end in an ellipsis when it is too
                // wide.
                if (c.fitted)
                    g.drawFittedText (c.text, c.box, juce::Justification::centredLeft, 1, 0.6f);
                else
                    g.drawText (c.text, c.box, juce::Justification::centred, true);
            }
            {
                juce::Graphics g (cached);
                g.setFont (GridPainter::labelFont());
                if (c.fitted)
                    labels.drawFittedText (g, c.text, c.box, juce::Justification::centredLeft, 0.6f, ink);
                else
                    labels.drawText (g, c.text, c.box, juce::Justification::centred, ink);
            }
            // Within the box: squeezed glyphs may bleed a fraction of a pixel past it.
            int inked = 0;
            // Only the part of the box inside the 120 by 80 image is compared; for the box at x
            // -10 that is x 0 to 29.
            const auto inside = c.box.getIntersection ({ 120, 80 });
            for (int y = inside.getY(); y < inside.getBottom(); ++y)
                for (int x = inside.getX(); x < inside.getRight(); ++x)
                {
                    const auto a = direct.getPixelAt (x, y), b = cached.getPixelAt (x, y);
                    inked += a != paper ? 1 : 0;
                    // A sum of at most 9 over the three channels allows small rounding differences
                    // between the two drawings.
                    ASSERT_LE (std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
                                   + std::abs (a.getBlue() - b.getBlue()),
                               9)
                        << c.text << " at " << x << "," << y;
                }
            // Without this, two blank drawings would match and the test would pass.
            EXPECT_GT (inked, 10) << c.text;
        }
}
