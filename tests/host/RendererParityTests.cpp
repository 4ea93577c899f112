// brackwater-render runs the processor in its own process; a host runs it through the VST3
// module. The same file and settings must come out the same, sample for sample.
#include "BuiltPlugin.h"
#include "FixedTempoPlayHead.h"
#include "OfflineRenderer.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace
{
    // Both renders get this same length, the tool as an argument and the host as a sample count;
    // the two outputs could not match in length otherwise.
    constexpr double tailSeconds = 1.5;

    // The description becomes part of the GoogleTest name, so it may hold only letters, digits and
    // underscores, and must be unique. Without a bpm the host side gets no play head and the tool
    // no --bpm, so both run without a given tempo.
    struct ParityCase
    {
        const char* description;
        int numChannels;
        std::vector<std::pair<juce::String, juce::String>> settings; // ID and plain value
        std::optional<double> bpm;
    };

    // A plucked burst of noise, then a click, so that every stage of the loop has something to do.
    juce::AudioBuffer<float> phrase (int numChannels)
    {
        // As many samples as the sample rate, so one second.
        juce::AudioBuffer<float> audio (numChannels, (int) BuiltPlugin::sampleRate);
        audio.clear();
        // The fixed seed gives the same noise on each run, which keeps a failure repeatable.
        juce::Random random (33);

        for (int channel = 0; channel < numChannels; ++channel)
        {
            // Noise between -0.5 and 0.5 under an exponential decay. At the last sample the factor
            // is about e^-4, or 0.018, so the cut to silence after it is small.
            for (int i = 0; i < 4800; ++i)
                audio.setSample (channel, i, 0.5f * (random.nextFloat() * 2.0f - 1.0f) * std::exp (-(float) i / 1200.0f));

            // The click comes 7 samples later on the second channel, at 24007 instead of 24000, so
            // swapped or merged channels would show in the comparison.
            audio.setSample (channel, 24000 + channel * 7, 0.9f);
        }

        return audio;
    }

    // JUCE's WAV writer stores 32 bits as floating point, so the tool reads exactly the samples
    // the host side is given; an integer format would round them and break the exact comparison.
    // The function returns void because ASSERT macros need that.
    void writeFloatWav (const juce::File& file, const juce::AudioBuffer<float>& audio)
    {
        auto stream = file.createOutputStream();
        ASSERT_NE (stream, nullptr);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.get(), BuiltPlugin::sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
        ASSERT_NE (writer, nullptr);
        // A writer that was created owns the stream, so the unique_ptr has to let go of it here or
        // it would be deleted twice. Releasing only after the null check leaves the stream with
        // the unique_ptr when no writer was made.
        stream.release();
        ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
    }

    juce::AudioBuffer<float> readWav (const juce::File& file)
    {
        // The reader takes over the released stream, and the true argument has the stream deleted
        // if no reader can be made. A missing file gives a null reader too, so one check below
        // covers both failures.
        std::unique_ptr<juce::AudioFormatReader> reader (
            file.existsAsFile() ? juce::WavAudioFormat().createReaderFor (file.createInputStream().release(), true) : nullptr);

        if (reader == nullptr)
        {
            ADD_FAILURE() << file.getFullPathName() << " is not a readable WAV file";
            return {};
        }

        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::AudioBuffer<float> renderThroughTheVst3 (const ParityCase& testCase, const juce::AudioBuffer<float>& input)
    {
        // Declared before the plug-in so that it is destroyed after it: the renderer is handed a
        // pointer to this object.
        std::optional<FixedTempoPlayHead> playHead;

        if (testCase.bpm.has_value())
            playHead.emplace (*testCase.bpm, BuiltPlugin::sampleRate);

        auto plugin = BuiltPlugin::load (testCase.numChannels);
        const ParameterDirectory directory (*plugin);

        for (const auto& [id, plainText] : testCase.settings)
        {
            auto* parameter = directory.find (id);

            if (parameter == nullptr)
            {
                ADD_FAILURE() << "the VST3 has no parameter " << id;
                return {};
            }

            // The settings are plain values, such as "180" for delayTime, and the host takes
            // normalised ones. They are all applied before rendering starts, as the tool's
            // settings are given on its command line.
            parameter->setValueNotifyingHost (ParameterValues::normalisedFromPlainText (*parameter, plainText));
        }

        OfflineRenderer renderer (*plugin, BuiltPlugin::sampleRate, BuiltPlugin::blockSize);
        return renderer.render (input, juce::roundToInt (tailSeconds * BuiltPlugin::sampleRate), playHead.has_value() ? &*playHead : nullptr);
    }

    // Mirrors renderThroughTheVst3 through command-line arguments: same tail, block size, settings
    // and tempo. A setting must be added to both sides to keep the comparison fair. If the tool
    // cannot start, the empty buffer returned makes the channel count check in the test fail.
    juce::AudioBuffer<float> renderWithTheTool (const ParityCase& testCase, const juce::File& input, const juce::File& output)
    {
        juce::StringArray command { BRACKWATER_RENDER_TOOL, "--tail", juce::String (tailSeconds), "--block",
                                    juce::String (BuiltPlugin::blockSize) };

        for (const auto& [id, plainText] : testCase.settings)
            command.addArray ({ "--set", id + "=" + plainText });

        if (testCase.bpm.has_value())
            command.addArray ({ "--bpm", juce::String (*testCase.bpm) });

        command.addArray ({ input.getFullPathName(), output.getFullPathName() });

        juce::ChildProcess tool;

        if (! tool.start (command))
        {
            ADD_FAILURE() << "cannot start " << BRACKWATER_RENDER_TOOL;
            return {};
        }

        // Reads the output until the tool closes it, before waiting for the exit: a tool blocked
        // on a full pipe would never finish.
        const auto said = tool.readAllProcessOutput();
        EXPECT_TRUE (tool.waitForProcessToFinish (60000));
        EXPECT_EQ (tool.getExitCode(), 0u) << said;
        return readWav (output);
    }
}

class RendererParity : public ::testing::TestWithParam<ParityCase>
{};

TEST_P (RendererParity, TheToolAndTheVst3GiveTheSameSamples)
{
    const auto& testCase = GetParam();
    // The process ID keeps test processes running at the same time in separate folders.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("brackwater-parity-" + juce::String ((int) getpid()), "", false);
    ASSERT_TRUE (folder.createDirectory());
    const auto input = phrase (testCase.numChannels);
    writeFloatWav (folder.getChildFile ("in.wav"), input);

    const auto byTool = renderWithTheTool (testCase, folder.getChildFile ("in.wav"), folder.getChildFile ("out.wav"));
    const auto byHost = renderThroughTheVst3 (testCase, input);
    // Both results are in memory by now, so the folder is removed before the checks, and a failing
    // ASSERT leaves no files behind.
    folder.deleteRecursively();

    ASSERT_EQ (byTool.getNumChannels(), byHost.getNumChannels());
    ASSERT_EQ (byTool.getNumSamples(), byHost.getNumSamples());
    // Two silent renders would also be equal, so the output has to hold a real signal.
    EXPECT_GT (byHost.getMagnitude (0, byHost.getNumSamples()), 0.1f);

    // Compares exactly, with no tolerance, and stops at the first difference, which names the
    // channel and sample where the two renders part.
    for (int channel = 0; channel < byHost.getNumChannels(); ++channel)
        for (int i = 0; i < byHost.getNumSamples(); ++i)
            ASSERT_EQ (byTool.getSample (channel, i), byHost.getSample (channel, i)) << "channel " << channel << ", sample " << i;
}

INSTANTIATE_TEST_SUITE_P (
    SameFileSameSettings, RendererParity,
    ::testing::Values (
        ParityCase { "stereo_defaults", 2, {}, std::nullopt },
        ParityCase { "mono_defaults", 1, {}, std::nullopt },
        ParityCase { "every_stage_at_work", 2, { { "delayTime", "180" }, { "feedback", "0.6" }, { "grit", "0.8" }, { "width", "1" }, { "diffusion", "0.7" }, { "damping", "6000" }, { "wowDepth", "0.5" }, { "duckDepth", "0.6" }, { "hpCutoff", "400" }, { "cutoff", "5000" } }, std::nullopt },
        ParityCase { "synced_to_the_hosts_tempo", 2, { { "sync", "On" }, { "subdivision", "1/8T" } }, 132.0 }),
    [] (const auto& testInfo) { return std::string (testInfo.param.description); });
