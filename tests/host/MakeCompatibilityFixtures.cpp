// Saves the compatibility fixtures from the plug-in bundles it is given: run it on a build
// before a change that must keep old states, and commit what it writes.
//   brackwater_make_compatibility_fixtures BRACKWATER.vst3 BRACKWATER.lv2 FOLDER
#include "CompatibilityFixture.h"
#include "PluginLoader.h"

#include <cstring>
#include <iostream>
#include <stdexcept>

namespace
{
    // The settings saved by the plug-in, and what a fresh instance plays once it has them back.
    juce::AudioBuffer<float> save (juce::AudioPluginInstance& original, juce::AudioPluginInstance& fresh, const juce::File& stateFile)
    {
        CompatibilityFixture::applySettings (original);
        juce::MemoryBlock state;
        original.getStateInformation (state);

        if (! stateFile.replaceWithData (state.getData(), state.getSize()))
            throw std::runtime_error ("could not write " + stateFile.getFullPathName().toStdString());

        return CompatibilityFixture::render (fresh, state);
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int channel = 0; channel < a.getNumChannels(); ++channel)
            if (std::memcmp (a.getReadPointer (channel), b.getReadPointer (channel), sizeof (float) * (size_t) a.getNumSamples()) != 0)
                return false;

        return true;
    }
}

int main (int argc, char* argv[])
{
    if (argc != 4)
    {
        std::cerr << "usage: " << argv[0] << " BRACKWATER.vst3 BRACKWATER.lv2 FOLDER\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto vst3 = cwd.getChildFile (argv[1]), lv2 = cwd.getChildFile (argv[2]), folder = cwd.getChildFile (argv[3]);
    using namespace CompatibilityFixture;

    try
    {
        const auto loadVst3 = [&] { return PluginLoader::loadVst3 (vst3, sampleRate, blockSize); };
        const auto loadLv2 = [&] { return PluginLoader::loadLv2 (lv2, BRACKWATER_LV2_URI, sampleRate, blockSize); };

        const auto vst3Render = save (*loadVst3(), *loadVst3(), folder.getChildFile (vst3StateName));
        const auto lv2Render = save (*loadLv2(), *loadLv2(), folder.getChildFile (lv2StateName));

        // Both formats play one engine, so one render serves both states.
        if (! sameSamples (vst3Render, lv2Render))
            std::cerr << "the VST3 and the LV2 play these settings differently\n";
        else if (! writeRender (vst3Render, folder.getChildFile (renderName)))
            std::cerr << "could not write into " << folder.getFullPathName() << "\n";
        else
            return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << error.what() << "\n";
    }

    return 1;
}
