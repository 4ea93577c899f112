/*
 * Paints the two chrome button classes into small images over a fixed ground colour and compares
 * single pixels with the expected idle, hover, active and pressed looks. Most pictures come from
 * calling paintButton directly, so a test picks the highlighted and down states itself and needs
 * neither a window nor a mouse. The click test instead queues real clicks and has to pump the
 * message queue before it looks at the result. A button must get its size before painting, since
 * the image takes its width and height from it.
 */
#include "editor/ChromeButtons.h"
#include "PixelTestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
    // JUCE's own message pump; the tests run on the message thread without a dispatch loop.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

using PixelTestSupport::pixelMatches;

namespace
{
    const juce::Colour ground (0xff606a74);
    const juce::Colour idleBody (0xff12100e);
    // The active body is an opaque dark colour with an amber layer of 18% alpha blended over it.
    // Blending rounds each channel, so checks against this colour allow a difference of 1.
    const juce::Colour activeBody = PixelTestSupport::over (juce::Colour (0xff1a1612), juce::Colour (0xffffa900).withAlpha (0.18f));
    const juce::Colour idleOutline (0xff322e2a);
    const juce::Colour hoverOutline (0xffc98300);
    const juce::Colour idleText (0xff9a948c);
    const juce::Colour activeText (0xffffc24d);

    // Left of the text, clear of the rounded corners.
    constexpr int bodyX = 4, bodyY = 10;
    // Covers x 8 to 31 and y 3 to 16. Moved down one pixel it ends at y 17, still inside a button
    // 20 pixels high, which the pressed-button test relies on.
    const juce::Rectangle<int> textArea { 8, 3, 24, 14 };

    // The look depends on the arguments and on the button's own toggle state. Set the toggle state
    // before calling this.
    template <typename ButtonType>
    juce::Image paintAs (ButtonType& button, bool highlighted, bool down)
    {
        return PixelTestSupport::paintOnto (button.getWidth(), button.getHeight(), ground, [&] (juce::Graphics& g) {
            button.paintButton (g, highlighted, down);
        });
    }

    void dispatchPendingMessages()
    {
        // Passing true makes the call return false once the queue is empty instead of waiting for
        // a message, which is what ends the loop.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

}

// The toggle state picks body and text colour, while highlighting picks the outline alone. The
// four cases cover each combination, so a mix-up of the two flags shows in at least one of them.
TEST (ChromeButtons, EachStateHasItsBodyTintOutlineAndText)
{
    struct Case
    {
        bool active, highlighted;
        juce::Colour body, outline, text;
    };

    ChromeTextButton button;
    button.setButtonText ("HI");
    button.setSize (40, 20);

    for (const auto& c : { Case { false, false, idleBody, idleOutline, idleText },
                           Case { false, true, idleBody, hoverOutline, idleText },
                           Case { true, false, activeBody, idleOutline, activeText },
                           Case { true, true, activeBody, hoverOutline, activeText } })
    {
        button.setToggleState (c.active, juce::dontSendNotification);
        const auto image = paintAs (button, c.highlighted, false);
        const auto state = juce::String ("active ") + (c.active ? "on" : "off") + ", highlighted " + (c.highlighted ? "on" : "off");

        // The outline is centred on the half-pixel edge, so it fills the outermost pixels
        // (the right-hand one falls a hair short of full coverage in the rasteriser).
        EXPECT_TRUE (pixelMatches (image, bodyX, bodyY, c.body, 1)) << state;
        EXPECT_TRUE (pixelMatches (image, 0, 10, c.outline)) << state;
        EXPECT_TRUE (pixelMatches (image, 20, 0, c.outline)) << state;
        EXPECT_TRUE (pixelMatches (image, 20, 19, c.outline)) << state;
        EXPECT_TRUE (pixelMatches (image, 39, 10, c.outline, 2)) << state;
        EXPECT_TRUE (PixelTestSupport::inkedWith (image, textArea, c.body, c.text)) << state;
    }
}

// A one-pixel line centred at y 0.5 fills row 0. Centred at 1.0 it covers half of row 0 and half
// of row 1, so row 0 blends outline with ground and row 1 blends outline with body.
TEST (ChromeButtons, PressedButtonSitsHalfAPixelLower)
{
    ChromeActionButton button;
    button.setButtonText ("HI");
    button.setSize (40, 20);

    const auto up = paintAs (button, false, false);
    const auto down = paintAs (button, false, true);

    // The top edge moves from y 0.5 to 1.0 and the bottom edge from 19.5 to 20.0.
    EXPECT_TRUE (pixelMatches (down, 20, 0, ground.interpolatedWith (idleOutline, 0.5f), 2));
    EXPECT_TRUE (pixelMatches (down, 20, 1, idleBody.interpolatedWith (idleOutline, 0.5f), 2));
    // At y 20.0 the lower half of the bottom line falls outside the image, leaving row 19 half
    // outline and half body.
    EXPECT_TRUE (pixelMatches (down, 20, 19, idleBody.interpolatedWith (idleOutline, 0.5f), 2));
    EXPECT_TRUE (pixelMatches (down, 0, 10, idleOutline)) << "x does not move";

    // The text box rounds from (0, 0, 39, 19) to (0, 1, 39, 19): the text drops one whole pixel.
    for (int y = textArea.getY(); y < textArea.getBottom(); ++y)
        for (int x = textArea.getX(); x < textArea.getRight(); ++x)
            ASSERT_EQ (down.getPixelAt (x, y + 1), up.getPixelAt (x, y)) << "at (" << x << ", " << y << ")";

    EXPECT_TRUE (PixelTestSupport::inkedWith (down, textArea.translated (0, 1), idleBody, idleText));
}

TEST (ChromeButtons, ActionButtonNeverShowsTheActiveLook)
{
    ChromeActionButton button;
    button.setButtonText ("HI");
    button.setSize (40, 20);

    // Both pictures use the same highlighted and down flags, so the toggle state is the one thing
    // that could make them differ.
    const auto untoggled = paintAs (button, true, true);
    button.setToggleState (true, juce::dontSendNotification);
    const auto toggled = paintAs (button, true, true);

    EXPECT_TRUE (PixelTestSupport::imagesIdentical (untoggled, toggled));
    EXPECT_TRUE (pixelMatches (toggled, bodyX, bodyY, idleBody));
}

TEST (ChromeButtons, ClickingTogglesOnlyTheTextButton)
{
    ChromeTextButton toggle;
    toggle.setButtonText ("SYNC");
    toggle.setSize (40, 20);
    EXPECT_TRUE (toggle.getClickingTogglesState());

    // triggerClick posts the click as a message and returns at once. Without the dispatch that
    // follows, the state would still be the old one.
    toggle.triggerClick();
    dispatchPendingMessages();
    EXPECT_TRUE (toggle.getToggleState());
    EXPECT_TRUE (pixelMatches (paintAs (toggle, false, false), bodyX, bodyY, activeBody, 1));

    toggle.triggerClick();
    dispatchPendingMessages();
    EXPECT_FALSE (toggle.getToggleState());

    ChromeActionButton action;
    action.setButtonText ("SAVE");
    action.setSize (40, 20);
    int clicks = 0;
    action.onClick = [&clicks] { ++clicks; };
    // Taken before the click as the reference for the last check, which shows that the click left
    // no lasting change in the look.
    const auto beforeClick = paintAs (action, false, false);

    action.triggerClick();
    dispatchPendingMessages();
    EXPECT_EQ (clicks, 1);
    EXPECT_FALSE (action.getToggleState());
    EXPECT_TRUE (PixelTestSupport::imagesIdentical (paintAs (action, false, false), beforeClick));
}

// With the outline inset by half a pixel, a side of 1 runs from 0.5 to 0.5 and has no extent. The
// button is active and highlighted here, so a stray body or outline would stand out from the
// ground.
TEST (ChromeButtons, OnePixelButtonDrawsNothingVisible)
{
    ChromeTextButton button;
    button.setButtonText ("X");
    button.setSize (1, 1);
    button.setToggleState (true, juce::dontSendNotification);

    for (const auto down : { false, true })
        EXPECT_TRUE (pixelMatches (paintAs (button, true, down), 0, 0, ground)) << "down " << down;
}

TEST (ChromeButtons, PaintingIsDeterministic)
{
    ChromeTextButton button;
    button.setButtonText ("SYNC");
    button.setSize (48, 20);
    button.setToggleState (true, juce::dontSendNotification);

    // Repeats the drawing by both routes: paintButton with explicit flags, then the whole
    // component in its own state.
    EXPECT_TRUE (PixelTestSupport::imagesIdentical (paintAs (button, true, true), paintAs (button, true, true)));
    EXPECT_TRUE (PixelTestSupport::imagesIdentical (PixelTestSupport::paintComponent (button, ground), PixelTestSupport::paintComponent (button, ground)));
}
