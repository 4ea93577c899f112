#pragma once

#include <array>

// What every stage of the signal path is prepared with, and the shape of the runs it takes.
// Each stage has prepare (spec), which alone may allocate; reset(), silence and every state
// back at its start; process (run), its work over a run of frames, described by the stage's
// own Run (pointers to each channel's samples and to the rows of per-frame controls it reads);
// and latencyFrames, how late its output comes against its input. A run is at most
// maximumRunFrames long, and stages that take four frames at a time may read and write up to
// three frames past its end (the rows are that much longer; those lanes are dropped).
struct StageSpec
{
    static constexpr int maximumChannels = 2;
    static constexpr int maximumRunFrames = 32;

    double sampleRate = 48000.0;
    int numChannels = maximumChannels;

    float rate() const noexcept { return (float) sampleRate; }
};

// Each channel's samples of a run.
template <typename Sample>
using PerChannel = std::array<Sample*, StageSpec::maximumChannels>;
