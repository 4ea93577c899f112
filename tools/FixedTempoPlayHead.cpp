/*
 * Computes the whole musical position from one sample count and a constant tempo. Nothing
 * accumulates between blocks, so the count may be set to any position.
 */
#include "FixedTempoPlayHead.h"

FixedTempoPlayHead::FixedTempoPlayHead (double beatsPerMinute, double rate)
    : bpm (beatsPerMinute),
      sampleRate (rate)
{
}

void FixedTempoPlayHead::setTimeInSamples (juce::int64 samplePosition) noexcept
{
    timeInSamples = samplePosition;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    constexpr int beatsPerBar = 4;

    const auto seconds = (double) timeInSamples / sampleRate;
    const auto quarterNotes = seconds * bpm / 60.0;

    PositionInfo position;
    position.setBpm (bpm);
    position.setTimeSignature (TimeSignature { beatsPerBar, 4 });
    position.setTimeInSamples (timeInSamples);
    position.setTimeInSeconds (seconds);
    position.setPpqPosition (quarterNotes);
    // At 120 BPM, 3 seconds are 6 quarter notes: the last bar began at floor (6 / 4) * 4 = 4, and
    // one full bar has passed.
    position.setPpqPositionOfLastBarStart (std::floor (quarterNotes / beatsPerBar) * beatsPerBar);
    position.setBarCount ((juce::int64) (quarterNotes / beatsPerBar));
    position.setIsPlaying (true);
    return position;
}
