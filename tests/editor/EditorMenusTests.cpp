/*
 * Checks the preset menu and the context menu by building them from plain data and reading the
 * resulting juce::PopupMenu, without showing a window. A helper turns a menu into lines of text,
 * so that order, ticks and disabled items can be compared in one go. Loaders and actions are
 * replaced by functions that note their names in a list, which shows what a chosen item would run.
 * Further tests cover the layout, meaning column breaks, long folders split into ranges and
 * shortened names, with made-up row heights and text widths that do not depend on a font.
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

        // The iterator stays on this level, so a sub-menu appears only as the item that opens it
        // and has to be described separately. next() must run before the first getItem().
        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();

            if (item.isSeparator)
                continue;

            const auto text = item.isSectionHeader ? "[" + item.text + "]" : (item.isTicked ? "*" : "") + item.text;
            // Headers keep their brackets whether or not they count as enabled. A ticked item that
            // is disabled would read "(*text)".
            lines.add (item.isEnabled || item.isSectionHeader ? text : "(" + text + ")");
        }

        return lines;
    }
}

TEST (EditorPresetMenuContents, ListsFactoryThenUserAndTicksTheCurrentOnce)
{
    const juce::File folder ("/presets");
    // The files need not exist, since a juce::File only holds a path. A section such as "Bass/Old"
    // stands for nested folders, so "C" becomes /presets/Bass/Old/C.bw.
    const auto user = [&] (const char* name, const char* section = "") {
        return PresetMenu::UserPreset { name, section, folder.getChildFile (section).getChildFile (juce::String (name) + ".bw") };
    };

    struct Case
    {
        const char* what;
        PresetMenu::Contents contents;
        juce::StringArray expected;
    };

    // The contents are the factory names, the user's presets, the current name and the current
    // file. The file settles which item is ticked: in the third case both parts hold "Dub Echo",
    // and only the user's copy, whose file is given, gets the tick. An empty file leaves the tick
    // to the factory part.
    const std::vector<Case> cases {
        { "a factory preset current", { { "Init", "Dub Echo", "Tape Slapback" }, { user ("Mine") }, "Dub Echo", {} }, { "Find Preset...", "[Factory]", "Init", "*Dub Echo", "Tape Slapback", "[User]", "Mine" } },
        { "a user preset current", { { "Init", "Dub Echo" }, { user ("Alpha"), user ("Bravo") }, "Bravo", user ("Bravo").file }, { "Find Preset...", "[Factory]", "Init", "Dub Echo", "[User]", "Alpha", "*Bravo" } },
        { "the user's copy of a factory name is the one ticked", { { "Init", "Dub Echo" }, { user ("Dub Echo") }, "Dub Echo", user ("Dub Echo").file }, { "Find Preset...", "[Factory]", "Init", "Dub Echo", "[User]", "*Dub Echo" } },
        { "an empty folder", { { "Init", "Dub Echo" }, {}, "Init", {} }, { "Find Preset...", "[Factory]", "*Init", "Dub Echo", "[User]", "(No presets of your own yet)" } },
        { "sub-folders as sub-menus, the one holding the current ticked",
          { { "Init" }, { user ("A"), user ("B", "Bass"), user ("C", "Bass/Old"), user ("D", "Keys") }, "C", user ("C", "Bass/Old").file },
          { "Find Preset...", "[Factory]", "Init", "[User]", "A", "*Bass", "Keys" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (describe (PresetMenu::create (c.contents, {}, [] (const juce::String& text) { return text.length(); }, {})), c.expected);
    }

    // Relies on the sub-folder case staying last in the list. The tick must mark the whole path to
    // the current preset, first Bass, then Old, then C, so that it can be found without opening
    // the other folders.
    const auto& nested = cases.back();
    const auto menu = PresetMenu::create (nested.contents, {}, [] (const juce::String& text) { return text.length(); }, {});
    const auto* bass = findMenuItem (menu, "Bass");
    ASSERT_NE (bass, nullptr);
    // An ASSERT, because the next line dereferences the sub-menu and a null pointer would end the
    // whole run.
    ASSERT_NE (bass->subMenu, nullptr);
    EXPECT_EQ (describe (*bass->subMenu), juce::StringArray ({ "B", "*Old" }));
    EXPECT_EQ (describe (*findMenuItem (*bass->subMenu, "Old")->subMenu), juce::StringArray ({ "*C" }));
    EXPECT_EQ (describe (*findMenuItem (menu, "Keys")->subMenu), juce::StringArray ({ "D" }));
}

TEST (EditorPresetMenuContents, EachPartLoadsThroughItsOwnLoader)
{
    juce::StringArray loaded;
    PresetMenu::Actions actions;
    actions.loadFactoryPreset = [&] (const juce::String& name) { loaded.add ("factory " + name); };
    actions.loadUserPreset = [&] (const juce::File& file) { loaded.add ("user " + file.getFullPathName()); };
    actions.findPreset = [&] { loaded.add ("find"); };

    // "Dub Echo" exists in both parts, so the test would notice an item wired to the wrong loader:
    // the factory part passes a name, the user's part a file.
    const auto menu = PresetMenu::create (
        { { "Init", "Dub Echo" }, { { "Dub Echo", "", juce::File ("/p/Dub Echo.bw") }, { "Mine", "Sub", juce::File ("/p/Sub/Mine.bw") } }, {}, {} },
        {}, [] (const juce::String& text) { return text.length(); }, actions);

    // Here the iterator also goes into sub-menus, which is how "Mine" in the folder "Sub" is
    // reached. Headers and items that only open a sub-menu may have no action and are passed over.
    for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
        if (items.getItem().action != nullptr)
            items.getItem().action();

    EXPECT_EQ (loaded, juce::StringArray ({ "find", "factory Init", "factory Dub Echo", "user /p/Dub Echo.bw", "user /p/Sub/Mine.bw" }));
}

TEST (EditorContextMenu, EnablesWhatTheStateAllowsAndRunsEachAction)
{
    juce::StringArray ran;
    // Makes an action that notes its own name when run. It keeps a reference to the list, so the
    // list must outlive the menus built from these actions.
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

    // What is not set here keeps its default: redo is not possible and no tempo is wanted, which
    // is why those three items are expected in parentheses.
    ContextMenu::State state;
    state.zoom = 1.5f;
    state.canUndo = true;

    const auto menu = ContextMenu::create (state, actions);
    EXPECT_EQ (describe (menu), juce::StringArray ({ "Zoom", "Undo", "(Redo)", "Copy A to B", "Copy B to A", "(Type Tempo...)", "(Tap Tempo)",
                                                     "Save Preset...", "Choose Preset Folder...", "Open Preset Folder", "Rescan Preset Folder" }));
    EXPECT_EQ (findMenuItem (menu, "Undo")->shortcutKeyDescription, EditorShortcuts::undo.getTextDescription());
    EXPECT_EQ (findMenuItem (menu, "Tap Tempo")->shortcutKeyDescription, EditorShortcuts::tap.getTextDescription());

    const auto* zoomMenu = findMenuItem (menu, "Zoom")->subMenu.get();
    ASSERT_NE (zoomMenu, nullptr);
    EXPECT_EQ (describe (*zoomMenu), juce::StringArray ({ "75 %", "100 %", "125 %", "*150 %", "175 %", "200 %" }));

    // Only enabled items are chosen. "125 %" sits in the Zoom sub-menu, and its action receives
    // the factor 1.25, not the percentage.
    for (const auto* text : { "Undo", "Copy A to B", "Copy B to A", "Save Preset...", "Choose Preset Folder...", "Open Preset Folder", "Rescan Preset Folder", "125 %" })
        chooseMenuItem (menu, text);

    EXPECT_EQ (ran, juce::StringArray ({ "undo", "A to B", "B to A", "save", "choose", "open", "rescan", "zoom 1.25" }));

    state.canRedo = true;
    state.tempoWanted = true;
    // The menu is built again after the state has changed, and the items that were disabled before
    // must now be enabled.
    const auto withTempo = ContextMenu::create (state, actions);

    for (const auto* text : { "Redo", "Type Tempo...", "Tap Tempo" })
        EXPECT_TRUE (menuItemEnabled (withTempo, text)) << text;
}

// A part longer than a column goes on in the next one, and the user's part always starts a
// column of its own, so the menu is never taller than a column; a folder with more presets than
// its columns hold is split into ranges of names.
TEST (EditorPresetMenuContents, BreaksIntoColumnsNoTallerThanAskedAndSplitsLongFolders)
{
    const auto columnsOf = [] (const juce::PopupMenu& menu) {
        // Starts with one empty column, and each break opens another. A break after the very last
        // item would leave an empty column at the end and fail the comparison.
        juce::StringArray columns { "" };

        for (juce::PopupMenu::MenuItemIterator items (menu); items.next();)
        {
            const auto& item = items.getItem();
            columns.set (columns.size() - 1, (columns[columns.size() - 1] + " " + item.text).trim());

            if (item.shouldBreakAfter)
                columns.add ({});
        }

        return columns;
    };

    const auto usersPresets = [] (int count) {
        std::vector<PresetMenu::UserPreset> user;

        for (auto i = 1; i <= count; ++i)
            user.push_back ({ "User " + juce::String (i), {}, juce::File ("/p/User " + juce::String (i) + ".bw") });

        return user;
    };

    PresetMenu::Rows rows;
    rows.itemHeight = 20;
    rows.headerHeight = 30;
    // Room for one header and four items, 110 in all. A column without a header holds five items,
    // as 5 * 20 = 100 and a sixth would not fit.
    rows.columnHeight = 30 + 4 * 20;
    rows.mostColumns = 3;
    const PresetMenu::Measure measure = [] (const juce::String& text) { return text.length(); };

    // Seven user presets fill a column of four below the header and leave three for the next,
    // which makes the three columns allowed.
    EXPECT_EQ (columnsOf (PresetMenu::create ({ { "F1", "F2" }, usersPresets (7), {}, {} }, rows, measure, {})),
               juce::StringArray ({ "Find Preset... Factory F1 F2", "User User 1 User 2 User 3 User 4", "User 5 User 6 User 7" }));

    // Nineteen presets are too many: even three columns to themselves would hold only 4 + 5 + 5 =
    // 14. They become ranges of 8, 8 and 3, each a sub-menu labelled with its first and last name.
    const auto split = PresetMenu::create ({ { "F1" }, usersPresets (19), {}, {} }, rows, measure, {});
    EXPECT_EQ (columnsOf (split), juce::StringArray ({ "Find Preset... Factory F1", "User User 1 - User 8 User 9 - User 16 User 17 - User 19" }));
    EXPECT_EQ (columnsOf (*findMenuItem (split, "User 17 - User 19")->subMenu), juce::StringArray ({ "User 17 User 18 User 19" }));
}

// Names too wide for a column keep their start and end, and stay apart.
TEST (EditorPresetMenuContents, ShortensWideNamesInTheMiddleAndKeepsThemDistinct)
{
    // Ten units for each character, so the width of 160 below leaves room for 16 characters.
    const PresetMenu::Measure measure = [] (const juce::String& text) { return 10 * text.length(); };
    const auto widest = 160;

    // The second library differs only at the end of its names. The third differs only in the
    // middle, the very part a plain cut would remove, so "Verse", "Chorus" and "Bridge" would all
    // come out alike.
    const std::vector<juce::StringArray> libraries {
        { "Short", "Dub Echo" },
        { "Cathedral Ambience Long Tail 01", "Cathedral Ambience Long Tail 02", "Cathedral Ambience Long Tail 10" },
        { "Vocal Slap For The Verse Take A", "Vocal Slap For The Chorus Take A", "Vocal Slap For The Bridge Take A" },
        { "Tape Echo Very Long Name Indeed", "Short" },
    };

    for (const auto& names : libraries)
    {
        SCOPED_TRACE (names.joinIntoString (" | "));
        const auto shown = PresetMenu::shownNames (names, widest, measure);
        // The loop below reads both lists by the same index, so a difference in length has to stop
        // the test here.
        ASSERT_EQ (shown.size(), names.size());

        for (int i = 0; i < names.size(); ++i)
        {
            EXPECT_LE (measure (shown[i]), widest) << shown[i];

            // A name that fits must stay as it is. A shortened one keeps at least its first three
            // characters and shows an ellipsis, the character 0x2026.
            if (measure (names[i]) <= widest)
                EXPECT_EQ (shown[i], names[i]);
            else
                EXPECT_TRUE (shown[i].startsWith (names[i].substring (0, 3)) && shown[i].containsChar (0x2026)) << shown[i];

            // Compares each pair once, long names with short ones too, as a shortened name must
            // not collide with one shown in full.
            for (int j = i + 1; j < names.size(); ++j)
                EXPECT_NE (shown[i], shown[j]) << names[i] << " / " << names[j];
        }
    }
}
