/*
 * Checks the shipped preset files from both ends: the bytes and XML as they lie on disk, then what
 * a processor holds and how it sounds after loading the same file through the preset library. The
 * names come from listing the preset folder; they drive the parameterised tests and serve again as
 * the expected content in the first-run tests. The delay test has to load the preset before it
 * asks for the expected delay, because that time is read back from the processor and not from the
 * file. The first-run tests rely on the processor's constructor alone to create and fill the
 * preset folder.
 */
#include "AudioTestSupport.h"
#include "state/Parameters.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

// Every factory preset as a user receives it: a file in the plug-in's own format that names each
// parameter once with a value the parameter can hold, loaded by the preset library, and sounding
// like a delay: a first repeat where its delay time puts it, and a tail that dies away instead of
// building into self-oscillation.
namespace
{
    const std::filesystem::path factoryPresetFolder { BRACKWATER_FACTORY_PRESET_DIR };

    // The rate is a double because prepareToPlay takes it; where a sample count is needed it is
    // cast to int.
    constexpr double sampleRate = 48000.0;
    constexpr int burstStart = 4800;
    constexpr int burstLength = 96; // two cycles of 1 kHz
    constexpr float burstLevel = 0.5f;
    constexpr int renderSeconds = 20;
    // At 48 kHz, 4 ms is 192 samples, which leaves 42 samples to spare beyond the 150 that the wow
    // can take.
    constexpr float echoSearchMs = 4.0f; // the wow moves a repeat by at most 150 samples
    constexpr float audibleEchoPeak = 0.005f;
    constexpr float tailToEchoRatio = 0.01f; // the last second, 40 dB below the first repeat

    std::vector<std::string> factoryPresetNames()
    {
        std::vector<std::string> names;

        for (const auto& entry : std::filesystem::directory_iterator (factoryPresetFolder))
            if (entry.path().extension() == ".bw")
                names.push_back (entry.path().stem().string());

        // A directory iterator gives entries in no set order, so sorting keeps the test order the
        // same on every machine.
        std::sort (names.begin(), names.end());
        return names;
    }

    juce::File presetFile (const std::string& name)
    {
        return juce::File (juce::String ((factoryPresetFolder / (name + ".bw")).string()));
    }

    std::string fileBytes (const std::string& name)
    {
        // Binary mode matters here: the tests look at CR LF pairs and compare raw bytes, so no
        // line ending may be translated on the way in.
        std::ifstream stream (factoryPresetFolder / (name + ".bw"), std::ios::binary);
        return { std::istreambuf_iterator<char> (stream), std::istreambuf_iterator<char>() };
    }

    // The preset as the user picks it from the preset bar: from the library, by its name.
    bool loadFromLibrary (BrackwaterAudioProcessor& processor, const std::string& name)
    {
        auto& library = processor.presetLibrary;

        if (! library.setPresetFolder (juce::File (juce::String (factoryPresetFolder.string()))))
            return false;

        // A name the library does not list gives index -1, which loadPreset refuses, so a missing
        // preset comes back as false.
        return library.loadPreset (library.getPresetNames().indexOf (juce::String (name)));
    }

    // With sync off the delay time parameter counts as it stands. With sync on, a quarter note
    // lasts 60000 / bpm ms and is scaled by the chosen subdivision: at 120 bpm that is 500 ms, and
    // a subdivision of half a quarter note gives 250 ms.
    float expectedDelayMs (BrackwaterAudioProcessor& processor)
    {
        using StateTestSupport::plainValue;

        if (plainValue (processor, ParameterIds::sync) < 0.5f)
            return plainValue (processor, ParameterIds::delayTime);

        const auto subdivision = juce::roundToInt (plainValue (processor, ParameterIds::subdivision));
        return 60000.0f / plainValue (processor, ParameterIds::bpm) * Subdivisions::quarterNotes[(size_t) subdivision];
    }

    juce::AudioBuffer<float> burstThenSilence()
    {
        auto signal = AudioTestSupport::silence (2, renderSeconds * (int) sampleRate);

        // At 48 kHz a 1 kHz cycle takes 48 samples, so 96 samples end on a whole cycle and the
        // burst stops close to zero without a click.
        for (int n = 0; n < burstLength; ++n)
            for (int c = 0; c < 2; ++c)
                signal.setSample (c, burstStart + n,
                                  burstLevel * std::sin (juce::MathConstants<float>::twoPi * (float) n * 1000.0f / (float) sampleRate));

        return signal;
    }

    float peakOverChannels (const juce::AudioBuffer<float>& buffer, int start, int length)
    {
        return juce::jmax (AudioTestSupport::peak (buffer, 0, start, length), AudioTestSupport::peak (buffer, 1, start, length));
    }

    int samplesFromMs (float ms)
    {
        return juce::roundToInt (ms * sampleRate / 1000.0);
    }

    // GoogleTest accepts only letters, digits and underscores in a name, so "Dub Echo" becomes
    // "DubEcho". Two presets whose names differ only in dropped characters would clash, and
    // GoogleTest stops on a duplicate.
    std::string testName (const testing::TestParamInfo<std::string>& info)
    {
        std::string name;

        for (const auto character : info.param)
            if (std::isalnum ((unsigned char) character))
                name += character;

        return name;
    }

    class FactoryPreset : public testing::TestWithParam<std::string>
    {};
}

TEST_P (FactoryPreset, IsWrittenInThePluginsOwnTextFormat)
{
    const auto bytes = fileBytes (GetParam());
    const auto header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<PARAMETERS metaLoadedPresetName=\""
                        + GetParam() + "\">\r\n";

    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the file.
    EXPECT_EQ (bytes.rfind (header, 0), 0u) << "the file does not start with\n"
                                            << header;
    // The closing tag is 13 characters and CR LF adds 2. The size is tested first, since the
    // subtraction would wrap around for a shorter file.
    EXPECT_TRUE (bytes.size() >= 15 && bytes.compare (bytes.size() - 15, 15, "</PARAMETERS>\r\n") == 0);

    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (bytes[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && bytes[i - 1] == '\r') << "a line ends without CR LF at byte " << i;
        }
    }
}

TEST_P (FactoryPreset, NamesEveryParameterOnceWithAValueItCanHold)
{
    const auto document = juce::parseXML (presetFile (GetParam()));
    ASSERT_NE (document, nullptr);
    ASSERT_TRUE (document->hasTagName ("PARAMETERS"));

    const auto processor = AudioTestSupport::makeProcessor (2);
    std::map<juce::String, int> mentions;

    for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        // The count goes up before the parameter is looked up, so a parameter named twice ends at
        // 2 and fails the table check below.
        ++mentions[id];

        auto* parameter = processor->apvts.getParameter (id);
        ASSERT_NE (parameter, nullptr) << "unknown parameter " << id;
        ASSERT_TRUE (param->hasAttribute ("value")) << id;

        const auto value = (float) param->getDoubleAttribute ("value");
        const auto& range = parameter->getNormalisableRange();
        EXPECT_GE (value, range.start) << id;
        EXPECT_LE (value, range.end) << id;
        // The tolerance grows with the value, because a float holds fewer decimals as it gets
        // larger: 0.0001 up to 1, and 0.05 for a value of 500.
        EXPECT_NEAR (range.snapToLegalValue (value), value, 1.0e-4f * juce::jmax (1.0f, std::abs (value)))
            << id << " is not on the parameter's own steps";
    }

    // Asking the map for an id that the file left out adds it with a count of 0, so a missing
    // parameter fails here by name.
    for (const auto& parameter : Parameters::table)
        EXPECT_EQ (mentions[parameter.id], 1) << parameter.id;
    EXPECT_EQ (mentions.size(), Parameters::count);
}

TEST_P (FactoryPreset, LoadsThroughThePresetLibraryWithEveryValue)
{
    const auto processor = AudioTestSupport::makeProcessor (2);
    ASSERT_TRUE (loadFromLibrary (*processor, GetParam()));
    EXPECT_EQ (processor->presetLibrary.getCurrentPresetName(), juce::String (GetParam()));

    const auto document = juce::parseXML (presetFile (GetParam()));
    ASSERT_NE (document, nullptr);

    for (const auto* param : document->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const auto value = (float) param->getDoubleAttribute ("value");
        EXPECT_NEAR (StateTestSupport::plainValue (*processor, id), value, 1.0e-4f * juce::jmax (1.0f, std::abs (value))) << id;
    }
}

TEST_P (FactoryPreset, RepeatsWhereItsDelayTimePutsThemAndDiesAway)
{
    const auto processor = AudioTestSupport::makeProcessor (2);
    ASSERT_TRUE (loadFromLibrary (*processor, GetParam()));
    processor->prepareToPlay (sampleRate, 512);

    auto signal = burstThenSilence();
    AudioTestSupport::process (*processor, signal);

    for (int c = 0; c < signal.getNumChannels(); ++c)
    {
        for (int n = 0; n < signal.getNumSamples(); ++n)
        {
            // This comes before the level checks, as a peak taken over NaN samples would mean
            // nothing.
            ASSERT_TRUE (std::isfinite (signal.getSample (c, n)) && std::abs (signal.getSample (c, n)) <= 1.0f)
                << "sample " << n << " of channel " << c << " is " << signal.getSample (c, n);
        }
    }

    // For a 500 ms delay the window opens at 4800 + 23808 = 28608, 192 samples before the repeat
    // is due, and runs for 384 + 96 = 480 samples. A delay of 6 ms or more keeps it clear of the
    // burst itself.
    const auto echoStart = burstStart + samplesFromMs (expectedDelayMs (*processor) - echoSearchMs);
    const auto echoPeak = peakOverChannels (signal, echoStart, samplesFromMs (2.0f * echoSearchMs) + burstLength);
    EXPECT_GE (echoPeak, audibleEchoPeak) << "no audible repeat " << expectedDelayMs (*processor) << " ms after the burst";

    const auto lastSecond = signal.getNumSamples() - (int) sampleRate;
    // The limit follows the measured repeat: a first repeat of 0.2 allows a tail of 0.002. The
    // minimum checked above keeps a silent render from passing as one that died away.
    EXPECT_LE (peakOverChannels (signal, lastSecond, (int) sampleRate), tailToEchoRatio * echoPeak)
        << "the repeats are still going after " << renderSeconds << " seconds";
}

// The folder is listed when the tests are registered, so a preset file added to it gets the four
// tests above with no change here.
INSTANTIATE_TEST_SUITE_P (Shipped, FactoryPreset, testing::ValuesIn (factoryPresetNames()), testName);

// A user who installed only the plug-in gets the factory presets from the module itself: the
// first instance writes them into the default preset folder it creates, and never again.
TEST (FactoryPresetFirstRun, ANewUsersDefaultFolderReceivesEveryFactoryPresetAsShipped)
{
    // Declared before the processor, so that it is destroyed after it and the processor never
    // outlives the home folder it works in.
    const StateTestSupport::ScopedFreshHome home;
    const auto folder = home.defaultPresetFolder();
    ASSERT_FALSE (folder.exists());

    BrackwaterAudioProcessor processor;

    const auto shipped = factoryPresetNames();
    // Counting folders as well as files shows that nothing besides the presets was written.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), (int) shipped.size());

    for (const auto& name : shipped)
    {
        const auto written = folder.getChildFile (juce::String (name) + ".bw");
        ASSERT_TRUE (written.existsAsFile()) << name;
        juce::MemoryBlock content;
        ASSERT_TRUE (written.loadFileAsData (content));
        // The size is passed explicitly, so the comparison covers the whole file and does not stop
        // at a zero byte.
        EXPECT_EQ (std::string (static_cast<const char*> (content.getData()), content.getSize()), fileBytes (name)) << name;
    }

    EXPECT_EQ (processor.presetLibrary.getPresetNames().size(), (int) shipped.size());
    EXPECT_EQ (processor.presetLibrary.getCurrentPresetName(), "Init");
}

TEST (FactoryPresetFirstRun, AnExistingDefaultFolderIsLeftAsTheUserLeftIt)
{
    const StateTestSupport::ScopedFreshHome home;
    const auto folder = home.defaultPresetFolder();
    ASSERT_TRUE (folder.createDirectory());
    const auto usersDubEcho = folder.getChildFile ("Dub Echo.bw");
    // The name is one a factory preset could carry, and the text is not a valid preset, so an
    // overwrite would show at once.
    ASSERT_TRUE (usersDubEcho.replaceWithText ("the user's own"));

    BrackwaterAudioProcessor processor;

    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (usersDubEcho.loadFileAsString(), "the user's own");
}

TEST (FactoryPresetFirstRun, AMissingFolderTheUserChoseIsCreatedEmpty)
{
    const StateTestSupport::ScopedFreshHome home;
    const auto chosen = home.getHome().getChildFile ("Chosen Presets");

    {
        BrackwaterAudioProcessor first;
        ASSERT_TRUE (first.presetLibrary.setPresetFolder (chosen));
    }

    // The choice is already in the settings when the folder goes, so the next processor meets a
    // stored path with nothing behind it.
    ASSERT_TRUE (chosen.deleteRecursively());
    BrackwaterAudioProcessor processor;

    EXPECT_TRUE (chosen.isDirectory());
    EXPECT_EQ (chosen.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (processor.presetLibrary.getPresetNames().isEmpty());
}
