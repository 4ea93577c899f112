/*
 * Pins down the parameters as the host sees them and as the audio thread reads them. The first
 * tests compare names, order, ranges and defaults with fixed tables, on a processor that is only
 * constructed. The later ones store raw values, run a block without frames so that the processor
 * reads them, and look at the smoothers' targets. Storing a value has no effect on a target until
 * such a block has run.
 */
#include "AudioTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

using namespace AudioTestSupport;
using Access = ProcessorTestAccess;

namespace
{
    // What the host is told about one continuous parameter. The default is in the parameter's own
    // unit, not normalised to 0..1.
    struct FloatParameterSpec
    {
        const char* id;
        const char* name;
        // A skew below 1 gives the low end of the range more of the control's travel; 1 is linear.
        float start, end, interval, skew, defaultValue;
    };

    // Host order of the continuous parameters; "sync" and "subdivision" sit between "hpCutoff" and "bpm".
    const FloatParameterSpec floatParameters[] {
        { "delayTime", "Delay Time", 0.1f, 8000.0f, 0.01f, 0.28f, 20.0f },
        { "feedback", "Feedback", 0.0f, 0.99f, 0.0001f, 1.0f, 0.25f },
        { "dryWet", "Dry/Wet", 0.0f, 1.0f, 0.0001f, 1.0f, 0.26f },
        { "grit", "Grit", 0.0f, 1.0f, 0.0001f, 1.0f, 0.41f },
        { "width", "Width", 0.0f, 1.0f, 0.0001f, 1.0f, 0.0f },
        { "release", "Release", 0.001f, 2.0f, 0.001f, 0.35f, 0.5f },
        { "duckDepth", "Ducking Depth", 0.0f, 1.0f, 0.0001f, 1.0f, 0.0f },
        { "cutoff", "Cutoff", 20.0f, 20000.0f, 1.0f, 0.35f, 1380.0f },
        { "hpCutoff", "Bright", 20.0f, 8000.0f, 1.0f, 0.35f, 35.0f },
        { "bpm", "BPM", 40.0f, 260.0f, 0.1f, 1.0f, 120.0f },
        { "wowDepth", "Wow & Flutter", 0.0f, 1.0f, 0.0001f, 1.0f, 0.15f },
        { "wowSpeed", "Wow Speed", 0.1f, 6.0f, 0.01f, 0.4f, 1.0f },
        { "diffusion", "Diffusion", 0.0f, 1.0f, 0.001f, 1.0f, 0.0f },
        { "damping", "Damping", 200.0f, 20000.0f, 1.0f, 0.35f, 12000.0f },
    };

    // The parameter must carry an ID: the result of the cast is used without a check.
    juce::String idOf (juce::AudioProcessorParameter* parameter)
    {
        return dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->paramID;
    }

    // Stores straight into the atomic that the processor reads, past the range and rounding a host
    // change would go through, so values that no control could produce reach the audio thread. The
    // ID must be one in the parameter state; the bypass is not.
    void setRawValue (BrackwaterAudioProcessor& processor, const char* id, float value)
    {
        processor.apvts.getRawParameterValue (id)->store (value);
    }

    // Runs a block without audio: the parameters are still read and the smoothers retargeted.
    void readParameters (BrackwaterAudioProcessor& processor)
    {
        // With no frames the smoothers get new targets but do not advance, so a ramp can
        // afterwards be counted from its first step.
        auto empty = silence (2, 0);
        juce::MidiBuffer midi;
        processor.processBlock (empty, midi);
    }

    // Takes the smoother by value, so counting runs a copy to its target and leaves the
    // processor's own where it was. A smoother already at its target gives 0.
    int stepsToReachTarget (Access::Smoother smoother)
    {
        int steps = 0;

        for (; smoother.isGliding(); ++steps)
            smoother.next();

        return steps;
    }
}

// The two switches that came later follow the first sixteen; the host's bypass is not one of
// them, but the processor's bypass parameter, which each format's wrapper publishes itself.
TEST (ProcessorParameters, HostSeesEveryParameterInItsOrderAndTheBypassApart)
{
    BrackwaterAudioProcessor processor;
    const juce::StringArray expected { "delayTime", "feedback", "dryWet", "grit", "width", "release", "duckDepth",
                                       "cutoff", "hpCutoff", "sync", "subdivision", "bpm", "wowDepth", "wowSpeed",
                                       "diffusion", "damping", "trails", "freeze" };

    juce::StringArray ids;

    for (auto* parameter : processor.getParameters())
        ids.add (idOf (parameter));

    // The order is compared as well as the set, so inserting or moving a parameter fails here.
    EXPECT_EQ (ids, expected);
    ASSERT_NE (processor.getBypassParameter(), nullptr);
    EXPECT_FALSE (processor.getParameters().contains (processor.getBypassParameter()));
}

TEST (ProcessorParameters, TheNewSwitchesAreOffByDefaultAndAutomatable)
{
    BrackwaterAudioProcessor processor;
    const std::pair<const char*, const char*> switches[] { { "trails", "Trails" }, { "freeze", "Freeze" }, { "bypass", "Bypass" } };

    for (const auto& [id, name] : switches)
    {
        SCOPED_TRACE (id);
        // The bypass is not in the parameter state, where looking it up gives null, so it is
        // fetched from the processor instead.
        auto* parameter = dynamic_cast<juce::AudioParameterBool*> (idOf (processor.getBypassParameter()) == id ? processor.getBypassParameter()
                                                                                                               : processor.apvts.getParameter (id));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (64), name);
        EXPECT_FALSE (parameter->get());
        EXPECT_TRUE (parameter->isAutomatable());
    }

    // The bypass belongs to the host: it is no setting of the parameter state.
    EXPECT_EQ (processor.apvts.getParameter ("bypass"), nullptr);
}

TEST (ProcessorParameters, ContinuousParametersHaveTheirRangesAndDefaults)
{
    BrackwaterAudioProcessor processor;

    for (const auto& spec : floatParameters)
    {
        SCOPED_TRACE (spec.id);
        auto* parameter = dynamic_cast<juce::AudioParameterFloat*> (processor.apvts.getParameter (spec.id));
        ASSERT_NE (parameter, nullptr);

        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (parameter->getName (64), spec.name);
        // No unit label is set, on any of the continuous parameters.
        EXPECT_EQ (parameter->getLabel(), "");
        EXPECT_FLOAT_EQ (range.start, spec.start);
        EXPECT_FLOAT_EQ (range.end, spec.end);
        EXPECT_FLOAT_EQ (range.interval, spec.interval);
        EXPECT_FLOAT_EQ (range.skew, spec.skew);
        EXPECT_FALSE (range.symmetricSkew);
        // The value of an untouched parameter is its default.
        EXPECT_NEAR (parameter->get(), spec.defaultValue, 1.0e-6f);
    }
}

TEST (ProcessorParameters, SyncAndSubdivisionAreSwitchAndNoteChoice)
{
    BrackwaterAudioProcessor processor;

    auto* sync = dynamic_cast<juce::AudioParameterBool*> (processor.apvts.getParameter ("sync"));
    ASSERT_NE (sync, nullptr);
    EXPECT_EQ (sync->getName (64), "Sync");
    EXPECT_FALSE (sync->get());

    auto* subdivision = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("subdivision"));
    ASSERT_NE (subdivision, nullptr);
    EXPECT_EQ (subdivision->getName (64), "Subdivision");
    // The order is part of the contract: the parameter's value is an index into this list. The
    // dotted notes stand at the end, from 14 to 17, and not beside their straight ones.
    EXPECT_EQ (subdivision->choices, juce::StringArray ({ "8/1", "4/1", "2/1", "1/1", "1/2", "1/2T", "1/4",
                                                          "1/4T", "1/8", "1/8T", "1/16", "1/16T", "1/32", "1/64",
                                                          "1/2D", "1/4D", "1/8D", "1/16D" }));
    // Index 6 is 1/4.
    EXPECT_EQ (subdivision->getIndex(), 6);
}

TEST (ProcessorParameters, SkewedRangesPutTheirMidpointsLow)
{
    BrackwaterAudioProcessor processor;
    // Halfway along the control gives start + (end - start) * 0.5^(1 / skew). For the delay time
    // that is 0.1 + 7999.9 * 0.0841, about 673 ms, where a linear range would give 4000.
    const std::pair<const char*, float> midpoints[] { { "delayTime", 673.0f }, { "cutoff", 2777.0f }, { "hpCutoff", 1121.0f }, { "release", 0.277f }, { "wowSpeed", 1.14f }, { "damping", 2933.0f } };

    // The tolerance is relative, 0.3 percent, because the midpoints run from 0.277 to 2933.
    for (const auto& [id, expected] : midpoints)
        EXPECT_NEAR (processor.apvts.getParameter (id)->convertFrom0to1 (0.5f), expected, expected * 0.003f) << id;
}

// Values below and above the range must land on its nearer end: -3 ms becomes 0.1, a feedback of 5
// becomes 0.99, which keeps the loop below one.
TEST (ProcessorParameters, AudioThreadClampsValuesOutsideTheirRange)
{
    auto processor = makePreparedProcessor (2);
    setRawValue (*processor, "feedback", 5.0f);
    setRawValue (*processor, "delayTime", -3.0f);
    setRawValue (*processor, "cutoff", 1.0e9f);
    readParameters (*processor);

    EXPECT_FLOAT_EQ (Access::smoother (*processor, "feedback").getTarget(), 0.99f);
    EXPECT_FLOAT_EQ (Access::delayTimeTarget (*processor), 0.1f);
    EXPECT_FLOAT_EQ (Access::smoother (*processor, "cutoff").getTarget(), 20000.0f);
}

TEST (ProcessorParameters, SubdivisionIsRoundedThenClamped)
{
    auto processor = makePreparedProcessor (2, { { "sync", 1.0f }, { "bpm", 120.0f } });
    // 8.6 rounds to 9, which is 1/8T, where cutting off the fraction would give 1/8 and 250 ms. 20
    // stops at the last index, 17, a dotted 1/16 of 125 * 1.5 = 187.5 ms. -4 stops at 0, and 8/1
    // is then held to 8000 ms. 6.4 rounds down to 1/4.
    const std::pair<float, float> cases[] { { 8.6f, 166.667f }, { 20.0f, 187.5f }, { -4.0f, 8000.0f }, { 6.4f, 500.0f } };

    for (const auto& [rawIndex, expectedMs] : cases)
    {
        setRawValue (*processor, "subdivision", rawIndex);
        readParameters (*processor);
        EXPECT_NEAR (Access::delayTimeTarget (*processor), expectedMs, 0.005f) << rawIndex;
    }
}

// A dotted note is half as long again as its straight one: at 120 BPM the dotted eighth is 375 ms.
TEST (ProcessorParameters, DottedNotesLastOneAndAHalfTimesTheirStraightNote)
{
    // No play head is attached, so the tempo comes from the bpm parameter.
    auto processor = makePreparedProcessor (2, { { "sync", 1.0f }, { "bpm", 120.0f } });
    const std::pair<const char*, float> cases[] { { "1/2D", 1500.0f }, { "1/4D", 750.0f }, { "1/8D", 375.0f }, { "1/16D", 187.5f } };

    for (const auto& [name, expectedMs] : cases)
    {
        SCOPED_TRACE (name);
        // Looked up by name, so the test holds wherever the note stands in the list. A missing
        // name gives -1, which the assertion stops before it is stored as a value.
        const auto index = Subdivisions::getSubdivisionNames().indexOf (name);
        ASSERT_GE (index, 0);
        setRawValue (*processor, "subdivision", (float) index);
        readParameters (*processor);
        EXPECT_FLOAT_EQ (Access::delayTimeTarget (*processor), expectedMs);
    }
}

TEST (ProcessorParameters, NonFiniteValueReadsAsTheLastFiniteOne)
{
    auto processor = makePreparedProcessor (2);
    setParameter (*processor, "feedback", 0.6f);
    // The block is needed for 0.6 to be read, and so to become the last finite value, before the
    // first bad one replaces it.
    readParameters (*processor);

    for (const float hostile : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity() })
    {
        setRawValue (*processor, "feedback", hostile);
        readParameters (*processor);
        // Staying at 0.6 through all three rounds also shows that a bad value is not itself
        // remembered as the last one.
        EXPECT_FLOAT_EQ (Access::smoother (*processor, "feedback").getTarget(), 0.6f) << hostile;
    }
}

TEST (ProcessorParameters, NonFiniteValueBeforeAnyFiniteOneReadsAsTheDefault)
{
    auto processor = makeProcessor (2);
    // Stored before preparation, so the very first read already meets NaN and there is no earlier
    // setting to fall back on.
    setRawValue (*processor, "feedback", std::numeric_limits<float>::quiet_NaN());
    setRawValue (*processor, "subdivision", std::numeric_limits<float>::quiet_NaN());
    setRawValue (*processor, "sync", 1.0f);
    processor->prepareToPlay (defaultSampleRate, 512);
    readParameters (*processor);

    // The current value is checked, not just the target: the smoother must start at the default of
    // 0.25, with NaN nowhere in its state.
    EXPECT_FLOAT_EQ (Access::smoother (*processor, "feedback").getCurrent(), 0.25f);
    // Subdivision falls back to its default index 6, so the synced time is 60000 / 120 = 500 ms.
    EXPECT_NEAR (Access::delayTimeTarget (*processor), 500.0f, 0.001f) << "1/4 at 120 BPM";
}

TEST (ProcessorParameters, RampsTakeTheirLengthInFrames)
{
    // Frames at 48 kHz: 1920 is 40 ms, 2400 is 50 ms and 2880 is 60 ms.
    const std::pair<const char*, int> ramps[] { { "delayTime", 1920 }, { "feedback", 1920 }, { "dryWet", 1920 }, { "grit", 2880 }, { "width", 1920 }, { "release", 1920 }, { "duckDepth", 1920 }, { "diffusion", 2400 }, { "cutoff", 1920 }, { "hpCutoff", 1920 } };
    auto processor = makePreparedProcessor (2);

    for (const auto& [id, expectedSteps] : ramps)
    {
        auto* parameter = processor->apvts.getParameter (id);
        // Goes to the far side of the normalised range, at least 0.4 away from the present value,
        // so every smoother has a real distance to cover.
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.9f : 0.1f);
    }

    // One read for all the changes; the ramps are then counted in full, since no frame has been
    // rendered yet.
    readParameters (*processor);

    for (const auto& [id, expectedSteps] : ramps)
        EXPECT_EQ (stepsToReachTarget (Access::smoother (*processor, id)), expectedSteps) << id;
}
