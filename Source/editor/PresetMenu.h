#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The menu the preset name opens: the factory presets, then the user's, with the current
// preset ticked once (in the user's part when a preset there has its name).
namespace PresetMenu
{
    struct Contents
    {
        juce::StringArray factory;
        juce::StringArray user;
        juce::String current;
    };

    using Load = std::function<void (const juce::String& name)>;

    juce::PopupMenu create (const Contents& contents, const Load& loadFactoryPreset, const Load& loadUserPreset);
}
