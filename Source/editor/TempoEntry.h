#pragma once

#include "editor/ChromeButtons.h"
#include "editor/TapTempo.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

// The tempo the delay syncs to when no host gives one: a readout the user can click to type
// a tempo into, and a TAP button. Both set the hidden "bpm" parameter. A run of taps is one
// gesture, held from the first tempo it gives until the taps stop, so it is one undo step.
class TempoEntry : public juce::Component,
                   private juce::Timer
{
public:
    // isWanted tells, whenever asked, whether the entry should show at all.
    TempoEntry (juce::RangedAudioParameter& bpm, std::function<bool()> isWanted);
    ~TempoEntry() override;

    void resized() override;

    // Shows or hides the entry as isWanted says.
    void refreshVisibility();

    // A tap at this time, in seconds on any steady clock.
    void tap (double timeSeconds);

    // A tap now, as the TAP button and the keyboard give it.
    void tapNow();

    // Ends a run of taps when the next tap would start a new one.
    void finishTappingIfIdle (double timeSeconds);

    // Text as the user types it: a number, with or without "BPM". Anything without a
    // number leaves the tempo as it was.
    void typeTempo (const juce::String& text);

    // Opens the readout for typing.
    void startTyping();

    juce::String readoutText() const;

    static std::optional<float> parseTempo (const juce::String& text);
    static juce::String formatTempo (float beatsPerMinute);

private:
    void timerCallback() override;
    void showTempo (float beatsPerMinute);
    static double now();

    std::function<bool()> isWanted;

    ChromeActionButton tapButton;
    juce::Label tempoLabel;

    TapTempo taps;
    bool tapGestureOpen = false;

    juce::ParameterAttachment attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoEntry)
};
