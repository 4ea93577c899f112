/*
 * Builds a popup menu of factory and user presets that is sized to the screen. rowsFor and
 * measureWith read sizes from the look and feel, and create passes them to a MenuBuilder. The
 * builder sorts the user presets into a tree of folders, works out how many columns each menu
 * needs and from that how wide an entry may be, then fills the columns through ColumnFiller.
 * Sub-folders recurse through folderMenu and addFolderContents, so the whole tree of menus is
 * built before the first one opens. Names pass through shownNames a menu's group at a time,
 * because shortening must keep neighbours apart.
 */
#include "editor/PresetMenu.h"

#include <memory>

namespace
{
    const juce::String ellipsis = juce::String::charToString (0x2026);

    // Adds rows top to bottom, starting a new column where the next row would not fit.
    class ColumnFiller
    {
    public:
        ColumnFiller (juce::PopupMenu& menuToFill, int columnHeightLimit)
            : menu (menuToFill),
              columnHeight (columnHeightLimit)
        {
        }

        // The break comes before addRow runs, so the row lands in the new column. addRow is called
        // at once and not kept, which is why callers may capture locals by reference.
        template <typename AddRow>
        void add (int rowHeight, AddRow addRow)
        {
            // A row taller than the whole column still goes into an empty one; without the first
            // test it would leave an empty column before it. With a height of 100, a header of 33
            // and three items of 22 make 99, and the next item breaks.
            if (used > 0 && used + rowHeight > columnHeight)
                startColumn();

            addRow();
            used += rowHeight;
        }

        void startColumn()
        {
            menu.addColumnBreak();
            used = 0;
        }

    private:
        juce::PopupMenu& menu;
        int columnHeight;
        int used = 0;
    };

    // The user's presets as the folders hold them.
    struct FolderNode
    {
        juce::String name;
        // Points into the vector given to folderTree, which must outlive the tree and not change
        // meanwhile.
        std::vector<const PresetMenu::UserPreset*> presets;
        // Each folder has its own allocation, so a reference from folderNamed stays good when more
        // folders are added beside it.
        std::vector<std::unique_ptr<FolderNode>> folders;

        // Finds the sub-folder or adds it at the end, so folders keep the order in which the
        // presets first name them. The comparison is case-sensitive.
        FolderNode& folderNamed (const juce::String& folderName)
        {
            for (auto& folder : folders)
                if (folder->name == folderName)
                    return *folder;

            folders.push_back (std::make_unique<FolderNode>());
            folders.back()->name = folderName;
            return *folders.back();
        }
    };

    // Walks down one level for each part of the section, making folders as needed: "Bass/Old" puts
    // the preset in Old, inside Bass, even if Bass has no presets itself. An empty section leaves
    // it at the root.
    FolderNode folderTree (const std::vector<PresetMenu::UserPreset>& presets)
    {
        FolderNode root;

        for (const auto& preset : presets)
        {
            auto* node = &root;

            for (const auto& level : juce::StringArray::fromTokens (preset.section, "/", {}))
                if (level.isNotEmpty())
                    node = &node->folderNamed (level);

            node->presets.push_back (&preset);
        }

        return root;
    }

    // The start and end of a text around "…", keeping this many characters, this share of
    // them from the end.
    juce::String shortened (const juce::String& text, int keep, float endShare)
    {
        // Keeping 6 characters of "Warm Pad Low" with a share of 0.5 takes 3 from each end:
        // "War…Low". Spaces next to the ellipsis are trimmed, so the result may hold fewer than
        // asked.
        const auto fromEnd = juce::jlimit (0, keep, juce::roundToInt ((float) keep * endShare));
        return text.substring (0, keep - fromEnd).trimEnd() + ellipsis + text.getLastCharacters (fromEnd).trimStart();
    }

    // Searches by halves for the most characters that still fit, taking the width to grow with the
    // number kept. If nothing fits, the result is the ellipsis alone, which may itself be too
    // wide.
    juce::String fitted (const juce::String& text, int widestItem, float endShare, const PresetMenu::Measure& measure)
    {
        if (measure (text) <= widestItem)
            return text;

        auto low = 0;
        // One less than the length, since the whole text has already failed to fit.
        auto high = text.length() - 1;

        while (low < high)
        {
            // Rounds up so that the range shrinks each time: with low 5 and high 6, rounding down
            // would try 5 again for ever.
            const auto middle = (low + high + 1) / 2;

            if (measure (shortened (text, middle, endShare)) <= widestItem)
                low = middle;
            else
                high = middle - 1;
        }

        return shortened (text, low, endShare);
    }

    int commonPrefixLength (const juce::String& a, const juce::String& b)
    {
        auto length = 0;

        while (length < a.length() && length < b.length() && a[length] == b[length])
            ++length;

        return length;
    }

    // A few characters of the start, then the text from the start of the word where it differs,
    // cut at the end where it must be.
    juce::String fittedAround (const juce::String& text, int differsAt, int widestItem, const PresetMenu::Measure& measure)
    {
        constexpr int startKept = 3;
        // Goes back to the start of the word that differs. For "Warm Pad A" against "Warm Pad B"
        // the texts part at 9 and so does the word, giving "War…A". With no space before the
        // difference, lastIndexOfChar gives -1, the start becomes 0 and the head is empty.
        const auto wordStart = text.substring (0, differsAt).lastIndexOfChar (' ') + 1;
        // A start of up to 3 characters is kept whole, as an ellipsis there would save no room.
        const auto head = wordStart > startKept ? text.substring (0, startKept) + ellipsis : text.substring (0, wordStart);
        const auto rest = text.substring (wordStart);

        if (measure (head + rest) <= widestItem)
            return head + rest;

        // The same search as in fitted, but only the rest is cut; the head stays whole even if it
        // is too wide alone.
        auto low = 0;
        auto high = rest.length();

        while (low < high)
        {
            const auto middle = (low + high + 1) / 2;

            if (measure (head + rest.substring (0, middle).trimEnd() + ellipsis) <= widestItem)
                low = middle;
            else
                high = middle - 1;
        }

        return head + rest.substring (0, low).trimEnd() + ellipsis;
    }

    // Holds references to all it is given, so it must not outlive the call that makes it. The menu
    // it returns does, so its items carry copies of the actions, names and files.
    class MenuBuilder
    {
    public:
        MenuBuilder (const PresetMenu::Contents& contentsToShow, const PresetMenu::Rows& rowsToUse,
                     const PresetMenu::Measure& measureToUse, const PresetMenu::Actions& actionsToUse)
            : contents (contentsToShow),
              rows (rowsToUse),
              measure (measureToUse),
              actions (actionsToUse)
        {
        }

        juce::PopupMenu topLevel() const
        {
            juce::PopupMenu menu;
            ColumnFiller columns (menu, rows.columnHeight);

            const auto tree = folderTree (contents.user);
            // The 2 are the "Find Preset..." row and the header. Both column counts must be known
            // before any name is shortened, as factory and user columns share the menu's width.
            const auto factoryColumns = columnsFor (contents.factory.size() + 2);
            const auto widest = widestIn (factoryColumns + columnsFor (rowsOf (tree)));

            columns.add (rows.itemHeight, [&] { menu.addItem ("Find Preset...", actions.findPreset); });
            columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("Factory"); });

            const auto factoryShown = PresetMenu::shownNames (contents.factory, widest, measure);
            // A user preset in use takes the tick from the factory list, or a factory preset of
            // the same name would be ticked as well.
            const auto userHasCurrent = contents.currentFile != juce::File();

            for (int i = 0; i < contents.factory.size(); ++i)
            {
                const auto name = contents.factory[i];
                columns.add (rows.itemHeight, [&] {
                    menu.addItem (factoryShown[i], true, ! userHasCurrent && name == contents.current,
                                  [load = actions.loadFactoryPreset, name] { load (name); });
                });
            }

            // The user's presets start a column of their own, however little the factory ones
            // filled of the last.
            columns.startColumn();
            columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("User"); });

            if (contents.user.empty())
                columns.add (rows.itemHeight, [&] { menu.addItem ("No presets of your own yet", false, false, nullptr); });

            addFolderContents (menu, columns, tree, widest);
            return menu;
        }

    private:
        // Allows for a header in each column, though only some have one. A column of 660 with
        // items of 22 and a header of 33 holds 28 rows. The lower bounds of 1 prevent a division
        // by zero here and in columnsFor.
        int rowsPerColumn() const { return juce::jmax (1, (rows.columnHeight - rows.headerHeight) / juce::jmax (1, rows.itemHeight)); }
        // One column is left for the factory presets: 28 rows and 4 columns give 84. Sub-menus
        // keep to the same limit.
        int rowsPerMenu() const { return rowsPerColumn() * juce::jmax (1, rows.mostColumns - 1); }
        // Rounds up: 29 rows at 28 to a column need 2.
        int columnsFor (int rowCount) const { return juce::jmax (1, (rowCount + rowsPerColumn() - 1) / rowsPerColumn()); }

        // The rows a folder's menu shows: its presets (or their ranges) and its sub-folders.
        int rowsOf (const FolderNode& folder) const
        {
            const auto presets = (int) folder.presets.size();
            // Must make the same choice as addFolderContents, or the width would be worked out for
            // the wrong number of columns. With a limit of 84, 200 presets and 5 folders become 3
            // ranges and 5 folders, 8 rows.
            const auto presetRows = presets + (int) folder.folders.size() > rowsPerMenu() ? (presets + rowsPerMenu() - 1) / rowsPerMenu() : presets;
            return juce::jmax (1, presetRows + (int) folder.folders.size());
        }

        // An entry's widest, so that this many columns side by side fit the screen.
        int widestIn (int columnCount) const
        {
            // The largest int means no limit and is passed on as it is. Otherwise 3 columns in
            // 1200 with a border of 4 leave 392 each.
            const auto perColumn = rows.menuWidth == std::numeric_limits<int>::max() ? rows.menuWidth : rows.menuWidth / columnCount - 2 * rows.border;
            // Names stay readable when many columns share a narrow screen, even if the menu then
            // grows wider than its room.
            return juce::jmax (rows.itemHeight * 4, perColumn);
        }

        // Looks through every level below, so each sub-menu on the way to the current preset is
        // ticked.
        bool containsCurrent (const FolderNode& folder) const
        {
            for (const auto* preset : folder.presets)
                if (preset->file == contents.currentFile)
                    return true;

            for (const auto& sub : folder.folders)
                if (containsCurrent (*sub))
                    return true;

            return false;
        }

        juce::PopupMenu folderMenu (const FolderNode& folder) const
        {
            juce::PopupMenu menu;
            ColumnFiller columns (menu, rows.columnHeight);
            // A sub-menu opens as a menu of its own, so its width is worked out afresh from its
            // own rows.
            addFolderContents (menu, columns, folder, widestIn (columnsFor (rowsOf (folder))));
            return menu;
        }

        void addFolderContents (juce::PopupMenu& menu, ColumnFiller& columns, const FolderNode& folder, int widest) const
        {
            const auto rowsNeeded = (int) (folder.presets.size() + folder.folders.size());

            // Only presets are split into ranges; the folders are listed one by one in either
            // case.
            if (rowsNeeded > rowsPerMenu())
                addPresetRanges (menu, columns, folder.presets, widest);
            else
                addPresets (menu, columns, folder.presets, widest);

            juce::StringArray folderNames;

            for (const auto& sub : folder.folders)
                folderNames.add (sub->name);

            const auto shown = PresetMenu::shownNames (folderNames, widest, measure);

            for (size_t i = 0; i < folder.folders.size(); ++i)
                columns.add (rows.itemHeight, [&] {
                    const auto& sub = *folder.folders[i];
                    menu.addSubMenu (shown[(int) i], folderMenu (sub), true, nullptr, containsCurrent (sub));
                });
        }

        void addPresets (juce::PopupMenu& menu, ColumnFiller& columns, const std::vector<const PresetMenu::UserPreset*>& presets, int widest) const
        {
            juce::StringArray names;

            for (const auto* preset : presets)
                names.add (preset->name);

            const auto shown = PresetMenu::shownNames (names, widest, measure);

            for (size_t i = 0; i < presets.size(); ++i)
            {
                const auto* preset = presets[i];
                columns.add (rows.itemHeight, [&] {
                    menu.addItem (shown[(int) i], true, preset->file == contents.currentFile,
                                  [load = actions.loadUserPreset, file = preset->file] { load (file); });
                });
            }
        }

        // Too many for one menu: runs of them, each a sub-menu named after its first and last.
        void addPresetRanges (juce::PopupMenu& menu, ColumnFiller& columns, const std::vector<const PresetMenu::UserPreset*>& presets, int widest) const
        {
            // Never 0, so the loop moves on. 200 presets at 84 give runs of 84, 84 and 32, in the
            // order of the contents, as nothing here sorts them.
            const auto perRange = (size_t) rowsPerMenu();

            for (size_t start = 0; start < presets.size(); start += perRange)
            {
                const std::vector<const PresetMenu::UserPreset*> range (presets.begin() + (std::ptrdiff_t) start,
                                                                        presets.begin() + (std::ptrdiff_t) juce::jmin (presets.size(), start + perRange));
                const auto title = rangeTitle (range.front()->name, range.back()->name, widest);
                const auto ticked = std::any_of (range.begin(), range.end(), [this] (const auto* p) { return p->file == contents.currentFile; });

                juce::PopupMenu sub;
                ColumnFiller subColumns (sub, rows.columnHeight);
                addPresets (sub, subColumns, range, widestIn (columnsFor ((int) range.size())));
                columns.add (rows.itemHeight, [&] { menu.addSubMenu (title, sub, true, nullptr, ticked); });
            }
        }

        // "First name - last name", each cut at its end as far as the pair must be.
        juce::String rangeTitle (const juce::String& first, const juce::String& last, int widest) const
        {
            const auto separator = juce::String (" - ");

            // Starts with both names whole and takes one more character off the longer ones each
            // time. "Airy Bells" and "Glass" become "Airy B… - Glass" at 6 and "Airy… - Glas…" at
            // 4.
            for (auto keep = juce::jmax (first.length(), last.length()); keep > 1; --keep)
            {
                const auto cut = [keep] (const juce::String& name) { return name.length() > keep ? name.substring (0, keep).trimEnd() + ellipsis : name; };
                const auto title = cut (first) + separator + cut (last);

                if (measure (title) <= widest)
                    return title;
            }

            // The last resort, two initials, is used without measuring it.
            return first.substring (0, 1) + separator + last.substring (0, 1);
        }

        const PresetMenu::Contents& contents;
        const PresetMenu::Rows& rows;
        const PresetMenu::Measure& measure;
        const PresetMenu::Actions& actions;
    };
}

PresetMenu::Rows PresetMenu::rowsFor (juce::LookAndFeel& lookAndFeel, int columnHeight, int screenWidth)
{
    // As JUCE measures them: a header is half as tall again as an item.
    Rows rows;
    auto width = 0;
    // Only the height is wanted here; the width of this sample text is dropped.
    lookAndFeel.getIdealPopupMenuItemSizeWithOptions ("Preset", false, -1, width, rows.itemHeight, juce::PopupMenu::Options());
    rows.headerHeight = rows.itemHeight + rows.itemHeight / 2;
    // Leaves room for a header and one item at least, so even a very low screen gets one row per
    // column.
    rows.columnHeight = juce::jmax (columnHeight, rows.headerHeight + rows.itemHeight);

    rows.border = lookAndFeel.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options());
    rows.menuWidth = screenWidth;
    return rows;
}

// The returned function refers to the look and feel, which must outlive it.
PresetMenu::Measure PresetMenu::measureWith (juce::LookAndFeel& lookAndFeel)
{
    // Made once: a new set of options asks the display where the mouse is, which for every
    // entry of a large library took longer than the rest of the menu.
    return [&lookAndFeel, options = juce::PopupMenu::Options()] (const juce::String& text) {
        auto width = 0;
        auto height = 0;
        lookAndFeel.getIdealPopupMenuItemSizeWithOptions (text, false, -1, width, height, options);
        return width;
    };
}

// Gives one text per name at the same index, which callers rely on to match entries to presets. A
// first pass shortens every name alike, and a second redoes those that came out the same.
juce::StringArray PresetMenu::shownNames (const juce::StringArray& names, int widestItem, const Measure& measure)
{
    juce::StringArray shown;

    for (const auto& name : names)
        shown.add (fitted (name, widestItem, 0.5f, measure));

    // Names that look alike once shortened: each shows the words where it first differs from
    // the others, after a few characters of its start.
    juce::StringArray resolved (shown);

    for (int i = 0; i < names.size(); ++i)
    {
        auto differsAt = -1;

        // Names that are truly equal are passed over, since no cut could tell them apart. The
        // longest shared start counts, so the text shown begins near where the name leaves its
        // closest twin. Comparing with shown, not resolved, keeps the result independent of the
        // order.
        for (int j = 0; j < names.size(); ++j)
            if (j != i && shown[j] == shown[i] && names[j] != names[i])
                differsAt = juce::jmax (differsAt, commonPrefixLength (names[i], names[j]));

        if (differsAt >= 0)
            resolved.set (i, fittedAround (names[i], differsAt, widestItem, measure));
    }

    return resolved;
}

juce::PopupMenu PresetMenu::create (const Contents& contents, const Rows& rows, const Measure& measure, const Actions& actions)
{
    return MenuBuilder (contents, rows, measure, actions).topLevel();
}
