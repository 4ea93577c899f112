/*
 * Makes the plug-in's processor outside any host, reads its ports and programs, and writes the
 * bundle's four Turtle files into the directory named on the command line. The port list is
 * described once and used for both the presets and the plug-in's own description, so the two agree
 * on symbols. Presets are captured by loading programs into that one processor, and all of this is
 * read before the first file is written. The exit status is 0 on success, 1 when the directory or
 * a file cannot be written, and 2 for a wrong argument count.
 */
#include "lv2/BundleDescription.h"
#include "lv2/PortLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdio>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

// Writes the bundle's Turtle files from a processor made as the module makes it:
//   brackwater-lv2-describe BUNDLE_DIR
namespace
{
    // Every program the host's own menu offers, each loaded into the processor in turn.
    std::vector<BundleDescription::Preset> presetsOf (juce::AudioProcessor& processor,
                                                      const std::vector<PortLayout::ParameterPort>& ports)
    {
        std::vector<BundleDescription::Preset> presets;
        const auto& parameters = processor.getParameters();

        for (int program = 0; program < processor.getNumPrograms(); ++program)
        {
            // The port values and the state below are both read back from the processor, so the
            // program has to be loaded first.
            processor.setCurrentProgram (program);

            BundleDescription::Preset preset;
            preset.label = processor.getProgramName (program).toStdString();

            for (const auto& port : ports)
            {
                const auto& parameter = *parameters[port.parameterIndex];
                preset.portValues.emplace_back (port.symbol, PortLayout::plainFor (parameter, parameter.getValue()));
            }

            juce::MemoryBlock state;
            processor.getStateInformation (state);
            // JUCE's own base-64 form, which puts the byte count and a dot before the data, so a
            // standard decoder does not read it.
            preset.state = state.toBase64Encoding().toStdString();
            presets.push_back (std::move (preset));
        }

        return presets;
    }

    bool write (const juce::File& file, const std::string& text)
    {
        // Written as UTF-8 without a byte order mark, with the same line endings on every
        // platform.
        if (file.replaceWithText (juce::String::fromUTF8 (text.c_str()), false, false, "\n"))
            return true;

        std::fprintf (stderr, "brackwater-lv2-describe: cannot write %s\n", file.getFullPathName().toRawUTF8());
        return false;
    }
}

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: brackwater-lv2-describe BUNDLE_DIR\n");
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute one is taken as
    // it is.
    const juce::File bundle (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const BundleDescription::Identity identity { JucePlugin_Name, JucePlugin_Manufacturer, JucePlugin_VersionString };

    // Declared before the processor, so that JUCE is running when the processor is made and still
    // running when it is destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
    const std::unique_ptr<juce::AudioProcessor> processor (createPluginFilter());

    const auto ports = PortLayout::describe (*processor);
    const auto presets = presetsOf (*processor, ports);

    if (! bundle.createDirectory())
    {
        std::fprintf (stderr, "brackwater-lv2-describe: cannot create %s\n", bundle.getFullPathName().toRawUTF8());
        return 1;
    }

    // The first failure stops the chain: the files after it are not attempted, the ones before it
    // stay.
    const bool written = write (bundle.getChildFile ("manifest.ttl"), BundleDescription::manifest (presets))
                         && write (bundle.getChildFile ("dsp.ttl"), BundleDescription::plugin (identity, ports))
                         && write (bundle.getChildFile ("ui.ttl"), BundleDescription::ui())
                         && write (bundle.getChildFile ("presets.ttl"), BundleDescription::presets (presets));
    return written ? 0 : 1;
}
