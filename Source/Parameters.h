#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

// The one vocabulary that automation, host state, preset files, the editor and the
// signal path share.
namespace ParameterIds
{
    inline constexpr const char* delayTime   = "delayTime";
    inline constexpr const char* feedback    = "feedback";
    inline constexpr const char* dryWet      = "dryWet";
    inline constexpr const char* grit        = "grit";
    inline constexpr const char* width       = "width";
    inline constexpr const char* cutoff      = "cutoff";
    inline constexpr const char* hpCutoff    = "hpCutoff";
    inline constexpr const char* release     = "release";
    inline constexpr const char* duckDepth   = "duckDepth";
    inline constexpr const char* sync        = "sync";
    inline constexpr const char* subdivision = "subdivision";
    inline constexpr const char* bpm         = "bpm";
    inline constexpr const char* wowDepth    = "wowDepth";
    inline constexpr const char* wowSpeed    = "wowSpeed";
    inline constexpr const char* diffusion   = "diffusion";
    inline constexpr const char* damping     = "damping";

    // Order of the processor's cached value pointers (the host sees the layout's own order).
    inline constexpr std::array<const char*, 16> all {
        delayTime, feedback, dryWet, grit, width, cutoff, hpCutoff, release,
        duckDepth, sync, subdivision, bpm, wowDepth, wowSpeed, diffusion, damping
    };
}

// Note values the delay can be synced to, longest first; the choice index of
// "subdivision" indexes both tables.
namespace Subdivisions
{
    inline constexpr int count = 14;
    inline constexpr int defaultIndex = 6; // "1/4"

    inline constexpr std::array<float, count> quarterNotes {
        32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 4.0f / 3.0f, 1.0f,
        2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f
    };

    const juce::StringArray& getSubdivisionNames();
}

juce::AudioProcessorValueTreeState::ParameterLayout createBrackwaterParameterLayout();
