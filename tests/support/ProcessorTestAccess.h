/*
 * Hands a test the inner state of a processor by forwarding to the matching function for its
 * engine, so that a test holding a processor need not reach for the engine itself. The functions
 * are static and keep no state of their own. Most results are values taken at the moment of the
 * call, while the engine, the diffusers and the delay line's buffer refer to live memory and
 * change as the processor runs.
 */
#pragma once

#include "EngineTestAccess.h"
#include "PluginProcessor.h"

// What the unit tests may see of the processor: its engine, reached as a host never can.
struct ProcessorTestAccess
{
    using Processor = BrackwaterAudioProcessor;
    using Smoother = LinearSmoother;

    static Engine& engine (Processor& p) { return p.engine; }
    static const Engine& engine (const Processor& p) { return p.engine; }

    static void seedDrift (Processor& p, std::int64_t seed) { EngineTestAccess::seedDrift (p.engine, seed); }

    // The delay lines as a buffer that refers to the engine's own memory.
    static juce::AudioBuffer<float> delayLine (const Processor& p)
    {
        // AudioBuffer takes pointers to writable samples, so the const has to be cast away here.
        // No samples are copied: writing to the returned buffer changes what the engine will read
        // back, and the buffer is valid just as long as the line keeps its memory.
        auto& line = const_cast<DelayLine&> (EngineTestAccess::delayLine (p.engine));
        std::array<float*, Engine::maximumChannels> channels {};

        for (int channel = 0; channel < line.getNumChannels(); ++channel)
            channels[(size_t) channel] = line.channel (channel);

        // The local array may go out of scope, as AudioBuffer keeps its own list of the channel
        // pointers.
        return { channels.data(), line.getNumChannels(), line.getLength() };
    }

    static int writePosition (const Processor& p) { return EngineTestAccess::delayLine (p.engine).getWritePosition(); }

    static Smoother smoother (const Processor& p, const juce::String& id)
    {
        return EngineTestAccess::smoother (p.engine, Parameters::indexOf (id.toStdString()));
    }

    static float delayTimeTarget (const Processor& p) { return smoother (p, ParameterIds::delayTime).getTarget(); }
    static float lowPassCutoff (const Processor& p) { return EngineTestAccess::lowPassCutoff (p.engine); }
    static float highPassCutoff (const Processor& p) { return EngineTestAccess::highPassCutoff (p.engine); }
    static float toneEnvelope (const Processor& p) { return EngineTestAccess::toneEnvelope (p.engine); }
    static float duckingEnvelope (const Processor& p) { return EngineTestAccess::duckingEnvelope (p.engine); }
    static int duckingHoldCounter (const Processor& p) { return EngineTestAccess::duckingHoldCounter (p.engine); }
    static float driftValue (const Processor& p) { return EngineTestAccess::driftValue (p.engine); }
    static std::array<float, 2> wowPhases (const Processor& p) { return EngineTestAccess::wowPhases (p.engine); }
    static std::array<float, 2> dampingStates (const Processor& p) { return EngineTestAccess::dampingStates (p.engine); }
    static const DiffuserChain& firstChannelDiffuser (const Processor& p) { return EngineTestAccess::firstChannelDiffuser (p.engine); }
    static const DiffuserChain& otherChannelsDiffuser (const Processor& p) { return EngineTestAccess::otherChannelsDiffuser (p.engine); }
};
