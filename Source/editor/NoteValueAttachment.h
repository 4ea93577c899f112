#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// Binds a knob to the note value, longest note at the left end and shortest at the right.
// The choice list keeps its historic order (the dotted values at its end), so the knob does
// not stand at the choice index itself: it stands at the note's place by length, and turning
// it steps through the notes in musical order.
class NoteValueAttachment : private juce::Slider::Listener
{
public:
    NoteValueAttachment (juce::RangedAudioParameter& subdivision, juce::Slider& knob);
    ~NoteValueAttachment() override;

    // The knob's range: one step per note value.
    static void setKnobRange (juce::Slider& knob);

    // The knob position of a choice index, and the choice index at a knob position.
    static double positionOf (int choiceIndex);
    static int choiceAt (double knobPosition);

private:
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& knob;
    juce::ParameterAttachment attachment;
    bool settingKnob = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoteValueAttachment)
};
