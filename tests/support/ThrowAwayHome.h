#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Points HOME and the XDG folders at a fresh temporary folder, so that nothing a test or a
// fuzzing run writes (settings, presets) ever lands in the real user's folders. Call it
// before JUCE or the plug-in looks up any special location.
inline juce::File makeThrowAwayHome (const char* purpose, const juce::File& parent = juce::File ("/tmp"))
{
    auto pattern = parent.getChildFile ("brackwater-" + juce::String (purpose) + "-home-XXXXXX").getFullPathName();
    juce::HeapBlock<char> path (pattern.getNumBytesAsUTF8() + 1, true);
    pattern.copyToUTF8 (path.get(), pattern.getNumBytesAsUTF8() + 1);

    if (mkdtemp (path.get()) == nullptr)
        std::abort();

    const juce::File home (juce::String (path.get()));

    for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
    {
        const juce::String name (variable);
        const auto folder = name == "HOME" ? home : home.getChildFile (name.toLowerCase());
        folder.createDirectory();
        setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
    }

    return home;
}
