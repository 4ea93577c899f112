#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <functional>

// Drawing is checked by painting into a software image over a known opaque ground and
// reading single pixels where the geometry leaves no doubt about their colour.
namespace PixelTestSupport
{
    inline juce::Image paintOnto (int width, int height, juce::Colour ground,
                                  const std::function<void (juce::Graphics&)>& paint)
    {
        juce::Image image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        g.fillAll (ground);
        paint (g);
        return image;
    }

    inline juce::Image paintComponent (juce::Component& component, juce::Colour ground)
    {
        return paintOnto (component.getWidth(), component.getHeight(), ground,
                          [&component] (juce::Graphics& g) { component.paintEntireComponent (g, false); });
    }

    inline juce::String describe (juce::Colour colour)
    {
        return colour.toDisplayString (true);
    }

    // Every channel within the tolerance, which only anti-aliased edges and blends need.
    inline ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 0)
    {
        const auto channelsClose = std::abs (actual.getAlpha() - expected.getAlpha()) <= tolerance
                                   && std::abs (actual.getRed() - expected.getRed()) <= tolerance
                                   && std::abs (actual.getGreen() - expected.getGreen()) <= tolerance
                                   && std::abs (actual.getBlue() - expected.getBlue()) <= tolerance;

        if (channelsClose)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << "got " << describe (actual) << ", expected " << describe (expected)
                                             << " (tolerance " << tolerance << ")";
    }

    inline ::testing::AssertionResult pixelMatches (const juce::Image& image, int x, int y,
                                                    juce::Colour expected, int tolerance = 0)
    {
        return coloursMatch (image.getPixelAt (x, y), expected, tolerance) << " at (" << x << ", " << y << ")";
    }

    // A colour with alpha painted over an opaque one, as the renderer blends it.
    inline juce::Colour over (juce::Colour below, juce::Colour above)
    {
        return below.overlaidWith (above);
    }

    inline bool imagesIdentical (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    inline int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
               + std::abs (a.getBlue() - b.getBlue());
    }

    // Anti-aliased text rarely covers a whole pixel, so the ink colour is read from the
    // most strongly inked pixel of the area: it must lie on the straight line from the
    // ground towards the ink, and reach at least half way along it.
    inline ::testing::AssertionResult inkedWith (const juce::Image& image, juce::Rectangle<int> area,
                                                 juce::Colour ground, juce::Colour ink)
    {
        auto strongest = ground;

        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (distance (image.getPixelAt (x, y), ground) > distance (strongest, ground))
                    strongest = image.getPixelAt (x, y);

        const auto span = distance (ink, ground);
        const auto coverage = span > 0 ? (float) distance (strongest, ground) / (float) span : 0.0f;

        if (coverage < 0.5f)
            return ::testing::AssertionFailure() << "no pixel inked past half way: strongest " << describe (strongest);

        return coloursMatch (strongest, ground.interpolatedWith (ink, juce::jmin (coverage, 1.0f)), 6)
               << " (strongest ink, coverage " << coverage << ")";
    }
}
