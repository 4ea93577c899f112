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

        template <typename AddRow>
        void add (int rowHeight, AddRow addRow)
        {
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
        std::vector<const PresetMenu::UserPreset*> presets;
        std::vector<std::unique_ptr<FolderNode>> folders;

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
        const auto fromEnd = juce::jlimit (0, keep, juce::roundToInt ((float) keep * endShare));
        return text.substring (0, keep - fromEnd).trimEnd() + ellipsis + text.getLastCharacters (fromEnd).trimStart();
    }

    juce::String fitted (const juce::String& text, int widestItem, float endShare, const PresetMenu::Measure& measure)
    {
        if (measure (text) <= widestItem)
            return text;

        auto low = 0;
        auto high = text.length() - 1;

        while (low < high)
        {
            const auto middle = (low + high + 1) / 2;

            if (measure (shortened (text, middle, endShare)) <= widestItem)
                low = middle;
            else
                high = middle - 1;
        }

        return shortened (text, low, endShare);
    }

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

            columns.add (rows.itemHeight, [&] { menu.addItem ("Find Preset...", actions.findPreset); });
            columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("Factory"); });

            const auto factoryShown = PresetMenu::shownNames (contents.factory, rows.widestItem, measure);
            const auto userHasCurrent = contents.currentFile != juce::File();

            for (int i = 0; i < contents.factory.size(); ++i)
            {
                const auto name = contents.factory[i];
                columns.add (rows.itemHeight, [&] {
                    menu.addItem (factoryShown[i], true, ! userHasCurrent && name == contents.current,
                                  [load = actions.loadFactoryPreset, name] { load (name); });
                });
            }

            columns.startColumn();
            columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("User"); });

            if (contents.user.empty())
                columns.add (rows.itemHeight, [&] { menu.addItem ("No presets of your own yet", false, false, nullptr); });

            const auto tree = folderTree (contents.user);
            addFolderContents (menu, columns, tree);
            return menu;
        }

    private:
        int rowsPerColumn() const { return juce::jmax (1, (rows.columnHeight - rows.headerHeight) / juce::jmax (1, rows.itemHeight)); }
        int rowsPerMenu() const { return rowsPerColumn() * juce::jmax (1, rows.mostColumns); }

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
            addFolderContents (menu, columns, folder);
            return menu;
        }

        void addFolderContents (juce::PopupMenu& menu, ColumnFiller& columns, const FolderNode& folder) const
        {
            const auto rowsNeeded = (int) (folder.presets.size() + folder.folders.size());

            if (rowsNeeded > rowsPerMenu())
                addPresetRanges (menu, columns, folder.presets);
            else
                addPresets (menu, columns, folder.presets);

            juce::StringArray folderNames;

            for (const auto& sub : folder.folders)
                folderNames.add (sub->name);

            const auto shown = PresetMenu::shownNames (folderNames, rows.widestItem, measure);

            for (size_t i = 0; i < folder.folders.size(); ++i)
                columns.add (rows.itemHeight, [&] {
                    const auto& sub = *folder.folders[i];
                    menu.addSubMenu (shown[(int) i], folderMenu (sub), true, nullptr, containsCurrent (sub));
                });
        }

        void addPresets (juce::PopupMenu& menu, ColumnFiller& columns, const std::vector<const PresetMenu::UserPreset*>& presets) const
        {
            juce::StringArray names;

            for (const auto* preset : presets)
                names.add (preset->name);

            const auto shown = PresetMenu::shownNames (names, rows.widestItem, measure);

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
        void addPresetRanges (juce::PopupMenu& menu, ColumnFiller& columns, const std::vector<const PresetMenu::UserPreset*>& presets) const
        {
            const auto perRange = (size_t) rowsPerMenu();

            for (size_t start = 0; start < presets.size(); start += perRange)
            {
                const std::vector<const PresetMenu::UserPreset*> range (presets.begin() + (std::ptrdiff_t) start,
                                                                        presets.begin() + (std::ptrdiff_t) juce::jmin (presets.size(), start + perRange));
                const auto title = fitted (range.front()->name + " - " + range.back()->name, rows.widestItem, 0.5f, measure);
                const auto ticked = std::any_of (range.begin(), range.end(), [this] (const auto* p) { return p->file == contents.currentFile; });

                juce::PopupMenu sub;
                ColumnFiller subColumns (sub, rows.columnHeight);
                addPresets (sub, subColumns, range);
                columns.add (rows.itemHeight, [&] { menu.addSubMenu (title, sub, true, nullptr, ticked); });
            }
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
    lookAndFeel.getIdealPopupMenuItemSizeWithOptions ("Preset", false, -1, width, rows.itemHeight, juce::PopupMenu::Options());
    rows.headerHeight = rows.itemHeight + rows.itemHeight / 2;
    rows.columnHeight = juce::jmax (columnHeight, rows.headerHeight + rows.itemHeight);

    // The factory column and the user's columns side by side, each with its border, fit the
    // screen's width.
    const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options());
    rows.widestItem = juce::jmax (rows.itemHeight * 4, screenWidth / (rows.mostColumns + 1) - 2 * border);
    return rows;
}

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

juce::StringArray PresetMenu::shownNames (const juce::StringArray& names, int widestItem, const Measure& measure)
{
    juce::StringArray shown;

    for (const auto& name : names)
        shown.add (fitted (name, widestItem, 0.5f, measure));

    // Two names that differ only in their middle: more of the end tells them apart.
    for (const auto endShare : { 0.7f, 0.9f })
    {
        for (int i = 0; i < shown.size(); ++i)
        {
            const auto clash = [&] {
                for (int j = 0; j < shown.size(); ++j)
                    if (j != i && shown[j] == shown[i] && names[j] != names[i])
                        return true;

                return false;
            }();

            if (clash)
                shown.set (i, fitted (names[i], widestItem, endShare, measure));
        }
    }

    return shown;
}

juce::PopupMenu PresetMenu::create (const Contents& contents, const Rows& rows, const Measure& measure, const Actions& actions)
{
    return MenuBuilder (contents, rows, measure, actions).topLevel();
}
