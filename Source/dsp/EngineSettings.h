#pragma once

#include "ParameterTable.h"

#include <array>
#include <cmath>
#include <optional>

// What the engine needs to know for one block: every parameter's plain value, clamped to its
// range and finite, at its place in the parameter table, the tempo in force in beats per
// minute, and whether the host has bypassed the plug-in.
struct EngineSettings
{
    std::array<float, Parameters::count> values {};
    float tempo = Parameters::table[ParameterIndex::bpm].defaultValue;
    bool bypassed = false;

    float operator[] (size_t index) const noexcept { return values[index]; }

    // Every parameter at its default, at the default tempo.
    static EngineSettings defaults() noexcept
    {
        EngineSettings settings;

        for (size_t i = 0; i < Parameters::count; ++i)
            settings.values[i] = Parameters::table[i].defaultValue;

        return settings;
    }

    // The host's tempo where it gives a usable one, else "bpm".
    static float tempoInForce (std::optional<double> hostTempo, float parameterTempo) noexcept
    {
        if (hostTempo.has_value())
            if (const auto tempo = (float) *hostTempo; std::isfinite (tempo))
                return tempo;

        return parameterTempo;
    }
};

// Raw parameter values, as a host may send them, turned into values the engine can take: each
// clamped to its range, and a value that is not a finite number replaced by the last one that was.
class SettingsReader
{
public:
    explicit SettingsReader (const EngineSettings& start = EngineSettings::defaults()) noexcept
        : lastFinite (start.values)
    {
    }

    float read (size_t index, float raw) noexcept
    {
        if (std::isfinite (raw))
            lastFinite[index] = raw;

        return Parameters::table[index].clamp (lastFinite[index]);
    }

private:
    std::array<float, Parameters::count> lastFinite;
};
