#pragma once

#include "editor/ChromeButtons.h"
#include "editor/KnobTable.h"
#include "editor/NoteValueAttachment.h"
#include "editor/TempoEntry.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The six titled columns of two knobs and the mix column, built from the knob table, with the
// tempo-sync toggle and the tempo entry beside the delay-time knob, and the loop's Freeze and
// the bypass's Trails switches above and below the mix knob. Every knob is bound to
// its parameter; the delay-time knob serves the free time or, with sync on, the note value.
// The component spans the whole window, so that the panels' shadows are not cut off, and lets
// clicks between its controls through to the window.
class KnobPanels : public juce::Component,
                   private juce::AudioProcessorValueTreeState::Listener
{
public:
    // The tempo entry is owned by the window, which also decides when it shows.
    KnobPanels (juce::AudioProcessorValueTreeState& parameters, juce::LookAndFeel& knobLookAndFeel, TempoEntry& tempoEntry);
    ~KnobPanels() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Slider& knob (const char* parameterId) { return knobs[KnobTable::indexOf (parameterId)].slider; }

    // Whether tempo sync is on in these parameters.
    static bool isSyncOn (juce::AudioProcessorValueTreeState& state);

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // The attachment comes last, so it goes before the controls it serves; the delay-time
    // knob has none of its own, tempo sync binds it.
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<SliderAttachment> attachment;
    };

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    void updateDelayTimeBinding();
    void refreshDelayTimeReadout();

    juce::AudioProcessorValueTreeState& parameters;
    TempoEntry& tempoEntry;

    ChromeTextButton syncButton;
    ChromeTextButton freezeButton, trailsButton;

    // At the same places as their specs in the knob table.
    std::array<Knob, KnobTable::knobs.size()> knobs;

    // Tempo sync rebinds this knob, so it is treated apart from the rest.
    juce::Slider& delayTimeKnob = knobs[KnobTable::indexOf (ParameterIds::delayTime)].slider;

    std::unique_ptr<ButtonAttachment> syncAttachment, freezeAttachment, trailsAttachment;
    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    std::unique_ptr<NoteValueAttachment> subdivisionAttachment;

    bool lastSyncState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KnobPanels)
};
