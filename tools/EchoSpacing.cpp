/*
 * Works out the gap between repeats in seconds from the parameters' current values: a note length
 * at a tempo while sync is on, otherwise the free delay time in milliseconds. A missing sync
 * parameter counts as off, and any other missing value gives 0.
 */
#include "EchoSpacing.h"

#include "state/Parameters.h"

namespace
{
    // A parameter's value in its own units; a choice's value is its index.
    std::optional<double> plainValue (const Controls& controls, const char* id)
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (controls.find (id));

        if (parameter == nullptr)
            return std::nullopt;

        return parameter->convertFrom0to1 (parameter->getValue());
    }
}

namespace EchoSpacing
{
    double seconds (const Controls& controls, std::optional<double> hostBpm)
    {
        const auto* sync = controls.find (ParameterIds::sync);

        if (sync != nullptr && sync->getValue() > 0.5f)
        {
            const auto subdivision = plainValue (controls, ParameterIds::subdivision);
            const auto bpm = hostBpm.has_value() ? hostBpm : plainValue (controls, ParameterIds::bpm);

            // An entry of 0.5 quarter notes at 120 BPM gives 0.5 * 60 / 120 = 0.25 s; the index is
            // clamped to stay inside the table.
            if (subdivision.has_value() && bpm.has_value() && *bpm > 0.0)
                return Subdivisions::quarterNotes[(size_t) juce::jlimit (0, Subdivisions::count - 1, juce::roundToInt (*subdivision))] * 60.0 / *bpm;

            return 0.0;
        }

        return plainValue (controls, ParameterIds::delayTime).value_or (0.0) / 1000.0;
    }
}
