/*
 * Works out the gap between repeats from the plug-in's current parameter values, found by ID. The
 * sync switch decides between a note value at a tempo and the free delay time; a value that is
 * absent or cannot be read leads to zero.
 */
#include "EchoSpacing.h"

#include "ParameterValues.h"
#include "state/Parameters.h"

namespace
{
    // Reads the number from the parameter's display text, because getValue gives only a normalised
    // position from 0 to 1.
    std::optional<double> plainValue (const ParameterDirectory& directory, const char* id)
    {
        const auto* parameter = directory.find (id);

        if (parameter == nullptr)
            return std::nullopt;

        return ParameterValues::parseNumber (ParameterValues::textFor (*parameter, parameter->getValue()));
    }

    std::optional<int> choiceIndex (const ParameterDirectory& directory, const char* id, int numChoices)
    {
        const auto* parameter = directory.find (id);

        if (parameter == nullptr)
            return std::nullopt;

        // Choices lie evenly over 0 to 1, so with five of them 0.5 gives 0.5 * 4, index 2.
        return juce::roundToInt (parameter->getValue() * (float) (numChoices - 1));
    }
}

namespace EchoSpacing
{
    double seconds (const ParameterDirectory& directory, std::optional<double> hostBpm)
    {
        const auto* sync = directory.find (ParameterIds::sync);

        if (sync != nullptr && sync->getValue() > 0.5f)
        {
            const auto subdivision = choiceIndex (directory, ParameterIds::subdivision, Subdivisions::count);
            const auto bpm = hostBpm.has_value() ? hostBpm : plainValue (directory, ParameterIds::bpm);

            // An entry of 0.75 quarter notes at 120 BPM gives 0.75 * 60 / 120 = 0.375 seconds.
            if (subdivision.has_value() && bpm.has_value() && *bpm > 0.0)
                return Subdivisions::quarterNotes[(size_t) juce::jlimit (0, Subdivisions::count - 1, *subdivision)] * 60.0 / *bpm;

            return 0.0;
        }

        return plainValue (directory, ParameterIds::delayTime).value_or (0.0) / 1000.0;
    }
}
