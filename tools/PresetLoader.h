#pragma once

#include "PresetFinder.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace PresetLoader
{
    // Gives the plug-in a preset's XML document (from its file, or from inside the plug-in for
    // a factory preset) as its state, wrapped exactly as the
    // plug-in wraps its own state for a host (JUCE's binary XML layout). Throws HostError
    // when the file cannot be read, is not a state document of this plug-in, or holds a value
    // the plug-in does not take as written (naming every such value).
    void apply (juce::AudioPluginInstance& plugin, const PresetFinder::Preset& preset);
}
