#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The standalone program's settings file: its audio devices, its window's place and the
// plug-in's state at the last exit, in the user's configuration folder.
namespace ProgramSettings
{
    // Opens the file, moving it first from where earlier versions kept it, if it is there and
    // the configuration folder holds none yet.
    std::unique_ptr<juce::PropertiesFile> open (const juce::String& productName);
}
