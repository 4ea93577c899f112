#pragma once

#include "state/EditHistory.h"
#include "state/SettingsSnapshot.h"

#include <optional>

// Two complete sets of settings to compare, A and B. The active set is the live settings;
// the other waits here, for the session only (a host project keeps the active one). The
// other set comes into being as a copy of the live settings the first time it is needed.
// Every switch and copy is one step of the edit history.
class ABComparison
{
public:
    enum class Set
    {
        a,
        b
    };

    ABComparison (juce::AudioProcessorValueTreeState& state, PresetLibrary& library, EditHistory& history);

    Set active() const noexcept { return activeSet; }

    // Loads the other set, as a preset load does, and keeps the live settings as the set left.
    void switchTo (Set set);

    // Copying onto the active set loads it; copying onto the other set only keeps it.
    void copy (Set from, Set to);

private:
    void exchange();
    void keepInactive (std::optional<SettingsSnapshot> set);

    juce::AudioProcessorValueTreeState& state;
    PresetLibrary& library;
    EditHistory& history;

    Set activeSet = Set::a;
    std::optional<SettingsSnapshot> inactiveSet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ABComparison)
};
