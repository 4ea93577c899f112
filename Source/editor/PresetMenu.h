#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <limits>

// The menu the preset name opens: the factory presets in one column and the user's beside
// them, with the current preset ticked once (in the user's part when a preset there has its
// name). A part too long for the screen goes on in further columns, so the menu never has to
// scroll and is never taller than the screen.
namespace PresetMenu
{
    struct Contents
    {
        juce::StringArray factory;
        juce::StringArray user;
        juce::String current;
    };

    // Heights in the menu's own units, before it is scaled onto the screen.
    struct Rows
    {
        int itemHeight = 22;
        int headerHeight = 33;
        int columnHeight = std::numeric_limits<int>::max(); // the most one column may hold
    };

    // The rows of a menu drawn by this look and feel, in a column no taller than this.
    Rows rowsFor (juce::LookAndFeel& lookAndFeel, int columnHeight);

    using Load = std::function<void (const juce::String& name)>;

    juce::PopupMenu create (const Contents& contents, const Rows& rows, const Load& loadFactoryPreset, const Load& loadUserPreset);
}
