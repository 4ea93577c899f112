/*
 * Turns a parameter ID into the label and unit held in the plug-in's parameter table: factsFor
 * finds the row, unitOf maps its unit text to the enum, and symbolFor gives the enum's display
 * text.
 */
#include "ControlNames.h"

#include "dsp/ParameterTable.h"

namespace
{
    ControlNames::Unit unitOf (const Parameters::Spec& spec)
    {
        using Unit = ControlNames::Unit;

        // Tested first, since a switch or choice with no unit text would otherwise end up as a
        // fraction.
        if (spec.kind != Parameters::Kind::continuous)
            return Unit::none;

        // The comparisons are exact, and unmatched text falls through to fraction, so a new unit
        // needs its own branch.
        const juce::String unit (spec.unit);

        if (unit == "ms")
            return Unit::milliseconds;
        if (unit == "s")
            return Unit::seconds;
        if (unit == "Hz")
            return Unit::hertz;
        if (unit == "BPM")
            return Unit::beatsPerMinute;

        // The table leaves plain amounts from 0 to 1 without a unit; the editor shows them as percentages.
        return Unit::fraction;
    }
}

namespace ControlNames
{
    std::optional<Facts> factsFor (const juce::String& parameterId)
    {
        const auto index = Parameters::indexOf (parameterId.toStdString());

        if (index >= Parameters::count)
            return std::nullopt;

        const auto& spec = Parameters::table[index];
        return Facts { spec.editorLabel, unitOf (spec) };
    }

    juce::String symbolFor (Unit unit)
    {
        switch (unit)
        {
            case Unit::milliseconds: return "ms";
            case Unit::seconds: return "s";
            case Unit::hertz: return "Hz";
            case Unit::fraction: return "%";
            case Unit::beatsPerMinute: return "BPM";
            case Unit::none: break;
        }

        return {};
    }
}
