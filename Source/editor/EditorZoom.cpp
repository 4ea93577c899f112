/*
 * Converts between a zoom factor, the window's size in pixels and the area the editor lays its
 * parts out in, all measured against one design size. Sizes derived from a zoom and zooms derived
 * from a width are both clamped through limited, as is the zoom read from or written to the preset
 * library's settings. During an edge drag the constrainer turns the proposed bounds back into a
 * zoom and hands it to a callback.
 */
#include "editor/EditorZoom.h"

namespace
{
    const juce::String zoomSettingKey { "editorZoom" };

    constexpr double designAspectRatio = (double) EditorZoom::designWidth / (double) EditorZoom::designHeight;

    juce::Rectangle<int> scaledDesign (float zoom)
    {
        return { juce::roundToInt ((float) EditorZoom::designWidth * zoom),
                 juce::roundToInt ((float) EditorZoom::designHeight * zoom) };
    }
}

float EditorZoom::limited (float zoom)
{
    // NaN fails every comparison and would pass through jlimit unchanged; infinities also give 1
    // here, not an end of the range.
    if (! std::isfinite (zoom))
        return 1.0f;

    return juce::jlimit (smallest, largest, zoom);
}

juce::Rectangle<int> EditorZoom::windowBounds (float zoom)
{
    return scaledDesign (limited (zoom));
}

float EditorZoom::forWidth (int width)
{
    return limited ((float) width / (float) designWidth);
}

std::optional<float> EditorZoom::forWindow (juce::Rectangle<int> window)
{
    const auto zoom = forWidth (window.getWidth());
    const auto exact = windowBounds (zoom);

    // The zoom comes from the width alone, so this rejects windows of another shape or beyond the
    // zoom limits; one pixel of slack absorbs rounding.
    if (std::abs (exact.getWidth() - window.getWidth()) > 1 || std::abs (exact.getHeight() - window.getHeight()) > 1)
        return std::nullopt;

    return zoom;
}

bool EditorZoom::fitsInto (float zoom, juce::Rectangle<int> room)
{
    const auto window = windowBounds (zoom);
    return window.getWidth() <= room.getWidth() && window.getHeight() <= room.getHeight();
}

float EditorZoom::largestFitting (juce::Rectangle<int> room)
{
    const auto widthZoom = (float) room.getWidth() / (float) designWidth;
    const auto heightZoom = (float) room.getHeight() / (float) designHeight;

    // In thousandths, downwards, until the rounded window fits.
    auto zoom = limited (std::floor (juce::jmin (widthZoom, heightZoom) * 1000.0f) / 1000.0f);

    // A width ratio of 1.2346 starts at 1.234. The search ends at smallest even if that window is
    // still too big for the room.
    while (zoom > smallest && ! fitsInto (zoom, room))
        zoom = limited (zoom - 0.001f);

    return zoom;
}

juce::Rectangle<int> EditorZoom::layoutBounds (juce::Rectangle<int> window, float zoom)
{
    // Rounding the window's size can leave its height a fraction of a pixel off the zoom;
    // the design size is then the layout area, not a size one pixel off it.
    if (window.withZeroOrigin() == windowBounds (zoom))
        return { designWidth, designHeight };

    // A window 1200 wide at zoom 1.5 gives a layout 800 wide. The zoom is not clamped here, so it
    // must not be zero.
    return { juce::roundToInt ((float) window.getWidth() / zoom), juce::roundToInt ((float) window.getHeight() / zoom) };
}

juce::AffineTransform EditorZoom::layoutToWindow (juce::Rectangle<int> window, juce::Rectangle<int> layout)
{
    // An empty layout would divide by zero below; equal sizes need no scaling.
    if (layout.isEmpty() || window.withZeroOrigin() == layout.withZeroOrigin())
        return {};

    return juce::AffineTransform::scale ((float) window.getWidth() / (float) layout.getWidth(),
                                         (float) window.getHeight() / (float) layout.getHeight());
}

float EditorZoom::stored (const PresetLibrary& library)
{
    const auto text = library.getSetting (zoomSettingKey).trim();

    // Signs and exponents are refused, so "-1" or "1e3" gives 1 instead of a clamped value.
    if (text.isEmpty() || ! text.containsOnly ("0123456789."))
        return 1.0f;

    return limited (text.getFloatValue());
}

void EditorZoom::store (PresetLibrary& library, float zoom)
{
    library.setSetting (zoomSettingKey, juce::String (limited (zoom), 4));
}

//==============================================================================
EditorZoom::Constrainer::Constrainer (std::function<void (float)> zoomDragged, std::function<void()> dragEnded)
    : onZoomDragged (std::move (zoomDragged)),
      onDragEnded (std::move (dragEnded))
{
    const auto smallestWindow = windowBounds (smallest);
    const auto largestWindow = windowBounds (largest);
    setSizeLimits (smallestWindow.getWidth(), smallestWindow.getHeight(), largestWindow.getWidth(), largestWindow.getHeight());
    setFixedAspectRatio (designAspectRatio);
}

// The place is kept: the standalone program's window places the editor itself, below its
// banner for a muted input, and zooms it through here when its edges are dragged.
void EditorZoom::Constrainer::applyBoundsToComponent (juce::Component& component, juce::Rectangle<int> bounds)
{
    component.setTopLeftPosition (bounds.getPosition());
    // The component's size is not set here, so resizing is left to the callback; the height is
    // ignored.
    onZoomDragged (forWidth (bounds.getWidth()));
}

void EditorZoom::Constrainer::resizeStart()
{
    dragging = true;
}

void EditorZoom::Constrainer::resizeEnd()
{
    // Cleared first, so the callback runs with the drag already over.
    dragging = false;
    onDragEnded();
}
