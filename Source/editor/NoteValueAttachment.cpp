/*
 * Keeps a knob and a choice parameter in step in both directions. A parameter change sets the knob
 * while settingKnob is true, which stops sliderValueChanged from writing the value back. A knob
 * change goes through choiceAt to the parameter.
 */
#include "editor/NoteValueAttachment.h"

#include "dsp/ParameterTable.h"

NoteValueAttachment::NoteValueAttachment (juce::RangedAudioParameter& subdivision, juce::Slider& knobToBind)
    : knob (knobToBind),
      attachment (subdivision, [this] (float choice) {
          const juce::ScopedValueSetter<bool> guard (settingKnob, true);
          knob.setValue (positionOf (juce::roundToInt (choice)), juce::sendNotificationSync);
      })
{
    setKnobRange (knob);
    // The range must be set first, or the initial position could be clamped to the slider's old
    // range.
    attachment.sendInitialUpdate();
    knob.addListener (this);
}

NoteValueAttachment::~NoteValueAttachment()
{
    knob.removeListener (this);
}

void NoteValueAttachment::setKnobRange (juce::Slider& knob)
{
    knob.setRange (0.0, (double) (Subdivisions::count - 1), 1.0);
    knob.setSkewFactor (1.0, false);
}

double NoteValueAttachment::positionOf (int choiceIndex)
{
    // A negative position, for a choice not found, becomes 0, the left end.
    return (double) juce::jmax (0, Subdivisions::positionByLength (choiceIndex));
}

int NoteValueAttachment::choiceAt (double knobPosition)
{
    return Subdivisions::byLength[(size_t) juce::jlimit (0, Subdivisions::count - 1, juce::roundToInt (knobPosition))];
}

// As JUCE's own slider attachment does: a drag's steps go inside the gesture it opened.
void NoteValueAttachment::sliderValueChanged (juce::Slider*)
{
    if (! settingKnob)
        attachment.setValueAsPartOfGesture ((float) choiceAt (knob.getValue()));
}

void NoteValueAttachment::sliderDragStarted (juce::Slider*) { attachment.beginGesture(); }
void NoteValueAttachment::sliderDragEnded (juce::Slider*) { attachment.endGesture(); }
