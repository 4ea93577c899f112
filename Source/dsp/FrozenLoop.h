#pragma once

#include "StageSpec.h"

#include <algorithm>
#include <array>
#include <cstdint>

// Freeze: the loop's content goes round at exactly unity gain, nothing new let in. The frozen
// loop takes the tap straight back into the line, past every stage that would colour it on
// each trip: grit would dirty it and the feedback shaper squash it, the loop filters and the
// damping darken or thin it, and the diffuser smear it and move its timing. Only the wow and
// the drift (which move the tap) and the width's cross-feed still move it.
//
// The tap reads between samples wherever the wow puts it. Straight-line interpolation would
// dull the highs a little on every trip, so the frozen tap is a first-order all-pass at the
// same position instead: its gain is exactly one at every frequency, however far it reads
// between samples. Its newest sample is kept half a sample to one and a half after the
// position, where the all-pass's coefficient stays small and it settles within a few samples.
class FrozenLoop
{
public:
    static constexpr int latencyFrames = 0;

    // The tap of the loop's line, read again further back, is blended into the feedback at each
    // frame's hold. The line is read before the run writes to it.
    struct Run
    {
        PerChannel<const float> lines;
        int lineLength;
        // Where the loop's own tap reads, and how many samples further back the frozen tap lies.
        const std::int32_t* readIndex;
        const float* readFraction;
        int framesBehind;
        const float* hold;
        PerChannel<float> feedback;
        int channels, frames;
    };

    void prepare (const StageSpec&) noexcept { reset(); }

    void reset() noexcept
    {
        previous = {};
        holdBefore = 0.0f;
    }

    void process (const Run& run) noexcept
    {
        if (! holdsAny (run))
        {
            holdBefore = 0.0f;
            return;
        }

        for (int i = 0; i < run.frames; ++i)
            startsAt[(size_t) i] = startsAfresh (run.hold[i]);

        for (size_t c = 0; c < (size_t) run.channels; ++c)
        {
            for (int i = 0; i < run.frames; ++i)
            {
                const int index = wrap (run.readIndex[i] - run.framesBehind, run.lineLength);
                const float frozen = read (c, run.lines[c], run.lineLength, index, run.readFraction[i], startsAt[(size_t) i]);
                run.feedback[c][i] = blend (run.feedback[c][i], frozen, run.hold[i]);
            }
        }
    }

    // How much of the input still goes into the line while the loop is held or rings out.
    static float inputToLoop (float hold, float trails) noexcept { return (1.0f - hold) * (1.0f - trails); }

private:
    static bool holdsAny (const Run& run) noexcept
    {
        return std::any_of (run.hold, run.hold + run.frames, [] (float hold) { return hold > 0.0f; });
    }

    // Once per frame, with the frame's hold: whether the frozen tap starts afresh there, at the
    // first frame that holds the loop after one that did not.
    bool startsAfresh (float hold) noexcept
    {
        const bool fresh = hold > 0.0f && holdBefore <= 0.0f;
        holdBefore = hold;
        return fresh;
    }

    // The frozen tap of one channel at a whole sample of the line and the fraction of the next,
    // frame after frame. Starting afresh, the all-pass takes for its last output the
    // straight-line value a sample earlier, so that it does not start from a stale one.
    float read (size_t channel, const float* line, int length, int index, float fraction, bool fresh) noexcept
    {
        const int after = fraction < 0.5f ? 1 : 2;
        const int newest = wrap (index + after, length);
        const int older = wrap (index + after - 1, length);
        const float delay = (float) after - fraction;
        const float coefficient = (1.0f - delay) / (1.0f + delay);

        auto& last = previous[channel];

        if (fresh)
        {
            const float before = line[wrap (index - 1, length)];
            last = before + (line[index] - before) * fraction;
        }

        last = coefficient * line[newest] + line[older] - coefficient * last;
        return last;
    }

    // What goes back into the line: the loop's own feedback, or at hold 1 the frozen tap alone.
    static float blend (float feedback, float frozen, float hold) noexcept { return (1.0f - hold) * feedback + hold * frozen; }

    static int wrap (int index, int length) noexcept
    {
        if (index >= length)
            return index - length;

        return index < 0 ? index + length : index;
    }

    std::array<float, StageSpec::maximumChannels> previous {};
    std::array<bool, StageSpec::maximumRunFrames> startsAt {};
    float holdBefore = 0.0f;
};
