#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <optional>

// The host's tempo and transport, as time:Position objects on the event input tell them, given
// to the processor as its play head. A host sends a position when something changes, so the
// last one stays in force and its frame moves on with every block at the speed it gave.
class HostTransport : public juce::AudioPlayHead
{
public:
    explicit HostTransport (const LV2_URID_Map& map);

    // Takes the last position in the block's events, if any.
    void read (const LV2_Atom_Sequence& events) noexcept;

    // The block has been played.
    void advance (uint32_t numFrames) noexcept;

    void setSampleRate (double newSampleRate) noexcept { sampleRate = newSampleRate; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    struct Known
    {
        std::optional<double> bpm, bar, barBeat, beatsPerBar, frame;
        std::optional<int> beatUnit;
        double speed = 0.0;
    };

    void readPosition (const LV2_Atom_Object& position) noexcept;
    std::optional<double> numberIn (const LV2_Atom* atom) const noexcept;

    struct Urids
    {
        LV2_URID atomBlank, atomObject, atomFloat, atomDouble, atomInt, atomLong;
        LV2_URID position, bar, barBeat, beatUnit, beatsPerBar, beatsPerMinute, frame, speed;
    };

    Urids urids;
    Known known;
    bool anyPosition = false;
    double sampleRate = 48000.0;
};
