#pragma once

#include "state/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <optional>

// How large the window is drawn. The layout is worked out at the design size and every
// control is scaled from there, so the picture is the same at every size, only sharper or
// smaller; a host's own display scale multiplies on top.
namespace EditorZoom
{
    inline constexpr int designWidth = 1080;
    inline constexpr int designHeight = 322;

    inline constexpr float smallest = 0.75f;
    inline constexpr float largest = 2.0f;

    // The sizes the menu offers; the corner handle reaches any size between.
    inline constexpr std::array<float, 6> menuSteps { 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f };

    // A zoom within range; anything else (not a number included) gives the nearest usable one.
    float limited (float zoom);

    // The window's size at a zoom.
    juce::Rectangle<int> windowBounds (float zoom);

    // The zoom a window of this width is drawn at, for the corner handle.
    float forWidth (int width);

    // The zoom whose window has this size, to within a pixel of rounding; none for a size
    // off the design's proportions or outside the range.
    std::optional<float> forWindow (juce::Rectangle<int> window);

    // Whether the window at a zoom fits into the room.
    bool fitsInto (float zoom, juce::Rectangle<int> room);

    // The largest zoom whose window fits into the room; the smallest zoom when none does.
    float largestFitting (juce::Rectangle<int> room);

    // The area the layout is worked out in for a window of this size: the design size when
    // the window has the zoom's own size, else the window's size taken back by the zoom.
    juce::Rectangle<int> layoutBounds (juce::Rectangle<int> window, float zoom);

    // What takes the layout area onto the window.
    juce::AffineTransform layoutToWindow (juce::Rectangle<int> window, juce::Rectangle<int> layout);

    // The zoom kept in the plug-in's settings, 1 when none is kept or it is unusable.
    float stored (const PresetLibrary& library);
    void store (PresetLibrary& library, float zoom);

    // Keeps a window resized by its corner, or by a host, at the design's proportions and
    // within the zoom's range, and reports the zoom that the size stands for instead of
    // resizing the window itself; a new place it takes as it is.
    class Constrainer : public juce::ComponentBoundsConstrainer
    {
    public:
        Constrainer (std::function<void (float)> zoomDragged, std::function<void()> dragEnded);

        void applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds) override;
        void resizeStart() override;
        void resizeEnd() override;

        // Between the press and the release of the corner handle.
        bool isDragging() const noexcept { return dragging; }

    private:
        std::function<void (float)> onZoomDragged;
        std::function<void()> onDragEnded;
        bool dragging = false;
    };
}
