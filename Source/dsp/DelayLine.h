#pragma once

#include "SignalStages.h"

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

    // The tap: a position already wrapped into the line, read between its two neighbours.
    float read (const float* line, double position) const noexcept
    {
        return SignalStages::readInterpolated (line, length, position);
    }

    // Where a tap this many samples behind the given write position reads, moved by the drift
    // and the wow, summed in this order. In double precision: a float would leave the fraction
    // only 1/32 of a sample fine near the end of a nine-second line at 48 kHz, 1/8 at 192 kHz.
    double tapPosition (float framePosition, float tapDistance, float drift, float wow) const noexcept
    {
        return SignalStages::wrapPosition ((double) framePosition - (double) tapDistance + (double) drift + (double) wow, length);
    }

    void write (float* line, float sample) noexcept { line[writePosition] = sample; }

    void advance() noexcept
    {
        if (++writePosition >= length)
            writePosition = 0;
    }

private:
    std::vector<float> samples;
    int length = 0, channels = 0, writePosition = 0;
};
