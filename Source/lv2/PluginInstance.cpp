#include "lv2/PluginInstance.h"

#include <cmath>
#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace
{
    constexpr float unknown = std::numeric_limits<float>::quiet_NaN();

    // A value the port held last block, or a first one. NaN compares unequal to everything.
    bool hasChanged (float value, float last) noexcept
    {
        return ! (value == last);
    }
}

PluginInstance::PluginInstance (double rate, const LV2_URID_Map& map, int maxBlock)
    : uridMap (map),
      transport (map),
      sampleRate (rate),
      maxBlockLength (juce::jmax (1, maxBlock)),
      lastEnabled (unknown),
      lastFreeWheeling (unknown),
      sequenceType (map.map (map.handle, LV2_ATOM__Sequence))
{
    MessageThread::run ([this] {
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_LV2);
        processor.reset (createPluginFilter());
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    });

    parameterPorts = PortLayout::describe (*processor);
    bypassParameter = processor->getBypassParameter();
    parameterPortValues.assign (parameterPorts.size(), nullptr);
    lastTaken = std::make_unique<std::atomic<float>[]> (parameterPorts.size());

    for (size_t i = 0; i < parameterPorts.size(); ++i)
        lastTaken[i].store (unknown);

    MessageThread::run ([this] { hostChanges = std::make_unique<HostParameterChanges> (*processor, hostSetParameters()); });

    transport.setSampleRate (sampleRate);
    processor->setPlayHead (&transport);
    processor->setPlayConfigDetails (PortLayout::numAudioChannels, PortLayout::numAudioChannels, sampleRate,
                                     maxBlockLength);
    scratch.setSize (PortLayout::numAudioChannels, maxBlockLength);
    noMidi.ensureSize (1);
}

PluginInstance::~PluginInstance()
{
    MessageThread::run ([this] {
        hostChanges.reset();
        processor.reset();
    });
}

void PluginInstance::connect (uint32_t port, void* location) noexcept
{
    using namespace PortLayout;

    switch (port)
    {
        case audioInLeft:
        case audioInRight: inputs[port - audioInLeft] = static_cast<const float*> (location); return;
        case audioOutLeft:
        case audioOutRight: outputs[port - audioOutLeft] = static_cast<float*> (location); return;
        case events: eventsIn = static_cast<const LV2_Atom_Sequence*> (location); return;
        case notifications: notificationsOut = static_cast<LV2_Atom_Sequence*> (location); return;
        case latency: latencyPort = static_cast<float*> (location); return;
        case freeWheeling: freeWheelingPort = static_cast<const float*> (location); return;
        case enabled: enabledPort = static_cast<const float*> (location); return;
        default: break;
    }

    if (port >= firstParameter && port - firstParameter < parameterPortValues.size())
        parameterPortValues[port - firstParameter] = static_cast<const float*> (location);
}

// The ports' values are taken first, so that a run starts with the host's settings in force
// rather than gliding to them from the ones before.
void PluginInstance::activate()
{
    takeFreeWheeling();
    takeHostValues();
    processor->setRateAndBufferSizeDetails (sampleRate, maxBlockLength);
    processor->prepareToPlay (sampleRate, maxBlockLength);
    processor->reset();
}

void PluginInstance::deactivate()
{
    processor->releaseResources();
}

float PluginInstance::valueTakenFromPort (size_t parameterPort) const noexcept
{
    return parameterPort < parameterPorts.size() ? lastTaken[parameterPort].load (std::memory_order_relaxed) : unknown;
}

const PortLayout::ParameterPort* PluginInstance::portOfParameter (int parameterIndex) const noexcept
{
    for (const auto& port : parameterPorts)
        if (port.parameterIndex == parameterIndex)
            return &port;

    return nullptr;
}

void PluginInstance::announceHostChanges()
{
    MessageThread::run ([this] { hostChanges->announce(); });
}

// What the host may set, in the order of the changes' entries: the parameters' ports, then the
// bypass behind lv2:enabled.
std::vector<juce::AudioProcessorParameter*> PluginInstance::hostSetParameters() const
{
    std::vector<juce::AudioProcessorParameter*> parameters;

    for (const auto& port : parameterPorts)
        parameters.push_back (processor->getParameters()[port.parameterIndex]);

    if (bypassParameter != nullptr)
        parameters.push_back (bypassParameter);

    return parameters;
}

// While the values cannot be taken, the ports keep them for the next block.
void PluginInstance::takeHostValues() noexcept
{
    if (! hostChanges->beginTaking())
        return;

    takeEnabled();
    takeParameterValues();
    hostChanges->endTaking();
}

// Only a value the host has changed since the last block reaches the parameter, so a change
// made in the editor or by a restored state stays until the host moves the port itself.
void PluginInstance::takeParameterValues() noexcept
{
    const auto& parameters = processor->getParameters();

    for (size_t i = 0; i < parameterPorts.size(); ++i)
    {
        const auto* port = parameterPortValues[i];

        if (port == nullptr || ! std::isfinite (*port) || ! hasChanged (*port, lastTaken[i].load (std::memory_order_relaxed)))
            continue;

        auto* parameter = parameters[parameterPorts[i].parameterIndex];
        const auto normalised = PortLayout::normalisedFor (*parameter, *port);
        lastTaken[i].store (*port, std::memory_order_relaxed);

        if (hasChanged (normalised, parameter->getValue()))
            hostChanges->take (i, normalised);
    }
}

void PluginInstance::takeFreeWheeling() noexcept
{
    if (freeWheelingPort != nullptr && hasChanged (*freeWheelingPort, lastFreeWheeling))
    {
        lastFreeWheeling = *freeWheelingPort;
        processor->setNonRealtime (lastFreeWheeling > 0.5f);
    }
}

void PluginInstance::takeEnabled() noexcept
{
    if (enabledPort != nullptr && hasChanged (*enabledPort, lastEnabled))
    {
        lastEnabled = *enabledPort;

        if (bypassParameter != nullptr)
            hostChanges->take (parameterPorts.size(), lastEnabled > 0.5f ? 0.0f : 1.0f);
    }
}

void PluginInstance::run (uint32_t numFrames) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    if (eventsIn != nullptr)
        transport.read (*eventsIn);

    takeFreeWheeling();
    takeHostValues();

    for (uint32_t done = 0; done < numFrames;)
    {
        const auto chunk = juce::jmin (numFrames - done, (uint32_t) maxBlockLength);
        process (done, chunk);
        done += chunk;
    }

    transport.advance (numFrames);

    if (latencyPort != nullptr)
        *latencyPort = (float) processor->getLatencySamples();

    clearNotifications();
}

// Through a buffer of the instance's own, so that a host's buffers may be shared between the
// inputs and the outputs in any way.
void PluginInstance::process (uint32_t offset, uint32_t numFrames) noexcept
{
    const auto frames = (int) numFrames;

    for (int channel = 0; channel < PortLayout::numAudioChannels; ++channel)
    {
        if (const auto* input = inputs[(size_t) channel])
            scratch.copyFrom (channel, 0, input + offset, frames);
        else
            scratch.clear (channel, 0, frames);
    }

    juce::AudioBuffer<float> block (scratch.getArrayOfWritePointers(), PortLayout::numAudioChannels, frames);
    const bool hostBypasses = bypassParameter == nullptr && enabledPort != nullptr && *enabledPort <= 0.5f;

    if (hostBypasses)
        processor->processBlockBypassed (block, noMidi);
    else
        processor->processBlock (block, noMidi);

    for (int channel = 0; channel < PortLayout::numAudioChannels; ++channel)
        if (auto* output = outputs[(size_t) channel])
            juce::FloatVectorOperations::copy (output + offset, scratch.getReadPointer (channel), frames);
}

// Nothing goes out on the notification port, but a host reads whatever it holds.
void PluginInstance::clearNotifications() noexcept
{
    if (notificationsOut == nullptr)
        return;

    notificationsOut->atom.type = sequenceType;
    notificationsOut->atom.size = sizeof (LV2_Atom_Sequence_Body);
    notificationsOut->body.unit = 0;
    notificationsOut->body.pad = 0;
}
