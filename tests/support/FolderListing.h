#pragma once

#include <juce_core/juce_core.h>

namespace FolderListing
{
    // Every entry of a folder by name, hidden ones too (a temporary file left behind is one),
    // sorted so that two listings compare equal when the folder holds the same things.
    inline juce::StringArray fileNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        names.sort (false);
        return names;
    }
}
