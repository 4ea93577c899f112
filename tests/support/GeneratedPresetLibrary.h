#pragma once

#include <juce_core/juce_core.h>

// A library such as a user who keeps hundreds of presets has: folders named by purpose, names
// of every length, runs that differ only in a number or in a word in their middle. The same
// call writes the same library every time.
namespace GeneratedPresetLibrary
{
    inline constexpr int folderCount = 20;
    inline constexpr int presetsPerFolder = 50;

    inline juce::String folderName (int folder)
    {
        static const juce::StringArray purposes { "Vocals", "Guitars", "Drums", "Keys", "Synth Pads", "Bass", "Dub Sends", "Ambient",
                                                  "Film Cues", "Lo-Fi", "Rhythmic", "Slapback", "Ping-Pong", "Modulated", "Shimmer",
                                                  "Sound Design", "Live Sets", "Clients", "Experiments", "Archive 2019" };
        return juce::String (folder + 1).paddedLeft ('0', 2) + " " + purposes[folder % purposes.size()];
    }

    inline juce::String presetName (int folder, int index)
    {
        static const juce::StringArray words { "Warm", "Dark", "Wide", "Tape", "Dusty", "Bright", "Slow", "Bouncing", "Frozen", "Broken" };
        static const juce::StringArray things { "Echo", "Repeat", "Slap", "Wash", "Trail", "Throw", "Bloom", "Haze" };
        const auto number = juce::String (folder * presetsPerFolder + index + 1).paddedLeft ('0', 4);

        switch (index % 5)
        {
            case 0: return words[index % words.size()] + " " + things[folder % things.size()] + " " + number;
            case 1: return "Verse Vocal Throw For The Second Chorus Take " + number;
            case 2: return "Long Descriptive " + words[(index / 5) % words.size()] + " Name That Only Differs In Its Middle Part";
            case 3: return things[index % things.size()] + " " + number;
            default: return "Client Session " + number + " Final Mix Revision With Extra Feedback";
        }
    }

    // Writes each preset with the text given; returns the files in the order written.
    inline juce::Array<juce::File> write (const juce::File& presetFolder, const juce::String& presetText)
    {
        juce::Array<juce::File> files;

        for (int folder = 0; folder < folderCount; ++folder)
        {
            const auto sub = presetFolder.getChildFile (folderName (folder));
            sub.createDirectory();

            for (int index = 0; index < presetsPerFolder; ++index)
            {
                const auto file = sub.getChildFile (presetName (folder, index) + ".bw");
                file.replaceWithText (presetText);
                files.add (file);
            }
        }

        return files;
    }
}
