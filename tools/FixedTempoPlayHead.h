#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// A transport that plays at one tempo in 4/4 from the start of the render, moved on
// by the host before every block.
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead (double beatsPerMinute, double sampleRate);

    void setTimeInSamples (juce::int64 samplePosition) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    double bpm, sampleRate;
    juce::int64 timeInSamples = 0;
};
