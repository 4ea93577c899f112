#include "EditorTestSupport.h"
#include "editor/WindowFit.h"
#include "standalone/EdgeZoomConstrainer.h"
#include "standalone/ProgramContent.h"

using namespace EditorTestSupport;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // Before main, so before JUCE first talks to the X server.
    const WindowManagerAtoms windowManagerAtoms;

    // The program's window on the 1366 x 768 screen the fault was found on: its own title bar
    // and border around the editor.
    const Bounds smallScreen { 0, 0, 1366, 768 };
    const juce::BorderSize<int> programFrame { 30, 4, 4, 4 };

    juce::Rectangle<int> editorIn (Bounds window)
    {
        return programFrame.subtractedFrom (window);
    }

    bool hasTheDesignsProportions (Bounds editor)
    {
        return editor.withZeroOrigin() == EditorZoom::windowBounds (EditorZoom::forWidth (editor.getWidth()));
    }

    // The window around an editor of this width at the design's proportions, placed by its top
    // left corner or, for a drag of the left or top edge, by the corner those edges keep.
    Bounds windowAround (int editorWidth, juce::Point<int> corner, bool keepsRight = false, bool keepsBottom = false)
    {
        const auto window = programFrame.addedTo (EditorZoom::windowBounds (EditorZoom::forWidth (editorWidth)));
        return window.withPosition (keepsRight ? corner.x - window.getWidth() : corner.x,
                                    keepsBottom ? corner.y - window.getHeight() : corner.y);
    }
}

// The bounds a drag of the window's edge ends at, worked out for that screen.
TEST (WindowEdgeDrag, KeepsTheWindowOnTheScreenAndTheEditorAtItsProportions)
{
    struct Case
    {
        const char* description;
        Bounds current;
        Bounds wanted;
        bool top, left, bottom, right;
        Bounds expected;
        bool onScreen;
    };

    // At 100 % the editor is 1080 x 322 and the window 1088 x 356; the frame takes 8 of the width.
    const Bounds atHundred { 100, 100, 1088, 356 };
    const Bounds nearTheBottom { 100, 400, 1088, 356 };
    const Bounds offTheRight { 600, 100, 1088, 356 };
    const juce::Point<int> topLeft { 100, 100 };
    const auto roomToTheRight = smallScreen.getRight() - 100 - programFrame.getLeftAndRight();

    const std::vector<Case> cases {
        // The reported fault: the right edge pulled past the screen made the window 1833 wide.
        { "right edge past the screen", atHundred, atHundred.withWidth (1833), false, false, false, true, windowAround (roomToTheRight, topLeft), true },
        { "right edge a little", atHundred, atHundred.withWidth (1188), false, false, false, true, windowAround (1180, topLeft), true },
        { "bottom edge: the width follows, up to the screen's right", atHundred, atHundred.withHeight (700), false, false, true, false,
          windowAround (roomToTheRight, topLeft), true },
        { "left edge keeps the right edge, up to the screen's left", atHundred, atHundred.withLeft (-600), false, true, false, false,
          windowAround (atHundred.getRight() - programFrame.getLeftAndRight(), { atHundred.getRight(), 100 }, true), true },
        { "top edge keeps the bottom edge", nearTheBottom, nearTheBottom.withTop (-300), true, false, false, false,
          windowAround (roomToTheRight, nearTheBottom.getBottomLeft(), false, true), true },
        // 120 more pixels of width against 24 of height: the width leads.
        { "corner: the edge that moved further leads", atHundred, atHundred.withSize (1208, 380), false, false, true, true, windowAround (1200, topLeft), true },
        { "shrunk below the smallest zoom", atHundred, atHundred.withWidth (300), false, false, false, true,
          windowAround (EditorZoom::windowBounds (EditorZoom::smallest).getWidth(), topLeft), true },
        { "a window the user moved partly off the screen neither grows nor jumps smaller", offTheRight, offTheRight.withWidth (1100),
          false, false, false, true, offTheRight, false },
        { "a move keeps the size", atHundred, atHundred + juce::Point<int> (2000, 50), false, false, false, false, atHundred + juce::Point<int> (2000, 50), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const WindowFit::EdgeDrag drag { c.wanted, c.current, c.top, c.left, c.bottom, c.right };
        const auto result = WindowFit::boundsForEdgeDrag (drag, programFrame, smallScreen);

        EXPECT_EQ (result, c.expected) << result.toString();
        EXPECT_TRUE (hasTheDesignsProportions (editorIn (result))) << editorIn (result).toString();
        EXPECT_EQ (smallScreen.contains (result), c.onScreen) << result.toString();
    }
}

// The program's window on the test's screen, its border dragged as a user drags it: the
// reported fault grew the window past the screen, left the editor at 75 % in an empty grey
// area, and kept that zoom.
class ProgramWindowEdges : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windowManagerAtoms.registered());
        window.setUsingNativeTitleBar (false);
        window.setConstrainer (&edgeZoom);
        window.setResizable (true, false);
        window.setContentNonOwned (&content, true);
        window.setVisible (true);
    }

    void TearDown() override { window.clearContentComponent(); }

    BrackwaterAudioProcessorEditor& shownEditor() { return *dynamic_cast<BrackwaterAudioProcessorEditor*> (content.getEditor()); }

    juce::Value inputMuted { false };
    ProgramContent content { processor, inputMuted, true, [] {} };
    EdgeZoomConstrainer edgeZoom { [this] { return content.getEditor(); } };
    juce::DocumentWindow window { "Brackwater", juce::Colours::black,
                                  juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton };
};

TEST_F (ProgramWindowEdges, FollowTheDragWithinTheScreenAndKeepTheZoomDraggedTo)
{
    struct Case
    {
        const char* description;
        juce::Point<float> grip; // on the window, as fractions of its size
        juce::Point<int> pull;
        bool grows;
    };

    const std::vector<Case> cases {
        { "right edge, far past the screen", { 1.0f, 0.5f }, { 3000, 0 }, true },
        { "bottom edge, far past the screen", { 0.5f, 1.0f }, { 0, 3000 }, true },
        { "bottom-right corner", { 1.0f, 1.0f }, { 3000, 3000 }, true },
        { "left edge", { 0.0f, 0.5f }, { -3000, 0 }, true },
        { "top edge", { 0.5f, 0.0f }, { 0, -3000 }, true },
        { "right edge inwards, past the smallest zoom", { 1.0f, 0.5f }, { -3000, 0 }, false },
    };

    auto& shown = shownEditor();
    const auto area = WindowFit::userArea (shown);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        shown.setZoom (1.0f);
        window.setCentrePosition (area.getCentre());
        const auto before = window.getBounds();

        // Two pixels inside the window's outer edge, where its border takes the mouse.
        const auto grip = juce::Point<int> (juce::jlimit (2, window.getWidth() - 3, juce::roundToInt (c.grip.x * (float) window.getWidth())),
                                            juce::jlimit (2, window.getHeight() - 3, juce::roundToInt (c.grip.y * (float) window.getHeight())));
        auto* dragged = dragInWindow (window, grip, grip + c.pull, 12);
        ASSERT_NE (dynamic_cast<juce::ResizableBorderComponent*> (dragged), nullptr);

        const auto after = window.getBounds();
        EXPECT_TRUE (area.contains (after)) << after.toString() << " on " << area.toString();

        // The editor fills the window, at the design's proportions, and its zoom is the one kept.
        const auto frame = WindowFit::frameAround (shown);
        EXPECT_EQ (frame.subtractedFrom (after).withZeroOrigin(), shown.getLocalBounds());
        EXPECT_EQ (shown.getLocalBounds(), EditorZoom::windowBounds (shown.getZoom()));
        EXPECT_NEAR (EditorZoom::stored (processor.presetLibrary), shown.getZoom(), 0.0001f);

        // The edges the user did not drag stay where they were; a moved edge grows the window
        // until it meets the screen's edge, or the largest zoom.
        EXPECT_EQ (c.grip.x == 0.0f ? after.getRight() : after.getX(), c.grip.x == 0.0f ? before.getRight() : before.getX());
        EXPECT_EQ (c.grip.y == 0.0f ? after.getBottom() : after.getY(), c.grip.y == 0.0f ? before.getBottom() : before.getY());

        if (c.grows)
        {
            const auto gap = juce::jmin (c.grip.x == 0.0f ? after.getX() - area.getX() : area.getRight() - after.getRight(),
                                         c.grip.y == 0.0f ? after.getY() - area.getY() : area.getBottom() - after.getBottom());
            EXPECT_TRUE (gap <= 4 || shown.getZoom() == EditorZoom::largest) << "stopped " << gap << " px short of the screen's edge";
        }
        else
        {
            EXPECT_FLOAT_EQ (shown.getZoom(), EditorZoom::smallest);
        }
    }
}
