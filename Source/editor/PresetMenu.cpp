/*
 * Builds the two-part preset popup in a single top-to-bottom pass. The row heights measured in
 * rowsFor go to create, where ColumnFiller counts the height used in the current column and breaks
 * the column before a row that would overflow it. The finished menu is returned by value, and its
 * items call the load callbacks later.
 */
#include "editor/PresetMenu.h"

namespace
{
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
            // A row taller than the limit still goes into an empty column, so no column is left
            // blank. With a limit of 77, a 33 header and two 22 items fill it exactly and a third
            // item starts a new one.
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
}

PresetMenu::Rows PresetMenu::rowsFor (juce::LookAndFeel& lookAndFeel, int columnHeight)
{
    // As JUCE measures them: a header is half as tall again as an item.
    Rows rows;
    auto width = 0;
    lookAndFeel.getIdealPopupMenuItemSizeWithOptions ("Preset", false, -1, width, rows.itemHeight, juce::PopupMenu::Options());
    rows.headerHeight = rows.itemHeight + rows.itemHeight / 2;
    // Leaves room for a header and one item, so a header never stands alone in its column.
    rows.columnHeight = juce::jmax (columnHeight, rows.headerHeight + rows.itemHeight);
    return rows;
}

juce::PopupMenu PresetMenu::create (const Contents& contents, const Rows& rows, const Load& loadFactoryPreset, const Load& loadUserPreset)
{
    juce::PopupMenu menu;
    ColumnFiller columns (menu, rows.columnHeight);

    columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("Factory"); });

    for (const auto& name : contents.factory)
        columns.add (rows.itemHeight, [&] {
            // The lambda below copies the callback and name, because it runs after create has
            // returned.
            menu.addItem (name, true, name == contents.current && ! contents.user.contains (name),
                          [loadFactoryPreset, name] { loadFactoryPreset (name); });
        });

    columns.startColumn();
    columns.add (rows.headerHeight, [&] { menu.addSectionHeader ("User"); });

    if (contents.user.isEmpty())
        columns.add (rows.itemHeight, [&] { menu.addItem ("No presets of your own yet", false, false, nullptr); });

    for (const auto& name : contents.user)
        columns.add (rows.itemHeight, [&] {
            menu.addItem (name, true, name == contents.current, [loadUserPreset, name] { loadUserPreset (name); });
        });

    return menu;
}
