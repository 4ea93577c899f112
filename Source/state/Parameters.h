#pragma once

#include "dsp/ParameterTable.h"

#include <juce_audio_processors/juce_audio_processors.h>

// The parameter table as the host and the editor see it: names of the note values, lookup by
// a JUCE string, and the host's parameter objects.
namespace Subdivisions
{
    const juce::StringArray& getSubdivisionNames();
}

namespace Parameters
{
    // Null for an id the table does not hold.
    const Spec* find (const juce::String& parameterId);
}

juce::AudioProcessorValueTreeState::ParameterLayout createBrackwaterParameterLayout();
