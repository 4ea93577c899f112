#include "editor/PresetMenu.h"

juce::PopupMenu PresetMenu::create (const Contents& contents, const Load& loadFactoryPreset, const Load& loadUserPreset)
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    for (const auto& name : contents.factory)
        menu.addItem (name, true, name == contents.current && ! contents.user.contains (name),
                      [loadFactoryPreset, name] { loadFactoryPreset (name); });

    menu.addSectionHeader ("User");

    if (contents.user.isEmpty())
        menu.addItem ("No presets in the folder", false, false, nullptr);

    for (const auto& name : contents.user)
        menu.addItem (name, true, name == contents.current, [loadUserPreset, name] { loadUserPreset (name); });

    return menu;
}
