#include "BuiltPlugin.h"
#include "ComponentState.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace juce
{
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    // The centre of the editor's ">" button at 100 %, in the editor's own pixels.
    const juce::Point<int> nextPresetButtonCentre { 617, 32 };

    // Runs the host's message loop, which also carries the plug-in's editor, until the
    // condition holds or the time is up.
    template <typename Condition>
    bool pumpMessagesUntil (Condition condition, int timeoutMs)
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > deadline)
                return false;

            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

            juce::Thread::sleep (10);
        }

        return true;
    }

    void pumpMessagesFor (int durationMs)
    {
        pumpMessagesUntil ([] { return false; }, durationMs);
    }

    bool runs (const juce::StringArray& command)
    {
        juce::ChildProcess process;
        return process.start (command) && process.waitForProcessToFinish (10000) && process.getExitCode() == 0;
    }

    // A real pointer click on the virtual display, as a user's, through xdotool.
    bool clickAt (juce::Point<int> screenPosition)
    {
        return runs ({ "xdotool", "mousemove", juce::String (screenPosition.x), juce::String (screenPosition.y),
                       "click", "1" });
    }

    // The plug-in brings its own copy of JUCE, and each copy installs an X error handler of its
    // own and puts back the one it found when it shuts down, so the handler left in force can be
    // Xlib's default, which ends the process on the first refused request (a bare virtual
    // display refuses a few: it has no window manager). A host keeps one handler that carries
    // on, as JUCE's own does.
    void carryOnAfterXErrors()
    {
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }

    // The plug-in's own state document inside what the host saves of it: the VST3 component
    // state, or the LV2 state's string, which is the same document in JUCE's base-64 form.
    std::unique_ptr<juce::XmlElement> vst3Document (juce::AudioPluginInstance& plugin)
    {
        return ComponentState::documentIn (ComponentState::read (plugin));
    }

    std::unique_ptr<juce::XmlElement> lv2Document (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock saved;
        plugin.getStateInformation (saved);
        const auto turtle = saved.toString();
        const auto afterKey = turtle.fromFirstOccurrenceOf ("StateString>", false, false);
        const auto encoded = afterKey.fromFirstOccurrenceOf ("\"", false, false).upToFirstOccurrenceOf ("\"", false, false);

        juce::MemoryBlock binary;
        if (encoded.isEmpty() || ! binary.fromBase64Encoding (encoded))
            return nullptr;

        return juce::AudioProcessor::getXmlFromBinary (binary.getData(), (int) binary.getSize());
    }

    juce::HostedAudioProcessorParameter* vst3Parameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        return ParameterDirectory (plugin).find (id);
    }

    // An LV2 control port is published under the parameter's ID as its symbol, which JUCE's LV2
    // hosting gives as the hosted parameter's ID behind "sym:".
    juce::HostedAudioProcessorParameter* lv2Parameter (juce::AudioPluginInstance& plugin, const juce::String& id)
    {
        for (int i = 0; i < plugin.getParameters().size(); ++i)
            if (auto* parameter = plugin.getHostedParameter (i); parameter->getParameterID() == "sym:" + id)
                return parameter;

        return nullptr;
    }

    struct HostedFormat
    {
        const char* name;
        std::unique_ptr<juce::AudioPluginInstance> (*load)();
        std::unique_ptr<juce::XmlElement> (*document) (juce::AudioPluginInstance&);
        juce::HostedAudioProcessorParameter* (*parameter) (juce::AudioPluginInstance&, const juce::String&);
    };

    std::ostream& operator<< (std::ostream& stream, const HostedFormat& format)
    {
        return stream << format.name;
    }

    std::vector<float> hostValues (juce::AudioPluginInstance& plugin)
    {
        std::vector<float> values;

        for (auto* parameter : plugin.getParameters())
            values.push_back (parameter->getValue());

        return values;
    }

    // A host keeps processing while the user works in the editor; an LV2 host hears of the
    // editor's changes on the audio side.
    void processOneBlock (juce::AudioPluginInstance& plugin)
    {
        juce::AudioBuffer<float> audio (2, BuiltPlugin::blockSize);
        audio.clear();
        juce::MidiBuffer midi;
        plugin.processBlock (audio, midi);
    }

    class HostEditor : public ::testing::TestWithParam<HostedFormat>
    {
    };
}

// A preset loaded in the plug-in's own editor changes every parameter on the editor's side of
// the plug-in; the host's controls must follow, as they follow a knob the user turns, so that
// they always show the values the plug-in runs with.
TEST_P (HostEditor, APresetLoadedInTheEditorReachesEveryHostControl)
{
    const auto& format = GetParam();
    auto plugin = format.load();
    carryOnAfterXErrors();
    const auto valuesBefore = hostValues (*plugin);

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    editor->setTopLeftPosition (40, 40);
    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessagesFor (1500);

    // On a loaded machine the window manager may still be mapping the window when the first
    // click arrives, and the click is lost; the click is tried again, never more than three
    // times, and whichever preset it lands on must reach every host control.
    const auto hostFollowedAClick = [&] {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            if (! clickAt (editor->getScreenPosition() + nextPresetButtonCentre))
                return false;

            if (pumpMessagesUntil ([&] { processOneBlock (*plugin); return hostValues (*plugin) != valuesBefore; }, 3000))
                return true;
        }

        return false;
    };

    // The plug-in's state is read only once the load has settled: a host that saves while the
    // editor is still loading may save a mixture of both presets.
    ASSERT_TRUE (hostFollowedAClick()) << "clicking the editor's \">\" changed none of the host's controls";
    pumpMessagesUntil ([&] { processOneBlock (*plugin); return false; }, 500);

    const auto document = format.document (*plugin);
    ASSERT_NE (document, nullptr);
    SCOPED_TRACE ("after the editor loaded " + document->getStringAttribute ("metaLoadedPresetName"));

    int awayFromDefault = 0;

    for (const auto* element : document->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = element->getStringAttribute ("id");
        SCOPED_TRACE (id);
        const auto* parameter = format.parameter (*plugin, id);
        ASSERT_NE (parameter, nullptr);

        const auto runsWith = ParameterValues::normalisedFromPlainText (*parameter, element->getStringAttribute ("value"));
        EXPECT_NEAR (parameter->getValue(), runsWith, 1.0e-4f);

        if (std::abs (runsWith - parameter->getDefaultValue()) > 1.0e-3f)
            ++awayFromDefault;
    }

    // A preset that left every control at its default would show nothing.
    EXPECT_GT (awayFromDefault, 3);

    editor.reset();
    plugin.reset();
    pumpMessagesFor (200);
}

INSTANTIATE_TEST_SUITE_P (BothFormats,
                          HostEditor,
                          ::testing::Values (HostedFormat { "VST3", [] { return BuiltPlugin::load(); }, vst3Document, vst3Parameter },
                                             HostedFormat { "LV2", BuiltPlugin::loadLv2, lv2Document, lv2Parameter }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
