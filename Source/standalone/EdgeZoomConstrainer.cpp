/*
 * Turns a drag of the window's edges into a zoom of the editor inside. checkBounds() corrects the
 * proposed bounds and notes which edges must stay put; applyBoundsToComponent() then has the
 * editor's own constrainer apply the zoom and places the window by those notes. The editor is
 * looked up on each call, never stored.
 */
#include "standalone/EdgeZoomConstrainer.h"

#include "editor/WindowFit.h"

EdgeZoomConstrainer::EdgeZoomConstrainer (std::function<juce::AudioProcessorEditor*()> findEditor)
    : editorNow (std::move (findEditor))
{
}

juce::ComponentBoundsConstrainer* EdgeZoomConstrainer::editorConstrainer() const
{
    auto* editor = editorNow();
    return editor != nullptr ? editor->getConstrainer() : nullptr;
}

void EdgeZoomConstrainer::checkBounds (juce::Rectangle<int>& bounds,
                                       const juce::Rectangle<int>& previousBounds,
                                       const juce::Rectangle<int>& limits,
                                       bool isStretchingTop,
                                       bool isStretchingLeft,
                                       bool isStretchingBottom,
                                       bool isStretchingRight)
{
    // Dragging the left edge pins the right one, and dragging the top pins the bottom. In a plain
    // move both are false, so the proposed position is used.
    keepsRightEdge = isStretchingLeft && ! isStretchingRight;
    keepsBottomEdge = isStretchingTop && ! isStretchingBottom;

    auto* editor = editorNow();

    if (editor == nullptr)
        return;

    const WindowFit::EdgeDrag drag { bounds, previousBounds, isStretchingTop, isStretchingLeft, isStretchingBottom, isStretchingRight };
    bounds = WindowFit::boundsForEdgeDrag (drag, WindowFit::frameAround (*editor), limits);
}

void EdgeZoomConstrainer::applyBoundsToComponent (juce::Component& window, juce::Rectangle<int> bounds)
{
    auto* editor = editorNow();
    auto* zoomer = editorConstrainer();

    // Width alone decides whether there is a zoom; with the same width the bounds are applied as
    // they are.
    if (editor == nullptr || zoomer == nullptr || bounds.getWidth() == window.getWidth())
    {
        window.setBounds (bounds);
        return;
    }

    // The editor takes the zoom, its content and the window grow or shrink around it, and the
    // window is then placed so that the edges the user did not drag stay put.
    const auto before = window.getBounds();
    // The window's surplus over the editor is kept: a 620-pixel window around a 600-pixel editor,
    // dragged to 720, asks for 700.
    const auto editorWidth = bounds.getWidth() - (window.getWidth() - editor->getWidth());
    zoomer->applyBoundsToComponent (*editor, editor->getBounds().withWidth (editorWidth));

    const auto after = window.getBounds();
    // Uses the size the window really took, not the one asked for. With the right edge at 1000 and
    // a new width of 700, the left edge goes to 300.
    window.setTopLeftPosition (keepsRightEdge ? before.getRight() - after.getWidth() : bounds.getX(),
                               keepsBottomEdge ? before.getBottom() - after.getHeight() : bounds.getY());
}

void EdgeZoomConstrainer::resizeStart()
{
    if (auto* zoomer = editorConstrainer())
        zoomer->resizeStart();
}

void EdgeZoomConstrainer::resizeEnd()
{
    if (auto* zoomer = editorConstrainer())
        zoomer->resizeEnd();
}
