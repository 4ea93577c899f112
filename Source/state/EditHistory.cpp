/*
 * Records changes as pairs of undo and redo functions in one list with a cursor. Steps arrive
 * whole through add, from perform's before and after snapshots, or from parameter gestures
 * reported by the processor. Undo and redo take a step under the mutex and run it with gesture
 * recording switched off. The mutex guards only the list and its cursor; the gesture fields rely
 * on staying on the message thread.
 */
#include "state/EditHistory.h"

EditHistory::EditHistory (juce::AudioProcessor& processorToFollow, juce::AudioProcessorValueTreeState& stateToChange,
                          PresetLibrary& libraryToChange)
    : processor (processorToFollow),
      state (stateToChange),
      library (libraryToChange)
{
    processor.addListener (this);
}

EditHistory::~EditHistory()
{
    processor.removeListener (this);
}

//==============================================================================
void EditHistory::perform (const std::function<void()>& change)
{
    const auto before = SettingsSnapshot::capture (state, library);
    // Run through replay so that gestures the change sets off do not add steps of their own beside
    // this one.
    replay (change);
    const auto after = SettingsSnapshot::capture (state, library);

    // A change without effect adds nothing, which also leaves the steps waiting to be redone in
    // place.
    if (after != before)
        add (stepBetween (before, after));
}

void EditHistory::add (Step step)
{
    const std::scoped_lock lock (stepsMutex);
    // Drops the undone steps, which no longer follow from the present settings: with five steps
    // and position 3, the last two go and the new one becomes the fourth.
    steps.resize (position);
    steps.push_back (std::move (step));

    if (steps.size() > capacity)
        steps.erase (steps.begin(), steps.begin() + (std::ptrdiff_t) (steps.size() - capacity));

    // Set after the trimming, so that the cursor stands behind the new step even when old ones
    // were erased.
    position = steps.size();
}

bool EditHistory::canUndo() const
{
    const std::scoped_lock lock (stepsMutex);
    return position > 0;
}

bool EditHistory::canRedo() const
{
    const std::scoped_lock lock (stepsMutex);
    return position < steps.size();
}

bool EditHistory::undo()
{
    const auto step = takeStep (true);

    if (step.has_value())
        replay (step->undo);

    return step.has_value();
}

bool EditHistory::redo()
{
    const auto step = takeStep (false);

    if (step.has_value())
        replay (step->redo);

    return step.has_value();
}

void EditHistory::clear()
{
    const std::scoped_lock lock (stepsMutex);
    steps.clear();
    position = 0;
}

//==============================================================================
// The step is copied out and the cursor moved under the lock; it runs after, unlocked, as
// the parameters it sets call listeners of every kind.
std::optional<EditHistory::Step> EditHistory::takeStep (bool forUndo)
{
    const std::scoped_lock lock (stepsMutex);

    if (forUndo ? position == 0 : position >= steps.size())
        return std::nullopt;

    // Undo steps back before reading and redo reads before stepping on, so both meet the same
    // step: from position 3, undo takes steps[2] and leaves 2, and redo takes steps[2] again and
    // restores 3.
    if (forUndo)
        return steps[--position];

    return steps[position++];
}

void EditHistory::replay (const std::function<void()>& change)
{
    // A depth rather than a flag, so that a replay inside another does not switch recording back
    // on when it ends.
    ++quietDepth;
    change();
    --quietDepth;
}

EditHistory::Step EditHistory::stepBetween (const SettingsSnapshot& before, const SettingsSnapshot& after)
{
    return { [this, before, after] { before.applyWhereDifferent (after, state, library); },
             [this, before, after] { after.applyWhereDifferent (before, state, library); } };
}

//==============================================================================
std::optional<size_t> EditHistory::tableIndexOf (int processorParameterIndex) const
{
    const auto& parameters = processor.getParameters();

    if (! juce::isPositiveAndBelow (processorParameterIndex, parameters.size()))
        return std::nullopt;

    // The host's index counts the processor's parameters, so the way to the table goes through the
    // id; a parameter without an id, or with one the table lacks, gives no index.
    if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (parameters[processorParameterIndex]))
        if (const auto index = Parameters::indexOf (withId->paramID.toStdString()); index < Parameters::count)
            return index;

    return std::nullopt;
}

// Gestures come from controls on the message thread; one begun elsewhere is not a person's.
bool EditHistory::isRecordingGestures() const
{
    return quietDepth == 0 && juce::MessageManager::existsAndIsCurrentThread();
}

void EditHistory::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    const auto index = tableIndexOf (parameterIndex);

    if (! isRecordingGestures() || ! index.has_value())
        return;

    // Only the first of overlapping gestures takes the snapshot; a later one just adds its
    // parameter to those touched.
    if (openGestures++ == 0)
    {
        gestureStart = SettingsSnapshot::capture (state, library);
        touched = {};
    }

    touched[*index] = true;
}

// Two controls held at once make one step, finished when the last lets go. Only the
// parameters the gestures touched go into it.
void EditHistory::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    // An end can arrive whose begin was ignored, for instance during a replay; the check for zero
    // keeps it from driving the count negative.
    if (! isRecordingGestures() || ! tableIndexOf (parameterIndex).has_value() || openGestures == 0)
        return;

    if (--openGestures > 0)
        return;

    // Starting from gestureStart keeps out what automation moved on other parameters during the
    // drag.
    const auto after = gestureStart.withParametersFrom (SettingsSnapshot::capture (state, library), touched);

    if (after != gestureStart)
        add (stepBetween (gestureStart, after));
}
