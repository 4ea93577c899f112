/*
 * Works out how much of the display an editor and its window may take. The room for the editor is
 * the display's user area less everything around the editor, divided by the scale it is shown at.
 * Moving a window uses the same area and system frame, but only for a window found by ownWindow.
 */
#include "editor/WindowFit.h"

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
