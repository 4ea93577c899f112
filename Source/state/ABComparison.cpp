/*
 * Keeps one set of settings live and the other as a snapshot, and trades their places. Switching
 * runs the exchange at once and then records it, while copying either replaces the waiting
 * snapshot or loads it into the live settings.
 */
#include "state/ABComparison.h"

ABComparison::ABComparison (juce::AudioProcessorValueTreeState& stateToCompare, PresetLibrary& libraryToFollow,
                            EditHistory& historyToRecordIn)
    : state (stateToCompare),
      library (libraryToFollow),
      history (historyToRecordIn)
{
}

void ABComparison::switchTo (Set set)
{
    if (set == activeSet)
        return;

    // Switching back is the exact inverse of switching, whatever happened in between.
    exchange();
    // Added rather than performed, since the exchange has already run and perform's snapshots
    // would not carry activeSet or inactiveSet.
    history.add ({ [this] { exchange(); }, [this] { exchange(); } });
}

void ABComparison::copy (Set from, Set to)
{
    if (from == to)
        return;

    if (from == activeSet)
    {
        // May be empty, in which case undoing the copy returns to having no other set.
        const auto previous = inactiveSet;
        const auto copied = SettingsSnapshot::capture (state, library);
        keepInactive (copied);
        history.add ({ [this, previous] { keepInactive (previous); }, [this, copied] { keepInactive (copied); } });
        return;
    }

    // An empty other set stands for a copy of the live settings, so there is nothing to load.
    if (inactiveSet.has_value())
        history.perform ([this, loaded = *inactiveSet] { loaded.apply (state, library); });
}

void ABComparison::exchange()
{
    // Captured before the apply below overwrites the live settings.
    const auto leaving = SettingsSnapshot::capture (state, library);

    if (inactiveSet.has_value())
        inactiveSet->apply (state, library);

    inactiveSet = leaving;
    activeSet = activeSet == Set::a ? Set::b : Set::a;
}

void ABComparison::keepInactive (std::optional<SettingsSnapshot> set)
{
    inactiveSet = std::move (set);
}
