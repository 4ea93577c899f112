#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>

// The one vocabulary that automation, host state, preset files, the editor and the
// signal path share.
namespace ParameterIds
{
    // clang-format off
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
    inline constexpr const char* trails      = "trails";
    inline constexpr const char* freeze      = "freeze";
    // clang-format on
}

// Note values the delay can be synced to; the choice index of "subdivision" indexes both
// tables. The straight and triplet values run longest first; the dotted ones came later and
// follow them, so that every index saved before they came still names the same note.
namespace Subdivisions
{
    inline constexpr int count = 18;
    inline constexpr int defaultIndex = 6; // "1/4"

    inline constexpr std::array<float, count> quarterNotes {
        32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 4.0f / 3.0f, 1.0f,
        2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f,
        2.0f * 1.5f, 1.0f * 1.5f, 0.5f * 1.5f, 0.25f * 1.5f
    };

    // The choice indices longest note first, the order a player steps through them in.
    inline constexpr std::array<int, count> byLength = [] {
        std::array<int, count> order {};

        for (int i = 0; i < count; ++i)
            order[(size_t) i] = i;

        // Insertion sort keeps equal lengths in index order; no two are equal today.
        for (size_t i = 1; i < order.size(); ++i)
            for (size_t j = i; j > 0 && quarterNotes[(size_t) order[j]] > quarterNotes[(size_t) order[j - 1]]; --j)
            {
                const int longer = order[j];
                order[j] = order[j - 1];
                order[j - 1] = longer;
            }

        return order;
    }();

    // Where a choice index stands in byLength.
    constexpr int positionByLength (int index) noexcept
    {
        for (int position = 0; position < count; ++position)
            if (byLength[(size_t) position] == index)
                return position;

        return -1;
    }
}

// How long a smoothed parameter takes to glide to a new value. Grit and diffusion move
// more audibly than the rest, so they glide a little longer.
namespace RampSeconds
{
    inline constexpr double none = 0.0;
    inline constexpr double standard = 0.04;
    inline constexpr double grit = 0.06;
    inline constexpr double diffusion = 0.05;
    // A switch that reroutes the loop fades across instead of jumping.
    inline constexpr double switchFade = 0.02;
}

namespace Parameters
{
    enum class Kind
    {
        continuous,
        toggle,
        choice
    };

    // Everything there is to know about one parameter, in one place.
    struct Spec
    {
        const char* id;
        const char* hostName;
        const char* editorLabel; // empty where the editor has no control named for it
        Kind kind;
        float minimum, maximum, interval, skew, defaultValue;
        const char* unit;   // empty for plain amounts from 0 to 1
        double rampSeconds; // RampSeconds::none for values the audio thread takes as they are

        constexpr bool isSmoothed() const noexcept { return rampSeconds > 0.0; }
        constexpr float clamp (float value) const noexcept { return std::clamp (value, minimum, maximum); }
    };

    using K = Kind;
    namespace id = ParameterIds;

    // In the order the host lists them.
    // clang-format off
    inline constexpr std::array<Spec, 18> table { {
        // id             host name        editor label        kind           min     max      step     skew   default  unit   ramp
        { id::delayTime,  "Delay Time",    "Delay Time",       K::continuous, 0.1f,   8000.0f, 0.01f,   0.28f, 20.0f,   "ms",  RampSeconds::standard },
        { id::feedback,   "Feedback",      "Feedback",         K::continuous, 0.0f,   0.99f,   0.0001f, 1.0f,  0.25f,   "",    RampSeconds::standard },
        { id::dryWet,     "Dry/Wet",       "Mix",              K::continuous, 0.0f,   1.0f,    0.0001f, 1.0f,  0.26f,   "",    RampSeconds::standard },
        { id::grit,       "Grit",          "Drive",            K::continuous, 0.0f,   1.0f,    0.0001f, 1.0f,  0.41f,   "",    RampSeconds::grit },
        { id::width,      "Width",         "Stereo Width",     K::continuous, 0.0f,   1.0f,    0.0001f, 1.0f,  0.0f,    "",    RampSeconds::standard },
        { id::release,    "Release",       "Suppress Release", K::continuous, 0.001f, 2.0f,    0.001f,  0.35f, 0.5f,    "s",   RampSeconds::standard },
        { id::duckDepth,  "Ducking Depth", "Suppress Depth",   K::continuous, 0.0f,   1.0f,    0.0001f, 1.0f,  0.0f,    "",    RampSeconds::standard },
        { id::cutoff,     "Cutoff",        "Low Pass",         K::continuous, 20.0f,  20000.0f, 1.0f,   0.35f, 1380.0f, "Hz",  RampSeconds::standard },
        { id::hpCutoff,   "Bright",        "High Pass",        K::continuous, 20.0f,  8000.0f, 1.0f,    0.35f, 35.0f,   "Hz",  RampSeconds::standard },
        { id::sync,       "Sync",          "Tempo Sync",       K::toggle,     0.0f,   1.0f,    1.0f,    1.0f,  0.0f,    "",    RampSeconds::none },
        { id::subdivision, "Subdivision",  "",                 K::choice,     0.0f,   (float) (Subdivisions::count - 1), 1.0f, 1.0f,
                                                                                                       (float) Subdivisions::defaultIndex, "", RampSeconds::none },
        { id::bpm,        "BPM",           "",                 K::continuous, 40.0f,  260.0f,  0.1f,    1.0f,  120.0f,  "BPM", RampSeconds::none },
        { id::wowDepth,   "Wow & Flutter", "Drift Depth",      K::continuous, 0.0f,   1.0f,    0.0001f, 1.0f,  0.15f,   "",    RampSeconds::none },
        { id::wowSpeed,   "Wow Speed",     "Drift Rate",       K::continuous, 0.1f,   6.0f,    0.01f,   0.4f,  1.0f,    "Hz",  RampSeconds::none },
        { id::diffusion,  "Diffusion",     "Diffusion",        K::continuous, 0.0f,   1.0f,    0.001f,  1.0f,  0.0f,    "",    RampSeconds::diffusion },
        { id::damping,    "Damping",       "Feedback Damp",    K::continuous, 200.0f, 20000.0f, 1.0f,   0.35f, 12000.0f, "Hz", RampSeconds::none },
        { id::trails,     "Trails",        "Trails",           K::toggle,     0.0f,   1.0f,    1.0f,    1.0f,  0.0f,    "",    RampSeconds::switchFade },
        { id::freeze,     "Freeze",        "Freeze",           K::toggle,     0.0f,   1.0f,    1.0f,    1.0f,  0.0f,    "",    RampSeconds::switchFade },
    } };
    // clang-format on

    inline constexpr size_t count = table.size();

    // The position of a parameter in the table, or count for an id it does not hold.
    constexpr size_t indexOf (std::string_view parameterId) noexcept
    {
        for (size_t i = 0; i < count; ++i)
            if (parameterId == table[i].id)
                return i;

        return count;
    }

    // Used with a constant id, an id the table does not hold fails to compile.
    constexpr const Spec& spec (std::string_view parameterId)
    {
        const auto index = indexOf (parameterId);

        if (index >= count)
            throw std::invalid_argument ("no such parameter");

        return table[index];
    }

    static_assert ([] {
        for (size_t i = 0; i < count; ++i)
            if (indexOf (table[i].id) != i)
                return false;

        return true;
    }(),
                   "every parameter id appears once in the table");
}

// Each parameter's position in the table, found from its id when the code is compiled.
namespace ParameterIndex
{
    using Parameters::indexOf;

    // clang-format off
    inline constexpr size_t delayTime   = indexOf (ParameterIds::delayTime);
    inline constexpr size_t feedback    = indexOf (ParameterIds::feedback);
    inline constexpr size_t dryWet      = indexOf (ParameterIds::dryWet);
    inline constexpr size_t grit        = indexOf (ParameterIds::grit);
    inline constexpr size_t width       = indexOf (ParameterIds::width);
    inline constexpr size_t cutoff      = indexOf (ParameterIds::cutoff);
    inline constexpr size_t hpCutoff    = indexOf (ParameterIds::hpCutoff);
    inline constexpr size_t release     = indexOf (ParameterIds::release);
    inline constexpr size_t duckDepth   = indexOf (ParameterIds::duckDepth);
    inline constexpr size_t sync        = indexOf (ParameterIds::sync);
    inline constexpr size_t subdivision = indexOf (ParameterIds::subdivision);
    inline constexpr size_t bpm         = indexOf (ParameterIds::bpm);
    inline constexpr size_t wowDepth    = indexOf (ParameterIds::wowDepth);
    inline constexpr size_t wowSpeed    = indexOf (ParameterIds::wowSpeed);
    inline constexpr size_t diffusion   = indexOf (ParameterIds::diffusion);
    inline constexpr size_t damping     = indexOf (ParameterIds::damping);
    inline constexpr size_t trails      = indexOf (ParameterIds::trails);
    inline constexpr size_t freeze      = indexOf (ParameterIds::freeze);
    // clang-format on

    static_assert (std::max ({ delayTime, feedback, dryWet, grit, width, cutoff, hpCutoff, release, duckDepth,
                               sync, subdivision, bpm, wowDepth, wowSpeed, diffusion, damping, trails, freeze })
                       < Parameters::count,
                   "every id has its row in the table");
}
