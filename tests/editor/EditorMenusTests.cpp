/*
 * Checks the preset menu and the context menu as plain data, without opening an editor. Each test
 * builds a juce::PopupMenu from literal contents or state, then flattens it to strings or looks up
 * single items. Actions are proved by running them, straight from the iterated items or through
 * chooseMenuItem, with lambdas that append to a list, so one comparison covers which callbacks ran
 * and in what order. Those lambdas hold references to locals of the test, so a menu must not be
 * used after the list it writes to is gone.
 */
#include "EditorTestSupport.h"
#include "editor/ContextMenu.h"
#include "editor/PresetMenu.h"

using namespace EditorTestSupport;

namespace
{
    // The menu's items from top to bottom: section headers in brackets, a tick as a leading
    // "*", a disabled item in parentheses.
    juce::StringArray describe (const juce::PopupMenu& menu)
    {
        juce::StringArray lines;

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();

            // Separators are dropped, so the expected lists say nothing about where they stand.
            if (item.isSeparator)
                continue;

            const auto text = item.isSectionHeader ? "[" + item.text + "]" : (item.isTicked ? "*" : "") + item.text;
            // A header keeps its brackets whatever its enabled flag says; a disabled plain item
            // such as Redo becomes "(Redo)".
            lines.add (item.isEnabled || item.isSectionHeader ? text : "(" + text + ")");
        }

        return lines;
    }
}

TEST (EditorPresetMenuContents, ListsFactoryThenUserAndTicksTheCurrentOnce)
{
    struct Case
    {
        const char* what;
        PresetMenu::Contents contents;
        juce::StringArray expected;
    };

    // In the third case one name stands in both parts and only the user's entry may be ticked. In
    // the fourth the current name is in neither part, so nothing is ticked and the empty user part
    // shows one disabled line.
    const std::vector<Case> cases {
        { "a factory preset current", { { "Dub Echo", "Tape Slapback" }, { "Mine" }, "Dub Echo" }, { "[Factory]", "*Dub Echo", "Tape Slapback", "[User]", "Mine" } },
        { "a user preset current", { { "Dub Echo" }, { "Alpha", "Bravo" }, "Bravo" }, { "[Factory]", "Dub Echo", "[User]", "Alpha", "*Bravo" } },
        { "the user's copy of a factory name is the one ticked", { { "Dub Echo" }, { "Dub Echo" }, "Dub Echo" }, { "[Factory]", "Dub Echo", "[User]", "*Dub Echo" } },
        { "an empty folder", { { "Dub Echo" }, {}, "Init" }, { "[Factory]", "Dub Echo", "[User]", "(No presets of your own yet)" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (describe (PresetMenu::create (c.contents, {}, {}, {})), c.expected);
    }
}

TEST (EditorPresetMenuContents, EachPartLoadsThroughItsOwnLoader)
{
    juce::StringArray loaded;
    // Dub Echo is in both parts, so the prefix recorded by the lambda is what shows which loader
    // ran.
    const auto menu = PresetMenu::create (
        { { "Dub Echo" }, { "Dub Echo", "Mine" }, {} }, {},
        [&] (const juce::String& name) { loaded.add ("factory " + name); },
        [&] (const juce::String& name) { loaded.add ("user " + name); });

    // Calling an empty std::function throws, so items without an action are passed over.
    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        if (items.getItem().action != nullptr)
            items.getItem().action();

    EXPECT_EQ (loaded, juce::StringArray ({ "factory Dub Echo", "user Dub Echo", "user Mine" }));
}

TEST (EditorContextMenu, EnablesWhatTheStateAllowsAndRunsEachAction)
{
    juce::StringArray ran;
    // Captures ran by reference but the pointer by value, which is enough because string literals
    // live as long as the program.
    const auto note = [&ran] (const char* what) { return [&ran, what] { ran.add (what); }; };

    ContextMenu::Actions actions;
    actions.setZoom = [&ran] (float zoom) { ran.add ("zoom " + juce::String (zoom)); };
    actions.undo = note ("undo");
    actions.redo = note ("redo");
    actions.copyAToB = note ("A to B");
    actions.copyBToA = note ("B to A");
    actions.typeTempo = note ("type");
    actions.tapTempo = note ("tap");
    actions.savePreset = note ("save");
    actions.chooseFolder = note ("choose");
    actions.openFolder = note ("open");
    actions.rescanFolder = note ("rescan");

    ContextMenu::State state;
    state.zoom = 1.5f;
    state.canUndo = true;

    // canRedo and tempoWanted keep their defaults here, which the list below expects to disable
    // Redo and both tempo items.
    const auto menu = ContextMenu::create (state, actions);
    EXPECT_EQ (describe (menu), juce::StringArray ({ "Zoom", "Undo", "(Redo)", "Copy A to B", "Copy B to A", "(Type Tempo...)", "(Tap Tempo)",
                                                     "Save Preset...", "Choose Preset Folder...", "Open Preset Folder", "Rescan Preset Folder" }));
    EXPECT_EQ (findMenuItem (menu, "Undo")->shortcutKeyDescription, EditorShortcuts::undo.getTextDescription());
    EXPECT_EQ (findMenuItem (menu, "Tap Tempo")->shortcutKeyDescription, EditorShortcuts::tap.getTextDescription());

    const auto* zoomMenu = findMenuItem (menu, "Zoom")->subMenu.get();
    ASSERT_NE (zoomMenu, nullptr);
    EXPECT_EQ (describe (*zoomMenu), juce::StringArray ({ "75 %", "100 %", "125 %", "*150 %", "175 %", "200 %" }));

    // "125 %" sits in the zoom submenu, so this also covers choosing a nested item; it reaches
    // setZoom as 1.25.
    for (const auto* text : { "Undo", "Copy A to B", "Copy B to A", "Save Preset...", "Choose Preset Folder...", "Open Preset Folder", "Rescan Preset Folder", "125 %" })
        chooseMenuItem (menu, text);

    EXPECT_EQ (ran, juce::StringArray ({ "undo", "A to B", "B to A", "save", "choose", "open", "rescan", "zoom 1.25" }));

    state.canRedo = true;
    state.tempoWanted = true;
    const auto withTempo = ContextMenu::create (state, actions);

    for (const auto* text : { "Redo", "Type Tempo...", "Tap Tempo" })
        EXPECT_TRUE (menuItemEnabled (withTempo, text)) << text;
}

// A part longer than a column goes on in the next one, and the user's part always starts a
// column of its own, so the menu is never taller than a column.
TEST (EditorPresetMenuContents, BreaksIntoColumnsNoTallerThanAsked)
{
    juce::StringArray user;

    for (auto i = 1; i <= 9; ++i)
        user.add ("User " + juce::String (i));

    PresetMenu::Rows rows;
    rows.itemHeight = 20;
    rows.headerHeight = 30;
    // Room for a header and four items, 110 in all. The factory part needs 30 + 3 * 20 = 90 and
    // fits; the user header with four names fills 110 exactly, and the other five names take 100
    // in the last column.
    rows.columnHeight = 30 + 4 * 20;

    const auto menu = PresetMenu::create ({ { "F1", "F2", "F3" }, user, {} }, rows, {}, {});
    juce::StringArray columns { "" };

    for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
    {
        const auto& item = items.getItem();
        columns.set (columns.size() - 1, (columns[columns.size() - 1] + " " + item.text).trim());

        // The break flag belongs to the last item of a column, so the item is added before the
        // next column is opened.
        if (item.shouldBreakAfter)
            columns.add ({});
    }

    EXPECT_EQ (columns, juce::StringArray ({ "Factory F1 F2 F3", "User User 1 User 2 User 3 User 4", "User 5 User 6 User 7 User 8 User 9" }));
}
