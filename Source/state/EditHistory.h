#pragma once

#include "state/SettingsSnapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// What the user changed in the editor, step by step, to be undone and redone. It lives
// with the processor, so closing the window keeps it. A knob drag or a click on the sync
// toggle is one step: the controls wrap their changes in parameter gestures, and a gesture
// is what makes a step, so host automation, which comes without one, never does. Larger
// changes (a preset load, an A/B switch) are run through perform or added as a whole.
class EditHistory : private juce::AudioProcessorListener
{
public:
    struct Step
    {
        std::function<void()> undo, redo;
    };

    // The oldest steps are dropped beyond this.
    static constexpr size_t capacity = 200;

    EditHistory (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state, PresetLibrary& library);
    ~EditHistory() override;

    // Runs a change and keeps whatever it did to the parameters and the preset name as one step.
    void perform (const std::function<void()>& change);

    // Keeps a step whose change has already been made.
    void add (Step step);

    bool canUndo() const;
    bool canRedo() const;
    bool undo();
    bool redo();

    // Forgets every step. A host restoring its state calls this from a thread of its own.
    void clear();

private:
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    std::optional<size_t> tableIndexOf (int processorParameterIndex) const;
    bool isRecordingGestures() const;
    Step stepBetween (const SettingsSnapshot& before, const SettingsSnapshot& after);
    std::optional<Step> takeStep (bool forUndo);
    void replay (const std::function<void()>& change);

    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& state;
    PresetLibrary& library;

    mutable std::mutex stepsMutex;
    std::vector<Step> steps;
    size_t position = 0; // steps before it can be undone, the rest redone

    // The gesture in progress, on the message thread: where it started and what it touched.
    int openGestures = 0;
    SettingsSnapshot gestureStart;
    std::array<bool, Parameters::count> touched {};

    // Above zero while the history itself changes the settings, whose gestures are not new steps.
    int quietDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditHistory)
};
