#pragma once

#include "SignalStages.h"

#include <algorithm>
#include <vector>

// One delay line per processed channel, all of one length and written at one position,
// which advances once per frame. Its memory is taken by prepare alone.
class DelayLine
{
public:
    void prepare (int numChannels, int newLength)
    {
        length = newLength;
        channels = numChannels;
        samples.assign ((size_t) channels * (size_t) length, 0.0f);
        writePosition = 0;
    }

    void reset() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        writePosition = 0;
    }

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
                index[lane] = SignalStages::wrapPosition (index[lane], length);

        const auto fraction = offset - wholeOffset;
        const auto lag = (framePosition - index) - fraction;
        return { __builtin_convertvector(index, Lanes::Int4), fraction, select (lag > 0.0f, lag, lag + floatLength) };
    }

    // The tap: a whole sample inside the line and the fraction of the next one.
    float read (const float* line, int index, float fraction) const noexcept
    {
        const float current = line[index];
        const float next = line[index + 1 == length ? 0 : index + 1];
        return current + (next - current) * fraction;
    }

    void write (float* line, float sample) noexcept { line[writePosition] = sample; }

    // Several frames' samples from the write position on, wrapping at the end of the line.
    void write (float* line, const float* run, int frames) noexcept
    {
        const int beforeEnd = std::min (frames, length - writePosition);
        std::copy (run, run + beforeEnd, line + writePosition);
        std::copy (run + beforeEnd, run + frames, line);
    }

    void advance (int frames = 1) noexcept
    {
        writePosition += frames;

        while (writePosition >= length)
            writePosition -= length;
    }

private:
    std::vector<float> samples;
    int length = 0, channels = 0, writePosition = 0;
};
