#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// What the editor calls a parameter and the unit its value is in: the words a musician
// reads on the plug-in's face, which the host's parameter list does not carry. Read from the
// plug-in's own parameter table.
namespace ControlNames
{
    enum class Unit
    {
        none, // a switch or a list of choices
        milliseconds,
        seconds,
        hertz,
        fraction, // 0 to 1, shown by the editor as a percentage
        beatsPerMinute
    };

    struct Facts
    {
        juce::String editorLabel; // empty when the editor has no control of its own for it
        Unit unit;
    };

    // The facts for a parameter ID; nullopt for an ID the plug-in's own table does not hold.
    std::optional<Facts> factsFor (const juce::String& parameterId);

    juce::String symbolFor (Unit unit); // "ms", "%", "" for none
}
