#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Keeps the editor's window on the screen it is shown on. A zoomed window never grows beyond
// the display's user area (the screen less its panels), and a window of the program's own,
// the standalone program's, is moved back inside that area when it grows. A host's window is
// the host's to place: only its size is kept within the screen.
namespace WindowFit
{
    // Whether the editor is inside a window on the screen, so there is a display to fit.
    bool isOnScreen (const juce::Component& editor);

    // The user area of the display the editor's window is on.
    juce::Rectangle<int> userArea (const juce::Component& editor);

    // What the window adds around the editor: a title bar, borders, the system's frame.
    juce::BorderSize<int> frameAround (const juce::Component& editor);

    // The largest size the editor can take for its window to fit the display.
    juce::Rectangle<int> roomForEditor (const juce::Component& editor);

    // Moves the editor's window into the display's user area when it is a window of the
    // program's own; a window larger than the area keeps its top left corner inside it.
    void keepOwnWindowInside (juce::Component& editor);

    // A drag of a window's outer edge or corner: the bounds the pointer asks for, the bounds the
    // window has, and which edges move.
    struct EdgeDrag
    {
        juce::Rectangle<int> wanted;
        juce::Rectangle<int> current;
        bool top = false, left = false, bottom = false, right = false;

        bool movesAnEdge() const noexcept { return top || left || bottom || right; }
    };

    // The window's bounds for such a drag, with an editor inside a frame: the editor at the
    // design's proportions, at the zoom the dragged edge stands for (the edge that moved more,
    // for a corner), within the zoom's range. The edges that do not move stay where they are,
    // and the moving ones stop at the user area's edges: the window grows no further than the
    // screen lets it, unless it is that large already. A drag that moves no edge moves the
    // window and keeps its size.
    juce::Rectangle<int> boundsForEdgeDrag (const EdgeDrag& drag, juce::BorderSize<int> frame, juce::Rectangle<int> userArea);
}
