#pragma once

#include "PluginProcessor.h"

// What the unit tests may see of the processor's signal-path state: nothing here is
// reachable by a host. The drift generator is seeded so that two processors, or two
// runs, produce the same samples.
struct ProcessorTestAccess
{
    using Processor = BrackwaterAudioProcessor;
    using Smoother = Processor::Smoother;

    static void seedDrift (Processor& p, juce::int64 seed) { p.driftGenerator.setSeed (seed); }

    static const juce::AudioBuffer<float>& delayLine (const Processor& p) { return p.delayBuffer; }
    static int writePosition (const Processor& p) { return p.writePosition; }

    // A copy, so that a test can step the ramp without disturbing the processor.
    static Smoother smoother (const Processor& p, const juce::String& id)
    {
        const auto index = Parameters::indexOf (id.toStdString());

        if (index >= Parameters::count || ! Parameters::table[index].isSmoothed())
            return {};

        return p.smoothers[index];
    }

    static float delayTimeTarget (const Processor& p) { return p.smoothers[ParameterIndex::delayTime].getTargetValue(); }
    static float lowPassCutoff (const Processor& p) { return p.loopLowPass.getCutoff(); }
    static float highPassCutoff (const Processor& p) { return p.loopHighPass.getCutoff(); }

    static float toneEnvelope (const Processor& p) { return p.toneEnvelope; }
    static float duckingEnvelope (const Processor& p) { return p.duckingEnvelope; }
    static int duckingHoldCounter (const Processor& p) { return p.duckingHoldCounter; }
    static float driftValue (const Processor& p) { return p.driftValue; }
    static std::array<float, 2> wowPhases (const Processor& p) { return p.wowPhase; }
    static std::array<float, 2> dampingStates (const Processor& p) { return { p.channelStates[0].damping, p.channelStates[1].damping }; }
    static const DiffuserChain& firstChannelDiffuser (const Processor& p) { return p.channelStates[0].diffuser; }
    static const DiffuserChain& otherChannelsDiffuser (const Processor& p) { return p.channelStates[1].diffuser; }
};
