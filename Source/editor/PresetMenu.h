#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>
#include <vector>

// The menu the preset name opens: "Find Preset...", then the factory presets with "Init" at
// their head in one column, and the user's beside them: the preset folder's own presets, then
// each sub-folder as a sub-menu. The current preset is ticked once. However large the library,
// every menu keeps to a few columns no taller than the screen: a folder with more presets than
// they hold is split into sub-menus by range of names, and a name too wide for its column is
// shortened in the middle, keeping its start and end, so that entries still differ on screen.
namespace PresetMenu
{
    struct UserPreset
    {
        juce::String name;
        juce::String section; // the folder, relative to the preset folder, '/' between levels
        juce::File file;
    };

    struct Contents
    {
        juce::StringArray factory; // "Init" first
        std::vector<UserPreset> user;
        juce::String current;
        juce::File currentFile; // the user preset in use, if it is one
    };

    // Sizes in the menu's own units, before it is scaled onto the screen.
    struct Rows
    {
        int itemHeight = 22;
        int headerHeight = 33;
        int columnHeight = std::numeric_limits<int>::max(); // the most one column may hold
        int mostColumns = 4;                                // in one menu, the factory column included
        int menuWidth = std::numeric_limits<int>::max();    // the room for a menu's columns side by side
        int border = 0;                                     // on each side of every column
    };

    // How wide the look and feel makes the entry for a text.
    using Measure = std::function<int (const juce::String&)>;

    // The rows of a menu drawn by this look and feel on a screen of this size, in the menu's units.
    Rows rowsFor (juce::LookAndFeel& lookAndFeel, int columnHeight, int screenWidth);

    Measure measureWith (juce::LookAndFeel& lookAndFeel);

    // The names as entries show them: each as it is when it fits, else its start and end around
    // "…", with more of the end where that keeps two entries apart.
    juce::StringArray shownNames (const juce::StringArray& names, int widestItem, const Measure& measure);

    struct Actions
    {
        std::function<void (const juce::String&)> loadFactoryPreset;
        std::function<void (const juce::File&)> loadUserPreset;
        std::function<void()> findPreset;
    };

    juce::PopupMenu create (const Contents& contents, const Rows& rows, const Measure& measure, const Actions& actions);
}
