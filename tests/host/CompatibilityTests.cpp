#include "BuiltPlugin.h"
#include "CompatibilityFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

// Settings saved by the build before the dotted notes, Trails and Freeze came (made by
// brackwater_make_compatibility_fixtures, tests/host/fixtures): this build must read them to the
// same settings, with the new switches off, and play them to the same bits.
namespace
{
    const juce::File fixtureFolder { BRACKWATER_COMPATIBILITY_FIXTURES };

    juce::MemoryBlock fixture (const char* name)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE (fixtureFolder.getChildFile (name).loadFileAsData (data)) << name;
        return data;
    }

    juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        for (auto* parameter : plugin.getParameters())
            if (parameter->getName (256) == name)
                return parameter;

        return nullptr;
    }

    struct FormatCase
    {
        const char* format;
        const char* stateFile;
        std::function<std::unique_ptr<juce::AudioPluginInstance>()> load;
    };

    class OldState : public ::testing::TestWithParam<FormatCase>
    {};
}

TEST_P (OldState, LoadsWithTheNewSwitchesOffAndPlaysTheSameBits)
{
    const auto& formatCase = GetParam();
    const auto state = fixture (formatCase.stateFile);
    const auto expected = CompatibilityFixture::readRender (fixtureFolder.getChildFile (CompatibilityFixture::renderName));
    ASSERT_EQ (expected.getNumSamples(), CompatibilityFixture::numFrames);

    auto plugin = formatCase.load();
    const auto rendered = CompatibilityFixture::render (*plugin, state);

    // The settings the old build saved, read back through the host's view of them; the
    // triplet note keeps its name although the list has grown.
    const std::pair<const char*, const char*> settings[] { { "Sync", "1" }, { "Subdivision", "1/16T" }, { "Trails", "0" }, { "Freeze", "0" }, { "Bypass", "0" } };

    for (const auto& [name, text] : settings)
    {
        auto* parameter = parameterNamed (*plugin, name);
        ASSERT_NE (parameter, nullptr) << name;
        const auto shown = parameter->getCurrentValueAsText();
        const auto expectedValue = parameter->getValueForText (text);
        EXPECT_FLOAT_EQ (parameter->getValue(), expectedValue) << name << " shows " << shown;
    }

    int differing = 0;

    for (int channel = 0; channel < CompatibilityFixture::numChannels; ++channel)
        for (int i = 0; i < CompatibilityFixture::numFrames; ++i)
            if (std::memcmp (rendered.getReadPointer (channel) + i, expected.getReadPointer (channel) + i, sizeof (float)) != 0)
                ++differing;

    EXPECT_EQ (differing, 0) << "samples that differ from the old build's";
}

INSTANTIATE_TEST_SUITE_P (Formats, OldState,
                          ::testing::Values (FormatCase { "VST3", CompatibilityFixture::vst3StateName, [] { return BuiltPlugin::load(); } },
                                             FormatCase { "LV2", CompatibilityFixture::lv2StateName, [] { return BuiltPlugin::loadLv2(); } }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.format); });
