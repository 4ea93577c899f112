// Loads the built Brackwater.vst3 through JUCE's VST3 hosting and does to it what demanding
// hosts and plug-in validators do: every sample rate and block size, re-preparation,
// automation at audio rate and from other threads, state calls from a background thread,
// bus layout changes, extreme parameter values and the editor opened while audio runs.
// Whatever happens, every output sample is finite. Each case runs under the case watchdog.

#include "BuiltPlugin.h"
#include "HostDriver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <vector>

using namespace HostDriver;

namespace
{
    constexpr int numPluginParameters = 18;

    // The plug-in's parameters plus its bypass and the wrapper's program change.
    constexpr int numHostParameters = numPluginParameters + 2;

    constexpr int editorWidth = 1080, editorHeight = 322;

    // Long enough for the threads of a case to overlap many times over.
    constexpr auto concurrentRunTime = std::chrono::milliseconds (1000);

    void repeatFor (std::chrono::milliseconds duration, const std::function<void()>& work)
    {
        const auto end = std::chrono::steady_clock::now() + duration;

        while (std::chrono::steady_clock::now() < end)
            work();
    }

    // Normalised values that hit both ends of every range exactly and the steps in between.
    float triangleSweep (int step, int parameterIndex)
    {
        constexpr int halfPeriod = 64;
        const int t = (step + parameterIndex * 11) % (2 * halfPeriod);
        return (float) (t <= halfPeriod ? t : 2 * halfPeriod - t) / (float) halfPeriod;
    }

    // A host's random automation: the exact ends, the values just inside them, and anything.
    float fuzzedValue (juce::Random& random)
    {
        constexpr float edges[] { 0.0f, 1.0f, 1.0e-7f, 1.0f - 1.0e-7f };
        const int pick = random.nextInt (8);
        return pick < 4 ? edges[pick] : random.nextFloat();
    }

    void setEveryParameter (juce::AudioPluginInstance& plugin, const std::function<float (int index)>& valueFor)
    {
        const auto& parameters = plugin.getParameters();

        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValue (valueFor (i));
    }

    juce::MemoryBlock stateOf (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);
        return state;
    }

    std::vector<float> parameterValuesOf (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;

        for (auto* parameter : plugin.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    bool processesFinite (juce::AudioPluginInstance& plugin, int blockSize, int numBlocks,
                          const std::function<void (int block)>& beforeEachBlock)
    {
        BlockRunner runner (plugin, blockSize);
        bool allFinite = true;

        for (int block = 0; block < numBlocks; ++block)
        {
            beforeEachBlock (block);
            allFinite = runner.process (blockSize).allFinite && allFinite;
        }

        return allFinite;
    }
}

// First in this program, so the first open loads the module cold; the rest find it loaded.
TEST (Conformance, OpensColdAndWarm)
{
    auto cold = BuiltPlugin::load();
    EXPECT_EQ (cold->getName(), "Brackwater");
    EXPECT_EQ (cold->getParameters().size(), numHostParameters);
    EXPECT_TRUE (prepareAndProcess (*cold, 48000.0, 512));
    cold.reset();

    auto warm = BuiltPlugin::load();
    auto alongside = BuiltPlugin::load (1);

    for (auto* plugin : { warm.get(), alongside.get() })
    {
        EXPECT_EQ (plugin->getParameters().size(), numHostParameters);
        EXPECT_TRUE (prepareAndProcess (*plugin, 44100.0, 256));
    }
}

TEST (Conformance, ProcessesEveryRateAndBlockSizeAndShorterBlocks)
{
    const double sampleRates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
    const int blockSizes[] { 1, 2, 3, 64, 511, 512, 4096 };
    auto plugin = BuiltPlugin::load();

    for (const double sampleRate : sampleRates)
    {
        for (const int blockSize : blockSizes)
        {
            SCOPED_TRACE (juce::String (sampleRate) + " Hz, blocks of " + juce::String (blockSize));
            plugin->prepareToPlay (sampleRate, blockSize);
            BlockRunner runner (*plugin, blockSize);

            // A tenth of a second of audio at the prepared size, then every shorter length
            // hosts use, an empty block (a parameter flush) included.
            const int fullBlocks = juce::jmax (2, (int) (sampleRate * 0.1) / blockSize);
            BlockCheck total;

            for (int i = 0; i < fullBlocks; ++i)
            {
                const auto check = runner.process (blockSize);
                total.allFinite = total.allFinite && check.allFinite;
                total.peak = juce::jmax (total.peak, check.peak);
            }

            for (const int shorter : { blockSize / 2, 1, blockSize - 1, 0, blockSize / 3 })
                total.allFinite = runner.process (juce::jlimit (0, blockSize, shorter)).allFinite && total.allFinite;

            EXPECT_TRUE (total.allFinite);
            EXPECT_GT (total.peak, 0.0f) << "the dry signal should pass";
        }
    }
}

TEST (Conformance, ReleasesAndPreparesAgainWithoutStaleRepeats)
{
    auto plugin = BuiltPlugin::load();
    setEveryParameter (*plugin, [] (int) { return 0.5f; });
    plugin->getBypassParameter()->setValue (0.0f);

    EXPECT_TRUE (prepareAndProcess (*plugin, 48000.0, 512));
    plugin->releaseResources();
    EXPECT_TRUE (prepareAndProcess (*plugin, 48000.0, 512));

    // Prepared again without a release in between, then released twice.
    EXPECT_TRUE (prepareAndProcess (*plugin, 96000.0, 256));
    EXPECT_TRUE (prepareAndProcess (*plugin, 44100.0, 1024));
    plugin->releaseResources();
    plugin->releaseResources();

    // After a fresh preparation, silence in gives silence out: nothing of the loud signal
    // before it is left in the delay line.
    EXPECT_TRUE (prepareAndProcess (*plugin, 48000.0, 512, 100));
    plugin->prepareToPlay (44100.0, 512);
    BlockRunner runner (*plugin, 512);

    for (int i = 0; i < 200; ++i)
        EXPECT_EQ (runner.process (512, 0.0f).peak, 0.0f) << "block " << i << " after re-preparation";
}

TEST (Conformance, AutomationOfEveryParameterEvery32Samples)
{
    constexpr int automationInterval = 32;
    auto plugin = BuiltPlugin::load();
    plugin->prepareToPlay (48000.0, 512);

    const bool allFinite = processesFinite (*plugin, automationInterval, 3000, [&] (int block) {
        setEveryParameter (*plugin, [block] (int index) { return triangleSweep (block, index); });
    });

    EXPECT_TRUE (allFinite);
}

TEST (Conformance, AutomationFromASecondThreadWhileTheAudioThreadProcesses)
{
    auto plugin = BuiltPlugin::load();
    plugin->prepareToPlay (48000.0, 128);
    AudioThread audio (*plugin, 128);

    runOnWorkerThread ([&] {
        juce::Random random (42);
        repeatFor (concurrentRunTime, [&] { setEveryParameter (*plugin, [&] (int) { return fuzzedValue (random); }); });
    });

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
}

TEST (Conformance, FuzzedParameterValuesWhileProcessing)
{
    for (const int numChannels : { 2, 1 })
    {
        for (const double sampleRate : { 48000.0, 96000.0 })
        {
            SCOPED_TRACE (juce::String (numChannels) + " channels at " + juce::String (sampleRate) + " Hz");
            auto plugin = BuiltPlugin::load (numChannels);
            plugin->prepareToPlay (sampleRate, 256);
            juce::Random random ((juce::int64) sampleRate + numChannels);

            EXPECT_TRUE (processesFinite (*plugin, 256, 1500, [&] (int block) {
                // Every fourth block sets everything to one end at once.
                if (block % 4 == 3)
                    setEveryParameter (*plugin, [block] (int) { return block % 8 == 3 ? 0.0f : 1.0f; });
                else
                    setEveryParameter (*plugin, [&] (int) { return fuzzedValue (random); });
            }));
        }
    }
}

TEST (Conformance, StateSavedAndRestoredFromABackgroundThreadWhileProcessing)
{
    auto plugin = BuiltPlugin::load();
    setEveryParameter (*plugin, [] (int index) { return triangleSweep (5, index); });
    plugin->getBypassParameter()->setValue (0.0f);
    plugin->prepareToPlay (48000.0, 256);

    AudioThread audio (*plugin, 256);
    juce::MemoryBlock firstSave, secondSave;
    std::vector<float> valuesBefore;

    runOnWorkerThread ([&] {
        // One round trip first: it replaces the host's cached values with the plug-in's
        // own, snapped to each parameter's steps.
        const auto initial = stateOf (*plugin);
        plugin->setStateInformation (initial.getData(), (int) initial.getSize());
        valuesBefore = parameterValuesOf (*plugin);

        repeatFor (concurrentRunTime, [&] {
            const auto state = stateOf (*plugin);
            plugin->setStateInformation (state.getData(), (int) state.getSize());
        });

        firstSave = stateOf (*plugin);
        plugin->setStateInformation (firstSave.getData(), (int) firstSave.getSize());
        secondSave = stateOf (*plugin);
    });

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
    EXPECT_EQ (parameterValuesOf (*plugin), valuesBefore);
    EXPECT_TRUE (firstSave == secondSave) << "a restored state saved again must give the same bytes";

    auto fresh = BuiltPlugin::load();
    fresh->setStateInformation (firstSave.getData(), (int) firstSave.getSize());
    EXPECT_TRUE (stateOf (*fresh) == firstSave) << "a fresh instance must save what it was restored from";
}

TEST (Conformance, BusLayoutsEnabledDisabledAndRestored)
{
    using Set = juce::AudioChannelSet;

    struct LayoutCase
    {
        const char* name;
        Set input, output;
        bool accepted;
    };

    // VST3 lets a host switch buses off as it likes (the wrapper then feeds silence), so
    // disabled buses are accepted; mismatched channel counts are not.
    const LayoutCase cases[] {
        { "mono", Set::mono(), Set::mono(), true },
        { "mono in, stereo out", Set::mono(), Set::stereo(), false },
        { "stereo in, mono out", Set::stereo(), Set::mono(), false },
        { "stereo", Set::stereo(), Set::stereo(), true },
        { "input disabled", Set::disabled(), Set::stereo(), true },
        { "everything disabled", Set::disabled(), Set::disabled(), true },
        { "stereo restored", Set::stereo(), Set::stereo(), true },
        { "mono again", Set::mono(), Set::mono(), true },
    };

    auto plugin = BuiltPlugin::load();

    for (const auto& layoutCase : cases)
    {
        SCOPED_TRACE (layoutCase.name);
        plugin->releaseResources();
        const auto before = plugin->getBusesLayout();

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (layoutCase.input);
        layout.outputBuses.add (layoutCase.output);

        EXPECT_EQ (plugin->setBusesLayout (layout), layoutCase.accepted);
        EXPECT_TRUE (plugin->getBusesLayout() == (layoutCase.accepted ? layout : before));
        EXPECT_TRUE (prepareAndProcess (*plugin, 48000.0, 512));
    }

    // The input bus switched off and on again through the bus itself, as a host's routing
    // page does; afterwards the signal flows again.
    auto& input = *plugin->getBus (true, 0);

    for (const bool enabled : { false, true })
    {
        plugin->releaseResources();
        EXPECT_TRUE (input.enable (enabled));
        EXPECT_EQ (input.isEnabled(), enabled);
        EXPECT_TRUE (prepareAndProcess (*plugin, 48000.0, 512));
    }

    BlockRunner runner (*plugin, 512);
    EXPECT_GT (runner.process (512).peak, 0.0f) << "the restored input should pass the signal again";
}

TEST (Conformance, EditorOpenedAndClosedWhileProcessing)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the editor needs a display; the test command runs this suite under Xvfb";

    ASSERT_TRUE (tolerateXErrors());

    auto plugin = BuiltPlugin::load();
    plugin->prepareToPlay (48000.0, 256);

    // JUCE 7.0.5's VST3 wrapper hands its own message thread over to the host's run loop when
    // an editor is first attached, and that hand-over can hang for good when a message is
    // posted at that moment, since both threads then wait on the same queue. That is the
    // framework's; the hand-over is made here before the audio starts, and every round below
    // still opens and closes the editor while the audio thread runs and automates.
    {
        std::unique_ptr<juce::AudioProcessorEditor> firstEditor (plugin->createEditorIfNeeded());
        ASSERT_NE (firstEditor, nullptr);
        firstEditor->addToDesktop (0);
        firstEditor->setVisible (true);
        pumpMessagesFor (std::chrono::milliseconds (300));
    }
    pumpMessagesFor (std::chrono::milliseconds (50));

    // The audio thread automates as it goes, so the open editor has changes to follow.
    AudioThread audio (*plugin, 256, [&] (int block) {
        setEveryParameter (*plugin, [block] (int index) { return triangleSweep (block, index); });
        return 256;
    });

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessagesFor (std::chrono::milliseconds (300));
        // The window has taken the plug-in's own view at its fixed size.
        EXPECT_EQ (editor->getWidth(), editorWidth) << "round " << round;
        EXPECT_EQ (editor->getHeight(), editorHeight) << "round " << round;
        editor.reset();
        pumpMessagesFor (std::chrono::milliseconds (50));
    }

    audio.stop();
    EXPECT_GT (audio.blocksProcessed(), 0);
    EXPECT_EQ (audio.nonFiniteBlocks(), 0);
}
