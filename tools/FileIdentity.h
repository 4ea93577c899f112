#pragma once

#include <juce_core/juce_core.h>

#include <vector>

// Whether two paths name the same file, however they are spelled: "./in.wav", a symbolic
// link and a hard link all name the file they lead to.
namespace FileIdentity
{
    bool sameFile (const juce::File& first, const juce::File& second);

    struct NamedPath
    {
        juce::String role; // "the input", "--plot", ...
        juce::File file;
    };

    // Throws HostError naming both roles when any two of the paths name the same file.
    void requireDistinct (const std::vector<NamedPath>& paths);
}
