// Feeds arbitrary bytes to the preset library as the content of a preset file, as a user's
// preset folder may hold damaged, hand-edited or foreign files.

#include "FuzzEnvironment.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace
{
    const juce::String fuzzedPresetName { "Fuzzed" };
    const juce::String nameBeforeLoading { "Before" };

    juce::File fuzzedPresetFile()
    {
        return FuzzEnvironment::processor().presetLibrary.getPresetFolder().getChildFile (fuzzedPresetName + ".bw");
    }

    // Written by hand rather than with replaceWithData, which deletes the file for no data:
    // an empty preset file is one of the inputs worth having.
    bool writeFuzzedFile (const juce::File& file, const std::uint8_t* data, std::size_t size)
    {
        if (! file.deleteFile())
            return false;

        juce::FileOutputStream stream (file);
        if (! stream.openedOk() || (size > 0 && ! stream.write (data, size)))
            return false;

        stream.flush();
        return stream.getStatus().wasOk();
    }

    // Told without parsing, so the check never leans on the parser it checks.
    bool cannotHoldElements (const std::uint8_t* data, std::size_t size)
    {
        return std::find (data, data + size, '<') == data + size;
    }
}

// The fuzzed file gets a folder to itself, so that it is the first and only preset in the list:
// the default folder also holds the factory presets that the plug-in writes on its first run.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    auto& library = FuzzEnvironment::processor().presetLibrary;
    FuzzEnvironment::require (library.setPresetFolder (library.getPresetFolder().getSiblingFile ("Fuzzed Presets")),
                              "the fuzzed preset's folder could not be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& library = FuzzEnvironment::processor().presetLibrary;
    const auto file = fuzzedPresetFile();
    FuzzEnvironment::require (writeFuzzedFile (file, data, size), "the fuzzed preset file could not be written");

    library.setCurrentPresetName (nameBeforeLoading);
    const auto before = FuzzEnvironment::takeSnapshot();
    const bool loaded = library.loadPreset (0);

    if (cannotHoldElements (data, size))
        FuzzEnvironment::require (! loaded, "a file holding no XML element loaded as a preset");

    if (loaded)
        FuzzEnvironment::require (library.getCurrentPresetName() == fuzzedPresetName, "a loaded preset did not take its file's name");
    else
        FuzzEnvironment::requireUnchanged (before, "a preset that failed to load changed the settings");

    FuzzEnvironment::requireSafeProcessor();
    return 0;
}
