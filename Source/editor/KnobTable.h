#pragma once

#include "editor/EditorFrame.h"
#include "editor/KnobReadout.h"
#include "state/Parameters.h"

#include <array>
#include <stdexcept>
#include <string_view>

// Which knob sits where and how it reads out. A knob's label text is its parameter's editor
// label; the panels above the columns carry the section titles.
namespace KnobTable
{
    enum class Place
    {
        upper,
        lower
    };

    struct KnobSpec
    {
        const char* parameterId;
        KnobReadoutKind readoutKind;
        const char* suffix;
        int column; // 0 to 5 from the left; mixColumn for the output column
        Place place;
        bool dangerZone;
    };

    inline constexpr int mixColumn = EditorFrame::knobColumnCount;

    // In the order the knobs are added to the window.
    // clang-format off
    inline constexpr std::array<KnobSpec, 13> knobs { {
        { ParameterIds::delayTime, KnobReadoutKind::milliseconds, "",    0,         Place::upper, false },
        { ParameterIds::feedback,  KnobReadoutKind::percent,      "",    0,         Place::lower, true },
        { ParameterIds::duckDepth, KnobReadoutKind::percent,      "",    5,         Place::upper, false },
        { ParameterIds::release,   KnobReadoutKind::seconds,      "",    5,         Place::lower, false },
        { ParameterIds::cutoff,    KnobReadoutKind::decimal6,     " Hz", 1,         Place::upper, false },
        { ParameterIds::hpCutoff,  KnobReadoutKind::decimal6,     " Hz", 1,         Place::lower, false },
        { ParameterIds::diffusion, KnobReadoutKind::percent,      "",    3,         Place::upper, false },
        { ParameterIds::damping,   KnobReadoutKind::decimal6,     " Hz", 3,         Place::lower, false },
        { ParameterIds::wowSpeed,  KnobReadoutKind::decimal6,     " Hz", 4,         Place::upper, false },
        { ParameterIds::wowDepth,  KnobReadoutKind::percent,      "",    4,         Place::lower, false },
        { ParameterIds::grit,      KnobReadoutKind::percent,      "",    2,         Place::upper, true },
        { ParameterIds::width,     KnobReadoutKind::percent,      "",    2,         Place::lower, false },
        { ParameterIds::dryWet,    KnobReadoutKind::percent,      "",    mixColumn, Place::upper, false },
    } };
    // clang-format on

    inline constexpr std::array<const char*, EditorFrame::knobColumnCount> sectionTitles {
        "LOOP GENERATION", "FREQUENCY", "CHARACTER", "REFLECTION", "DRIFT", "SUPPRESSION"
    };

    inline constexpr const char* mixTitle = "MIX";

    constexpr size_t indexOf (std::string_view parameterId)
    {
        for (size_t i = 0; i < knobs.size(); ++i)
            if (parameterId == knobs[i].parameterId)
                return i;

        throw std::invalid_argument ("no knob for this parameter");
    }
}
