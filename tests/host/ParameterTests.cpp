/*
 * Loads the built plug-in through JUCE's hosting and checks its parameters as a host sees them:
 * IDs, names, order, texts at the ends and the default, step counts, and the mapping between plain
 * text and normalised 0 to 1. The fixture loads an instance, indexes it in a ParameterDirectory,
 * and gives the tests helpers that look a parameter up by ID and convert through ParameterValues
 * or the parameter's own text parser. The expected table serves both the identity test, which also
 * relies on its order, and the range test. The other tests spell out single conversions.
 */
#include "BuiltPlugin.h"
#include "ParameterDirectory.h"
#include "ParameterValues.h"

#include <gtest/gtest.h>

namespace
{
    // One row of the table. The three value texts are compared exactly with what the host shows at
    // normalised 0, 1 and the default, so the number of decimals counts: "0.10" and "0.1" are
    // different results.
    struct ExpectedParameter
    {
        const char* id;
        const char* name;
        const char* lowestText;
        const char* highestText;
        const char* defaultText;
        int listedSteps; // 0 for a continuous range
    };

    // As a host shows them, in the plug-in's order, its bypass switch last of its own, then the
    // wrapper's program change, which picks one of the programs ("Init", then the factory presets).
    const std::vector<ExpectedParameter> expectedParameters {
        { "delayTime", "Delay Time", "0.10", "8000.00", "20.00", 0 },
        { "feedback", "Feedback", "0.0000", "0.9900", "0.2500", 0 },
        { "dryWet", "Dry/Wet", "0.0000", "1.0000", "0.2600", 0 },
        { "grit", "Grit", "0.0000", "1.0000", "0.4100", 0 },
        { "width", "Width", "0.0000", "1.0000", "0.0000", 0 },
        { "release", "Release", "0.001", "2.000", "0.500", 0 },
        { "duckDepth", "Ducking Depth", "0.0000", "1.0000", "0.0000", 0 },
        { "cutoff", "Cutoff", "20", "20000", "1380", 0 },
        { "hpCutoff", "Bright", "20", "8000", "35", 0 },
        { "sync", "Sync", "Off", "On", "Off", 2 },
        { "subdivision", "Subdivision", "8/1", "1/16D", "1/4", 18 },
        { "bpm", "BPM", "40.0", "260.0", "120.0", 0 },
        { "wowDepth", "Wow & Flutter", "0.0000", "1.0000", "0.1500", 0 },
        { "wowSpeed", "Wow Speed", "0.10", "6.00", "1.00", 0 },
        { "diffusion", "Diffusion", "0.000", "1.000", "0.000", 0 },
        { "damping", "Damping", "200", "20000", "12000", 0 },
        { "trails", "Trails", "Off", "On", "Off", 2 },
        { "freeze", "Freeze", "Off", "On", "Off", 2 },
        // The plug-in's own bypass, under the VST3 ID JUCE derives from "bypass" (its string hash).
        { "773352680", "Bypass", "Off", "On", "Off", 2 },
        { "prst", "Program", "Init", "Worn Cassette", "Init", 13 },
    };

    // GoogleTest builds a new fixture for each test, so each one starts from its own instance at
    // its defaults. The directory is built from *plugin, and members are initialised in
    // declaration order, so plugin must stay declared first.
    class HostedParameters : public ::testing::Test
    {
    protected:
        std::unique_ptr<juce::AudioPluginInstance> plugin = BuiltPlugin::load();
        ParameterDirectory directory { *plugin };

        // Throws rather than returning null, so a mistyped ID ends the running test with its name
        // in the message, and the helpers below can use the reference without checking it.
        juce::HostedAudioProcessorParameter& parameter (const juce::String& id)
        {
            auto* found = directory.find (id);

            if (found == nullptr)
                throw std::runtime_error ("no parameter " + id.toStdString());

            return *found;
        }

        juce::String textFor (const juce::String& id, float normalised)
        {
            return ParameterValues::textFor (parameter (id), normalised);
        }

        float normalisedFor (const juce::String& id, const juce::String& plainText)
        {
            return ParameterValues::normalisedFromPlainText (parameter (id), plainText);
        }

        // Sends the text through the parameter's own getValueForText and shows the resulting
        // normalised value as text again. Nothing is written to the parameter, so calls do not
        // affect one another.
        juce::String textAfterSetting (const juce::String& id, const juce::String& plainText)
        {
            return textFor (id, parameter (id).getValueForText (plainText));
        }
    };
}

TEST_F (HostedParameters, EveryParameterTheBypassAndTheProgramInOrderWithTheirNames)
{
    const auto& entries = directory.getEntries();
    // Must be an ASSERT: the loop below indexes both lists with the same i, and a shorter expected
    // table would be read past its end.
    ASSERT_EQ (entries.size(), expectedParameters.size());

    for (size_t i = 0; i < entries.size(); ++i)
    {
        EXPECT_EQ (entries[i].id, expectedParameters[i].id) << "parameter " << i;
        EXPECT_EQ (entries[i].parameter->getName (128), expectedParameters[i].name) << expectedParameters[i].id;
        EXPECT_TRUE (entries[i].parameter->isAutomatable()) << expectedParameters[i].id;
        EXPECT_EQ (entries[i].parameter->getLabel(), "") << expectedParameters[i].id;
    }

    // Recomputes the bypass ID from its string, so the number in the table is tied to the hash
    // with its sign bit cleared. The next check ties that ID to the parameter the host itself
    // treats as the bypass.
    EXPECT_EQ (juce::String (juce::String ("bypass").hashCode() & 0x7fffffff), "773352680");
    EXPECT_EQ (plugin->getBypassParameter(), directory.find ("773352680"));
}

TEST_F (HostedParameters, RangeEndsDefaultsAndStepsAsTheHostShowsThem)
{
    for (const auto& expected : expectedParameters)
    {
        SCOPED_TRACE (expected.id);
        auto& hosted = parameter (expected.id);

        EXPECT_EQ (textFor (expected.id, 0.0f), expected.lowestText);
        EXPECT_EQ (textFor (expected.id, 1.0f), expected.highestText);
        // The declared default and, on the next line, the current value of a fresh instance are
        // separate checks: a plug-in could report the right default and still start elsewhere.
        EXPECT_EQ (textFor (expected.id, hosted.getDefaultValue()), expected.defaultText);
        EXPECT_EQ (textFor (expected.id, hosted.getValue()), expected.defaultText);

        if (expected.listedSteps > 0)
        {
            EXPECT_TRUE (hosted.isDiscrete());
            EXPECT_EQ (hosted.getNumSteps(), expected.listedSteps);
        }
        else
        {
            EXPECT_FALSE (hosted.isDiscrete());
            // A range without listed steps reports JUCE's general default step count, so 0 in the
            // table means this value and not zero steps.
            EXPECT_EQ (hosted.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
        }
    }
}

TEST_F (HostedParameters, SkewedRangesPutTheirMidpointsLow)
{
    struct Midpoint
    {
        const char* id;
        const char* plainText;
        double plainValue;
    };

    // On a linear scale the middle of delayTime, 0.10 to 8000, would be about 4000; the skew puts
    // it near 673. Each row is checked in both directions, from normalised 0.5 to text and from
    // text back to about 0.5.
    for (const auto& [id, plainText, plainValue] : { Midpoint { "delayTime", "673", 673.0 },
                                                     Midpoint { "cutoff", "2777", 2777.0 },
                                                     Midpoint { "hpCutoff", "1121", 1121.0 },
                                                     Midpoint { "release", "0.277", 0.277 },
                                                     Midpoint { "wowSpeed", "1.14", 1.14 },
                                                     Midpoint { "damping", "2933", 2933.0 } })
    {
        SCOPED_TRACE (id);
        const auto shownAtMidpoint = ParameterValues::parseNumber (textFor (id, 0.5f));

        ASSERT_TRUE (shownAtMidpoint.has_value());
        // The tolerance is half a percent of the value, about 3.4 for 673 but only about 0.0014
        // for 0.277, so one rule fits ranges of very different size.
        EXPECT_NEAR (*shownAtMidpoint, plainValue, plainValue * 0.005);
        EXPECT_NEAR (normalisedFor (id, plainText), 0.5f, 0.002f);
    }
}

TEST_F (HostedParameters, LinearRangesMapPlainValuesProportionally)
{
    // Position is (value - lowest) / (highest - lowest): 0.495 / 0.99 = 0.5 here, and (150 - 40) /
    // (260 - 40) = 110 / 220 = 0.5 for the tempo.
    EXPECT_NEAR (normalisedFor ("feedback", "0.495"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (normalisedFor ("bpm", "150"), 0.5f, 1.0e-4f);
    EXPECT_NEAR (normalisedFor ("dryWet", "0.25"), 0.25f, 1.0e-4f);
}

TEST_F (HostedParameters, ValuesSnapToTheirIntervals)
{
    // The inputs carry more digits than the parameter shows, and the text that comes back is
    // rounded to the nearest step: 123.456 becomes 123.46, 4321.6 becomes 4322, 97.46 becomes
    // 97.5.
    EXPECT_EQ (textAfterSetting ("delayTime", "123.456"), "123.46");
    EXPECT_EQ (textAfterSetting ("cutoff", "1000.4"), "1000");
    EXPECT_EQ (textAfterSetting ("damping", "4321.6"), "4322");
    EXPECT_EQ (textAfterSetting ("diffusion", "0.1234"), "0.123");
    EXPECT_EQ (textAfterSetting ("bpm", "97.46"), "97.5");
}

TEST_F (HostedParameters, FeedbackStopsAtItsTop)
{
    // The two routes treat a value beyond the range differently: the parameter's own parser ends
    // at the top, 0.99, while ParameterValues refuses the text with an exception.
    EXPECT_EQ (textAfterSetting ("feedback", "1.5"), "0.9900");
    EXPECT_THROW (normalisedFor ("feedback", "1.5"), std::runtime_error);
}

TEST_F (HostedParameters, SwitchAndChoiceTakeTheirTextsOrIndices)
{
    EXPECT_FLOAT_EQ (normalisedFor ("sync", "On"), 1.0f);
    EXPECT_FLOAT_EQ (normalisedFor ("sync", "off"), 0.0f);
    // A number is read as a step index: index 1 of a two-step switch is 1 / 1 = 1.0.
    EXPECT_FLOAT_EQ (normalisedFor ("sync", "1"), 1.0f);

    // Eighteen notes, seventeen steps between them: a host's automation stored as the old
    // fourteen's fractions of thirteen steps now reads other notes (see the README).
    EXPECT_FLOAT_EQ (normalisedFor ("subdivision", "1/8"), 8.0f / 17.0f);
    // Index 6 of 18 choices lies at 6 / 17, because the first choice is at 0 and the last at 1.
    EXPECT_FLOAT_EQ (normalisedFor ("subdivision", "6"), 6.0f / 17.0f);
    EXPECT_FLOAT_EQ (normalisedFor ("subdivision", "1/8D"), 16.0f / 17.0f);

    // A round trip from text to position and back. It catches a note whose text leads to a
    // neighbouring choice.
    for (const auto* note : { "1/16T", "1/2D", "1/4D", "1/8D", "1/16D" })
        EXPECT_EQ (textFor ("subdivision", normalisedFor ("subdivision", note)), note);

    EXPECT_THROW (normalisedFor ("subdivision", "1/3"), std::runtime_error);
    // Indices run from 0 to 17, so 18 is the first one out of range.
    EXPECT_THROW (normalisedFor ("subdivision", "18"), std::runtime_error);
    EXPECT_THROW (normalisedFor ("sync", "maybe"), std::runtime_error);
}
