#pragma once

#include "Lanes.h"
#include "StageSpec.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// Reading a line between its samples: a read position wrapped into [0, length), and the
// straight line between the two samples around it. The delay line's positions are doubles, the
// diffuser's short buffers' floats.
namespace LineReading
{
    template <typename Position>
    Position wrapPosition (Position position, int length) noexcept
    {
        const auto wrappedLength = (Position) length;

        while (position < 0)
            position += wrappedLength;

        while (position >= wrappedLength)
            position -= wrappedLength;

        return position;
    }

    // The position is already wrapped into [0, length), so the next index wraps by a comparison.
    template <typename Position>
    float readInterpolated (const float* line, int length, Position position) noexcept
    {
        const auto index = (int) position;
        const float current = line[index];
        const float next = line[index + 1 == length ? 0 : index + 1];
        return current + (next - current) * (float) (position - (Position) index);
    }
}

// One delay line per processed channel, all of one length and written at one position, which
// advances once per frame: the loop's beginning, where the tap reads, and its end, where the
// loop's signal goes back in. Its memory is taken by prepare alone.
class DelayLine
{
public:
    static constexpr int latencyFrames = 0;
    static constexpr double seconds = 9.0;

    // A spec without a usable rate leaves a line of one sample, which takes no frames.
    void prepare (const StageSpec& spec)
    {
        length = std::max (1, (int) (spec.sampleRate * seconds));
        channels = std::clamp (spec.numChannels, 1, StageSpec::maximumChannels);
        samples.assign ((size_t) channels * (size_t) length, 0.0f);
        writePosition = 0;
    }

    void reset() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        writePosition = 0;
    }

    bool canTakeFrames() const noexcept { return length > 1; }
    int getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return channels; }
    int getWritePosition() const noexcept { return writePosition; }

    float* channel (int index) noexcept { return samples.data() + (size_t) index * (size_t) length; }
    const float* channel (int index) const noexcept { return samples.data() + (size_t) index * (size_t) length; }

    // Where four frames' taps read: a whole sample and the fraction of the next one to take,
    // and how far behind the write position that lies.
    struct Taps
    {
        Lanes::Int4 index;
        Lanes::Float4 fraction, lag;
    };

    // Each tap lies this many samples behind the frame's write position, moved by the drift and
    // the wow. The whole samples and the fraction are kept apart: summed as one float, the
    // fraction would coarsen to 1/32 of a sample near the end of a nine-second line at 48 kHz,
    // and to 1/8 at 192 kHz.
    Taps taps (Lanes::Float4 framePosition, Lanes::Float4 tapDistance, Lanes::Float4 drift, Lanes::Float4 wow) const noexcept
    {
        using Lanes::select;
        const auto floatLength = (float) length;
        const auto wholeTap = Lanes::floor (tapDistance);
        const auto offset = (wholeTap - tapDistance) + drift + wow;
        const auto wholeOffset = Lanes::floor (offset);

        auto index = framePosition - wholeTap + wholeOffset;
        index = select (index < 0.0f, index + floatLength, select (index >= floatLength, index - floatLength, index));

        // Only at sample rates far below any in use can the wow reach further than one line.
        if (Lanes::any ((index < 0.0f) | (index >= floatLength)))
            for (int lane = 0; lane < Lanes::width; ++lane)
                index[lane] = LineReading::wrapPosition (index[lane], length);

        const auto fraction = offset - wholeOffset;
        const auto lag = (framePosition - index) - fraction;
        return { __builtin_convertvector(index, Lanes::Int4), fraction, select (lag > 0.0f, lag, lag + floatLength) };
    }

    // Each channel's taps for a run: at each frame a whole sample inside the line and the
    // fraction of the next, which taps() gave.
    struct ReadRun
    {
        const std::int32_t* index;
        const float* fraction;
        PerChannel<float> taps;
        int channels, frames;
    };

    void read (const ReadRun& run) const noexcept
    {
        for (int c = 0; c < run.channels; ++c)
        {
            const float* line = channel (c % channels);

            for (int i = 0; i < run.frames; ++i)
                run.taps[(size_t) c][i] = read (line, run.index[i], run.fraction[i]);
        }
    }

    // Each channel's run of samples into its line from the write position on, wrapping at the end
    // of the line; the write position then moves past them. Every tap of the run has read already.
    struct WriteRun
    {
        PerChannel<const float> samples;
        int channels, frames;
    };

    void write (const WriteRun& run) noexcept
    {
        const int beforeEnd = std::min (run.frames, length - writePosition);

        for (int c = 0; c < run.channels; ++c)
        {
            const float* source = run.samples[(size_t) c];
            float* line = channel (c % channels);
            std::copy (source, source + beforeEnd, line + writePosition);
            std::copy (source + beforeEnd, source + run.frames, line);
        }

        writePosition += run.frames;

        while (writePosition >= length)
            writePosition -= length;
    }

private:
    float read (const float* line, int index, float fraction) const noexcept
    {
        const float current = line[index];
        const float next = line[index + 1 == length ? 0 : index + 1];
        return current + (next - current) * fraction;
    }

    std::vector<float> samples;
    int length = 0, channels = 0, writePosition = 0;
};
