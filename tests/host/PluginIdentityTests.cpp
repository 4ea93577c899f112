/*
 * Checks what the built VST3 tells a host about itself. The facts come by three routes: a scan of
 * the bundle, which yields a description; a loaded instance, asked through JUCE; and the VST3
 * component behind that instance, asked directly for its program list. The expected programs are
 * read from the factory preset folder, while the other expectations are written out in the tests.
 */
#include "BuiltPlugin.h"
#include "PluginLoader.h"

#include <gtest/gtest.h>

// The VST3 SDK headers raise these warnings under the project's settings; they are silenced for
// the two includes only and are back in force after the matching END macro.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wshadow", "-Wconversion", "-Wsign-conversion", "-Wunused-parameter",
                                     "-Wnon-virtual-dtor", "-Wextra")
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace
{
    juce::PluginDescription describeBuiltPlugin()
    {
        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> descriptions;
        format.findAllTypesForFile (descriptions, BuiltPlugin::bundle().getFullPathName());

        // The caller reads a single description, so none or several is recorded as a failure here.
        // ADD_FAILURE lets the function go on and return an empty description, which an ASSERT
        // could not do in a function with a return value.
        if (descriptions.size() != 1)
        {
            ADD_FAILURE() << "the module should publish exactly one plug-in, it publishes " << descriptions.size();
            return {};
        }

        // Returned as a copy, since the array deletes its descriptions when the function ends.
        return *descriptions.getFirst();
    }

    struct ProgramList
    {
        // Stays 0, with no names, when the component or its unit interface cannot be reached, so
        // the caller's comparison fails rather than the helper.
        int numLists = 0;
        juce::StringArray names;
    };

    // What a VST3 host that reads the program list itself (Ardour, Reaper, Bitwig) finds in
    // the component's unit information.
    ProgramList programListOf (const juce::AudioPluginInstance& plugin)
    {
        // JUCE hands out the underlying component only through a visitor, and calls this overload
        // for a VST3 instance; for another format the pointer stays null. The pointer is borrowed,
        // so it is used only while the plug-in is alive.
        struct ComponentFinder : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            Steinberg::Vst::IComponent* component = nullptr;
        };

        ComponentFinder finder;
        plugin.getExtensions (finder);

        ProgramList result;

        if (finder.component == nullptr)
            return result;

        // Asks the component for the interface and releases it at the end of the scope; it is null
        // when the component does not offer one.
        Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (finder.component);

        if (units == nullptr)
            return result;

        result.numLists = units->getProgramListCount();
        Steinberg::Vst::ProgramListInfo list {};

        // Only the first list is read; the count is returned as well so that a test can insist
        // there is just one.
        if (result.numLists > 0 && units->getProgramListInfo (0, list) == Steinberg::kResultOk)
        {
            for (int i = 0; i < list.programCount; ++i)
            {
                Steinberg::Vst::String128 name {};

                // A program whose name cannot be fetched is left out, which makes the list too
                // short and so shows up in the comparison. The cast only changes between two
                // 16-bit character types, the SDK's and JUCE's.
                if (units->getProgramName (list.id, i, name) == Steinberg::kResultOk)
                    result.names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
            }
        }

        return result;
    }
}

TEST (PluginIdentity, HostSeesNameMakerVersionAndCategory)
{
    const auto description = describeBuiltPlugin();

    EXPECT_EQ (description.name, "Brackwater");
    EXPECT_EQ (description.manufacturerName, "Lumivane");
    EXPECT_EQ (description.version, "0.0.1");
    EXPECT_EQ (description.pluginFormatName, "VST3");
    // A substring match, because the category may carry further parts besides "Fx".
    EXPECT_TRUE (description.category.contains ("Fx")) << description.category;
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
}

TEST (PluginIdentity, InstanceHasNoMidiAnEditorNoLatencyAndATwoSecondTail)
{
    const auto plugin = BuiltPlugin::load();
    // Latency and tail are read from a prepared instance, as a host would see them when playing;
    // releaseResources at the end pairs with this call.
    plugin->prepareToPlay (BuiltPlugin::sampleRate, BuiltPlugin::blockSize);

    EXPECT_EQ (plugin->getName(), "Brackwater");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());
    EXPECT_FALSE (plugin->isMidiEffect());
    EXPECT_TRUE (plugin->hasEditor());
    EXPECT_EQ (plugin->getLatencySamples(), 0);
    EXPECT_DOUBLE_EQ (plugin->getTailLengthSeconds(), 2.0);

    plugin->releaseResources();
}

// The host's preset menu lists "Init" and then every factory preset the editor lists.
TEST (PluginIdentity, ProgramsAreInitThenTheFactoryPresets)
{
    const auto plugin = BuiltPlugin::load();
    const auto programs = programListOf (*plugin);

    juce::StringArray factory;

    for (const auto& file : juce::File (BRACKWATER_FACTORY_PRESET_DIR).findChildFiles (juce::File::findFiles, false, "*.bw"))
        factory.add (file.getFileNameWithoutExtension());

    // The folder search promises no order, so the names are sorted here. A natural sort compares
    // digits by value and puts "2" before "10".
    factory.sortNatural();
    // Added after the sort, which would otherwise move it in among the presets.
    factory.insert (0, "Init");

    EXPECT_EQ (programs.numLists, 1);
    // Compares order and spelling as well as content, so a preset in the wrong place fails too.
    EXPECT_EQ (programs.names, factory);
}

TEST (PluginIdentity, BusesAreNamedInputAndOutput)
{
    const auto plugin = BuiltPlugin::load();

    // The counts are asserted first because getBus returns null for a bus that does not exist, and
    // the lines below dereference it.
    ASSERT_EQ (plugin->getBusCount (true), 1);
    ASSERT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
}

TEST (PluginIdentity, AcceptsMatchingMonoOrStereoAndRefusesMonoIntoStereo)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    struct Case
    {
        juce::AudioChannelSet input, output;
        bool accepted;
    };

    // These are the four pairings of mono and stereo; only those with equal sides may be accepted.
    for (const auto& [input, output, accepted] : { Case { mono, mono, true },
                                                   Case { stereo, stereo, true },
                                                   Case { mono, stereo, false },
                                                   Case { stereo, mono, false } })
    {
        // Each case loads its own instance, so a layout accepted in one cannot affect the answer
        // in the next.
        auto plugin = PluginLoader::loadVst3 (BuiltPlugin::bundle(), BuiltPlugin::sampleRate, BuiltPlugin::blockSize);

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);

        EXPECT_EQ (plugin->setBusesLayout (layout), accepted)
            << input.getDescription() << " in, " << output.getDescription() << " out";

        // An accepted layout must also take effect, so the channel totals are compared with it;
        // after a refusal there is no new layout to compare.
        if (accepted)
        {
            EXPECT_EQ (plugin->getTotalNumInputChannels(), input.size());
            EXPECT_EQ (plugin->getTotalNumOutputChannels(), output.size());
        }
    }
}
