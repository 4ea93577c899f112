#include "editor/WindowFit.h"
#include "editor/EditorZoom.h"

namespace
{
    juce::BorderSize<int> systemFrame (const juce::Component& window)
    {
        // Without a native window, or while its frame size is unknown, the frame counts as zero.
        if (auto* peer = window.getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                return *frame;

        return {};
    }

    // Only the standalone program puts the editor into a window class of this copy of JUCE;
    // a host's windows are its own.
    juce::ResizableWindow* ownWindow (juce::Component& editor)
    {
        auto* window = editor.findParentComponentOfClass<juce::ResizableWindow>();
        return window != nullptr && window->isOnDesktop() ? window : nullptr;
    }

    // The editor's size for a width, as its own corner handle makes it: the whole width, and
    // the height at the design's proportions.
    juce::Rectangle<int> editorOfWidth (int width)
    {
        return EditorZoom::windowBounds (EditorZoom::forWidth (width));
    }

    bool fitsInto (juce::Rectangle<int> size, juce::Rectangle<int> room)
    {
        return size.getWidth() <= room.getWidth() && size.getHeight() <= room.getHeight();
    }

    // The widest editor that fits into the room; the smallest one when none does.
    int widestEditorFitting (juce::Rectangle<int> room)
    {
        const auto smallestWidth = EditorZoom::windowBounds (EditorZoom::smallest).getWidth();
        const auto byHeight = (room.getHeight() + 1) * EditorZoom::designWidth / EditorZoom::designHeight;
        auto width = juce::jmin (room.getWidth(), byHeight, EditorZoom::windowBounds (EditorZoom::largest).getWidth());

        while (width > smallestWidth && ! fitsInto (editorOfWidth (width), room))
            --width;

        return juce::jmax (width, smallestWidth);
    }

    // The width a drag asks the editor for: that of the edge that moved, or for a corner the one
    // of the edge that moved further, taken at the design's proportions.
    int draggedEditorWidth (const WindowFit::EdgeDrag& drag, juce::Rectangle<int> wanted, juce::Rectangle<int> current)
    {
        const auto widthForHeight = juce::roundToInt ((float) wanted.getHeight() * (float) EditorZoom::designWidth / (float) EditorZoom::designHeight);
        const auto horizontal = drag.left || drag.right;
        const auto vertical = drag.top || drag.bottom;

        if (! vertical)
            return wanted.getWidth();

        if (! horizontal)
            return widthForHeight;

        const auto widthChange = std::abs (wanted.getWidth() - current.getWidth()) * EditorZoom::designHeight;
        const auto heightChange = std::abs (wanted.getHeight() - current.getHeight()) * EditorZoom::designWidth;
        return widthChange >= heightChange ? wanted.getWidth() : widthForHeight;
    }
}

bool WindowFit::isOnScreen (const juce::Component& editor)
{
    return editor.getTopLevelComponent()->isOnDesktop();
}

juce::Rectangle<int> WindowFit::userArea (const juce::Component& editor)
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    const auto* display = displays.getDisplayForRect (editor.getTopLevelComponent()->getScreenBounds());

    // A window that matches no display is measured against the primary one; with no display at all
    // the area is empty.
    if (display == nullptr)
        display = displays.getPrimaryDisplay();

    return display != nullptr ? display->userArea : juce::Rectangle<int>();
}

juce::BorderSize<int> WindowFit::frameAround (const juce::Component& editor)
{
    const auto* window = editor.getTopLevelComponent();
    const auto area = window->getLocalArea (&editor, editor.getLocalBounds());
    // BorderSize takes its sides in the order top, left, bottom, right.
    const juce::BorderSize<int> inside { area.getY(), area.getX(), window->getHeight() - area.getBottom(), window->getWidth() - area.getRight() };
    return inside.addedTo (systemFrame (*window));
}

juce::Rectangle<int> WindowFit::roomForEditor (const juce::Component& editor)
{
    const auto room = frameAround (editor).subtractedFrom (userArea (editor));

    // A host's display scale makes every pixel of the editor larger on the screen.
    const auto* window = editor.getTopLevelComponent();
    const auto onScreen = window->getLocalArea (&editor, editor.getLocalBounds().toFloat());
    // An editor 800 wide that covers 1200 has a scale of 1.5, so a room of 1500 allows it 1000. An
    // empty editor gets 1, which avoids a division by zero.
    const auto scale = editor.getWidth() > 0 && onScreen.getWidth() > 0.0f ? onScreen.getWidth() / (float) editor.getWidth() : 1.0f;

    return { (int) ((float) room.getWidth() / scale), (int) ((float) room.getHeight() / scale) };
}

void WindowFit::keepOwnWindowInside (juce::Component& editor)
{
    auto* window = ownWindow (editor);

    if (window == nullptr)
        return;

    // The window's bounds leave out the system frame, so the area is shrunk by it.
    const auto area = systemFrame (*window).subtractedFrom (userArea (editor));
    const auto bounds = window->getBounds();
    // The inner maximum keeps the upper limit from falling below the lower one when the window is
    // wider than the area, which pins it to the left edge.
    const auto x = juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - bounds.getWidth()), bounds.getX());
    const auto y = juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - bounds.getHeight()), bounds.getY());

    if (x != bounds.getX() || y != bounds.getY())
        window->setTopLeftPosition (x, y);
}

juce::Rectangle<int> WindowFit::boundsForEdgeDrag (const EdgeDrag& drag, juce::BorderSize<int> frame, juce::Rectangle<int> userArea)
{
    if (! drag.movesAnEdge())
        return drag.wanted;

    const auto current = frame.subtractedFrom (drag.current);

    // From the edges that stay to the user area's edges the moving ones go towards.
    const auto roomWidth = drag.left ? drag.current.getRight() - userArea.getX() : userArea.getRight() - drag.current.getX();
    const auto roomHeight = drag.top ? drag.current.getBottom() - userArea.getY() : userArea.getBottom() - drag.current.getY();
    const juce::Rectangle<int> room (roomWidth - frame.getLeftAndRight(), roomHeight - frame.getTopAndBottom());

    const auto widest = juce::jmax (widestEditorFitting (room), current.getWidth());
    const auto smallestWidth = EditorZoom::windowBounds (EditorZoom::smallest).getWidth();
    const auto width = juce::jlimit (smallestWidth, widest, draggedEditorWidth (drag, frame.subtractedFrom (drag.wanted), current));

    const auto window = frame.addedTo (editorOfWidth (width));
    const auto x = drag.left ? drag.current.getRight() - window.getWidth() : drag.current.getX();
    const auto y = drag.top ? drag.current.getBottom() - window.getHeight() : drag.current.getY();
    return window.withPosition (x, y);
}
