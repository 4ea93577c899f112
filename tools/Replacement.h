#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <sys/types.h>

// A file written under a hidden name beside the one it is for and moved into that place
// only once complete, so that a failure or an interruption leaves the old file as it was
// and nothing half-written behind: the hidden file goes when this object does.
class Replacement
{
public:
    // Refuses, before anything is written, a target whose folder does not exist, that is a
    // folder, or that exists and is write-protected: its owner may not write it (as
    // "ls -l" shows it, whoever runs the tool, root included) or this user may not.
    explicit Replacement (const juce::File& target);

    // For standard output: written whole in the temporary folder first (a WAV or AIFF header
    // is complete only at the end), then copied out.
    struct StandardOutput
    {
    };

    explicit Replacement (StandardOutput);

    // The target's path, or "standard output".
    juce::String describeTarget() const;

    juce::File getFileToWrite() const { return temporary.getFile(); }

    // Moves the written file into the target's place, with the mode the old one had, or
    // copies it to standard output.
    void commit();

private:
    void copyToStandardOutput() const;

    std::optional<juce::File> target;
    juce::TemporaryFile temporary;
    std::optional<mode_t> modeToKeep;
};
