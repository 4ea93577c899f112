// The preset menu of a large library on a small laptop's screen. This program runs on a
// virtual display of 1366 x 768 of its own (see tests/CMakeLists.txt) and writes the pictures
// it checks (preset-menu-100.png, preset-folder-menu-100.png and the same at 200) into its
// working folder.

#include "EditorTestSupport.h"
#include "GeneratedPresetLibrary.h"
#include "editor/PresetMenu.h"

#include <algorithm>
#include <functional>
#include <set>

using namespace EditorTestSupport;

namespace
{
    // Before main, so before JUCE first talks to the X server.
    const WindowManagerAtoms windowManagerAtoms;

    const juce::Rectangle<int> laptopScreen { 0, 0, 1366, 768 };

    std::vector<juce::Component*> openMenuWindows()
    {
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (auto i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* component = desktop.getComponent (i); component->getName() == "menu" && component->isVisible())
                windows.push_back (component);

        return windows;
    }

    // The menu's entries, in the order JUCE makes a component for each.
    std::vector<juce::PopupMenu::Item> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<juce::PopupMenu::Item> entries;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
            entries.push_back (items.getItem());

        return entries;
    }

    float scaleOf (const juce::Component& menuWindow)
    {
        return menuWindow.getDesktopScaleFactor() / juce::Desktop::getInstance().getGlobalScaleFactor();
    }

    // In the screen's own pixels.
    juce::Rectangle<int> onScreen (const juce::Component& window)
    {
        return window.getScreenBounds();
    }

    // Where menus open from, drawn at a zoom: a window at 200 % does not fit this screen and is
    // made smaller as soon as it is on it, while a host's display scale can still draw its
    // menus at twice the size.
    class ScaledAnchor
    {
    public:
        ScaledAnchor (float zoom, juce::Point<int> topLeft)
        {
            holder.setBounds (topLeft.x, topLeft.y, 10, 10);
            holder.addAndMakeVisible (anchor);
            anchor.setBounds (0, 0, 4, 4);
            anchor.setTransform (juce::AffineTransform::scale (zoom));
            holder.addToDesktop (0);
            holder.setVisible (true);
        }

        juce::Component& component() { return anchor; }

    private:
        juce::Component holder, anchor;
    };

    void show (const juce::PopupMenu& menu, juce::LookAndFeel& lookAndFeel, juce::Component& target, juce::Rectangle<int> area)
    {
        auto copy = menu;
        copy.setLookAndFeel (&lookAndFeel);
        copy.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target).withTargetScreenArea (area));
    }

    // Every entry is on the screen, wide enough for its whole text, and reads differently from
    // every other entry of its menu.
    void expectEveryEntryDistinctOnScreen (const juce::Component& menuWindow, const juce::PopupMenu& menu,
                                           const PresetMenu::Measure& measure)
    {
        EXPECT_TRUE (laptopScreen.contains (onScreen (menuWindow))) << onScreen (menuWindow).toString();

        const auto entries = entriesOf (menu);
        ASSERT_EQ ((size_t) menuWindow.getNumChildComponents(), entries.size());
        std::set<juce::String> shown;

        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& entry = entries[i];
            const auto* component = menuWindow.getChildComponent ((int) i);

            EXPECT_TRUE (menuWindow.getLocalBounds().contains (component->getBounds())) << entry.text;

            if (entry.isSectionHeader || entry.isSeparator)
                continue;

            EXPECT_GE (component->getWidth(), measure (entry.text)) << entry.text << " is cut short";
            EXPECT_TRUE (shown.insert (entry.text).second) << entry.text << " shows twice";
        }
    }

    void paintInto (juce::Graphics& g, juce::Component& component)
    {
        const auto area = onScreen (component);
        g.drawImage (component.createComponentSnapshot (component.getLocalBounds(), true, (float) area.getWidth() / (float) component.getWidth()),
                     area.toFloat());
    }

    void writePicture (const juce::Image& picture, const juce::String& name)
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (name + ".png");
        juce::PNGImageFormat png;
        file.deleteFile();
        juce::FileOutputStream stream (file);
        EXPECT_TRUE (stream.openedOk() && png.writeImageToStream (picture, stream)) << file.getFullPathName();
    }

    juce::Image blankScreen()
    {
        juce::Image picture (juce::Image::RGB, laptopScreen.getWidth(), laptopScreen.getHeight(), true);
        juce::Graphics (picture).fillAll (juce::Colour (0xff2b2b2b));
        return picture;
    }

    void closeMenus()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
    }
}

class PresetLibraryOnALaptopScreen : public EditorTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (windowManagerAtoms.registered());
        const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
        ASSERT_NE (display, nullptr);
        ASSERT_EQ (display->totalArea, laptopScreen) << "run this program on a 1366 x 768 display";

        BrackwaterAudioProcessor writer;
        GeneratedPresetLibrary::write (writer.presetLibrary.getPresetFolder(), writer.apvts.copyState().createXml()->toString());
        processor.presetLibrary.refreshPresetList();
    }

    void TearDown() override { closeMenus(); }
};

// The window at 100 % with its menu below the preset name, and the menus drawn at 200 % (as a
// host's display scale draws them): the top of the menu and every folder's sub-menu, every entry
// whole and distinct. The pictures show the top menu over the window and the first folder's menu.
TEST_F (PresetLibraryOnALaptopScreen, EveryEntryOfTheMenuAndItsFoldersIsDistinctOnScreen)
{
    ASSERT_EQ (processor.presetLibrary.getPresetFiles().size(), GeneratedPresetLibrary::folderCount * GeneratedPresetLibrary::presetsPerFolder);

    for (const auto zoom : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        auto& e = openEditor();
        const auto percent = juce::String (juce::roundToInt (zoom * 100.0f));

        // The menu is made for the zoom its anchor is drawn at.
        e.setZoom (zoom);
        ASSERT_FLOAT_EQ (e.getZoom(), zoom);
        const auto menu = Access::presetMenu (e);
        const auto measure = PresetMenu::measureWith (Access::lookAndFeel (e));

        e.setZoom (1.0f);
        e.setTopLeftPosition (0, 0);
        e.addToDesktop (0);
        e.setVisible (true);

        const auto nameArea = Access::headerBar (e).presetMenuAnchor().getScreenBounds();
        ScaledAnchor anchor (zoom, nameArea.getTopLeft());
        show (menu, Access::lookAndFeel (e), anchor.component(), nameArea);

        auto windows = openMenuWindows();
        ASSERT_EQ (windows.size(), 1u);
        EXPECT_NEAR (scaleOf (*windows.front()), zoom, 0.01f);
        expectEveryEntryDistinctOnScreen (*windows.front(), menu, measure);

        auto picture = blankScreen();
        {
            juce::Graphics g (picture);
            paintInto (g, e);
            paintInto (g, *windows.front());
        }
        writePicture (picture, "preset-menu-" + percent);

        const auto topLevel = onScreen (*windows.front());
        auto folders = 0;
        auto pictured = false;

        // Every sub-menu, a folder's or a range of a long folder's, opened beside the top menu.
        std::function<void (const juce::PopupMenu&)> checkSubMenus = [&] (const juce::PopupMenu& parent) {
            for (const auto& entry : entriesOf (parent))
            {
                if (entry.subMenu == nullptr)
                    continue;

                SCOPED_TRACE (entry.text);
                closeMenus();
                show (*entry.subMenu, Access::lookAndFeel (e), anchor.component(), { topLevel.getRight(), topLevel.getY(), 1, 1 });
                windows = openMenuWindows();
                ASSERT_EQ (windows.size(), 1u);
                expectEveryEntryDistinctOnScreen (*windows.front(), *entry.subMenu, measure);

                const auto subEntries = entriesOf (*entry.subMenu);
                const auto holdsPresets = std::none_of (subEntries.begin(), subEntries.end(), [] (const auto& item) { return item.subMenu != nullptr; });

                if (holdsPresets && ! pictured)
                {
                    auto folderPicture = blankScreen();
                    juce::Graphics g (folderPicture);
                    paintInto (g, *windows.front());
                    writePicture (folderPicture, "preset-folder-menu-" + percent);
                    pictured = true;
                }

                checkSubMenus (*entry.subMenu);
            }
        };

        for (const auto& entry : entriesOf (menu))
            folders += entry.subMenu != nullptr ? 1 : 0;

        checkSubMenus (menu);
        EXPECT_TRUE (pictured);
        EXPECT_EQ (folders, GeneratedPresetLibrary::folderCount);
        closeMenus();
        e.removeFromDesktop();
    }
}
