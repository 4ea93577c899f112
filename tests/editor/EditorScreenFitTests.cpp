#include "EditorTestSupport.h"
#include "editor/PresetMenu.h"
#include "editor/WindowFit.h"

using namespace EditorTestSupport;

namespace
{
    using Bounds = juce::Rectangle<int>;

    // Before main, so before JUCE first talks to the X server.
    const WindowManagerAtoms windowManagerAtoms;

    // The popup menu window JUCE has on the screen, if any.
    juce::Component* openMenuWindow()
    {
        auto& desktop = juce::Desktop::getInstance();

        for (auto i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* component = desktop.getComponent (i); component->getName() == "menu" && component->isVisible())
                return component;

        return nullptr;
    }

    // The tallest column of a menu as its own column breaks make it, in the menu's units.
    int tallestColumn (const juce::PopupMenu& menu, const PresetMenu::Rows& rows)
    {
        auto column = 0, tallest = 0;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            column += items.getItem().isSectionHeader ? rows.headerHeight : rows.itemHeight;
            tallest = juce::jmax (tallest, column);

            if (items.getItem().shouldBreakAfter)
                column = 0;
        }

        return tallest;
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
    }

    juce::Rectangle<int> userAreaAround (const juce::Component& component)
    {
        return juce::Desktop::getInstance().getDisplays().getDisplayForRect (component.getScreenBounds())->userArea;
    }
}

// The editor in a window of the program's own, as the standalone program shows it.
class EditorOnScreen : public EditorTest
{
protected:
    void SetUp() override { ASSERT_TRUE (windowManagerAtoms.registered()); }

    void TearDown() override
    {
        closeMenus();

        if (window != nullptr)
            window->clearContentComponent();

        window.reset();
    }

    juce::DocumentWindow& showInWindow (BrackwaterAudioProcessorEditor& e)
    {
        window = std::make_unique<juce::DocumentWindow> ("Brackwater", juce::Colours::black,
                                                         juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
        window->setUsingNativeTitleBar (false);
        window->setContentNonOwned (&e, true);
        window->setVisible (true);
        return *window;
    }

    std::unique_ptr<juce::DocumentWindow> window;
};

// At 200 % a window near the screen's right edge grew off it: 341 px of a 2560 px screen.
TEST_F (EditorOnScreen, TheWindowStaysInsideTheDisplaysUserAreaAtEveryZoom)
{
    auto& e = openEditor();
    auto& w = showInWindow (e);
    const auto area = WindowFit::userArea (e);
    const auto frame = WindowFit::frameAround (e);

    for (const auto zoom : EditorZoom::menuSteps)
    {
        SCOPED_TRACE (zoom);

        // Where the fault showed: close to the right edge and the bottom of the screen.
        w.setTopLeftPosition (area.getRight() - w.getWidth() - 20, area.getBottom() - w.getHeight() - 20);
        e.setZoom (zoom);

        EXPECT_TRUE (area.contains (w.getBounds())) << w.getBounds().toString() << " in " << area.toString();
        EXPECT_EQ (w.getBounds(), frame.addedTo (e.getBounds() + w.getPosition()));

        // The zoom asked for when the window fits at it, else the largest one that fits; the
        // menu offers only the sizes that fit.
        const auto wanted = frame.addedTo (EditorZoom::windowBounds (zoom));
        const auto fits = wanted.getWidth() <= area.getWidth() && wanted.getHeight() <= area.getHeight();
        EXPECT_EQ (menuItemEnabled (Access::backgroundMenu (e), juce::String (juce::roundToInt (zoom * 100.0f)) + " %"), fits);

        if (fits)
        {
            EXPECT_FLOAT_EQ (e.getZoom(), zoom);
        }
        else
        {
            EXPECT_LT (e.getZoom(), zoom);
            const auto larger = frame.addedTo (EditorZoom::windowBounds (e.getZoom() + 0.01f));
            EXPECT_TRUE (larger.getWidth() > area.getWidth() || larger.getHeight() > area.getHeight());
        }
    }

    // Dragging the corner far beyond the screen stops at its edge too.
    e.setZoom (1.0f);
    w.setTopLeftPosition (area.getTopLeft());
    const auto corner = e.getLocalBounds().getBottomRight() - juce::Point<int> (3, 3);
    dragInWindow (e, corner, corner + juce::Point<int> (3000, 900), 4);
    EXPECT_TRUE (area.contains (w.getBounds())) << w.getBounds().toString();
}

// Both menus are drawn at the window's zoom, and neither is ever taller than the screen's
// user area: the preset menu was 1108 px tall at 200 %, with the factory presets and as many
// of the user's.
TEST_F (EditorOnScreen, BothMenusScaleWithTheZoomAndFitTheScreen)
{
    for (auto i = 1; i <= 11; ++i)
    {
        BrackwaterAudioProcessor writer;
        ASSERT_TRUE (writer.presetLibrary.savePreset ("User Preset " + juce::String (i).paddedLeft ('0', 2)));
    }

    auto& e = openEditor();
    const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);

    for (const auto zoom : EditorZoom::menuSteps)
    {
        e.setZoom (zoom);
        ASSERT_FLOAT_EQ (e.getZoom(), zoom);

        // The preset menu's own columns fit the screen, whatever JUCE's layout would make of a
        // menu too tall for it: one column of both parts was 1108 px tall at 200 %.
        const auto rows = PresetMenu::rowsFor (Access::lookAndFeel (e), 0, WindowFit::userArea (e).getWidth());
        EXPECT_LE ((float) tallestColumn (Access::presetMenu (e), rows) * zoom, (float) WindowFit::userArea (e).getHeight()) << zoom;

        const std::vector<std::pair<const char*, std::function<void()>>> menus {
            { "preset menu", [&] { Access::headerBar (e).onPresetMenu(); } },
            { "right-click menu", [&] {
                 const auto point = juce::Point<float> (300.0f, 60.0f) * zoom;
                 e.mouseDown (mouseEvent (e, point, point, rightButton, false));
             } },
        };

        for (const auto& [what, open] : menus)
        {
            SCOPED_TRACE (juce::String (what) + " at " + juce::String (zoom));
            open();
            auto* menu = openMenuWindow();
            ASSERT_NE (menu, nullptr);

            const auto scale = menu->getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor();
            EXPECT_NEAR (scale, zoom, 0.01f);

            const auto heightOnScreen = (float) menu->getHeight() * scale;
            EXPECT_LE (heightOnScreen, (float) userAreaAround (*menu).getHeight());

            // Every entry shows at once: nothing has to be scrolled into view.
            for (auto* item : menu->getChildren())
            {
                EXPECT_GE (item->getY(), 0);
                EXPECT_LE (item->getBottom(), menu->getHeight()) << item->getBounds().toString() << " in " << menu->getLocalBounds().toString();
            }

            closeMenus();
        }
    }
}
