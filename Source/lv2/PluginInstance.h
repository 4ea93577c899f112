#pragma once

#include "lv2/HostParameterChanges.h"
#include "lv2/HostTransport.h"
#include "lv2/MessageThread.h"
#include "lv2/PortLayout.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

#include <atomic>
#include <memory>
#include <vector>

// One instance of the plug-in as an LV2 host runs it: the processor, fed from the ports.
class PluginInstance
{
public:
    // The processor is made and destroyed on the message thread.
    PluginInstance (double sampleRate, const LV2_URID_Map& map, int maxBlockLength);
    ~PluginInstance();

    void connect (uint32_t port, void* location) noexcept;

    // A fresh activation starts from silence, whatever ran before it.
    void activate();
    void deactivate();

    void run (uint32_t numFrames) noexcept;

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    const LV2_URID_Map& getUridMap() const noexcept { return uridMap; }
    const std::vector<PortLayout::ParameterPort>& getParameterPorts() const noexcept { return parameterPorts; }

    // The plain value the processor last took from the parameter's port, so that whoever
    // hears of the change can tell the host's own value from a new one. NaN before any.
    float valueTakenFromPort (size_t parameterPort) const noexcept;

    // The port of a parameter, by its index in the processor's list; null for the bypass.
    const PortLayout::ParameterPort* portOfParameter (int parameterIndex) const noexcept;

    // On the message thread: the host's changes not yet announced reach every listener and
    // the state's tree, so that a save made now holds them.
    void announceHostChanges();

private:
    std::vector<juce::AudioProcessorParameter*> hostSetParameters() const;
    void takeHostValues() noexcept;
    void takeParameterValues() noexcept;
    void takeFreeWheeling() noexcept;
    void takeEnabled() noexcept;
    void process (uint32_t offset, uint32_t numFrames) noexcept;
    void clearNotifications() noexcept;

    MessageThread::Holder messageThread;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::vector<PortLayout::ParameterPort> parameterPorts;
    juce::AudioProcessorParameter* bypassParameter = nullptr;
    std::unique_ptr<HostParameterChanges> hostChanges; // the parameters' ports in order, then the bypass

    LV2_URID_Map uridMap;
    HostTransport transport;
    double sampleRate;
    int maxBlockLength;
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer noMidi;

    std::array<const float*, PortLayout::numAudioChannels> inputs {};
    std::array<float*, PortLayout::numAudioChannels> outputs {};
    const LV2_Atom_Sequence* eventsIn = nullptr;
    LV2_Atom_Sequence* notificationsOut = nullptr;
    float* latencyPort = nullptr;
    const float* freeWheelingPort = nullptr;
    const float* enabledPort = nullptr;
    std::vector<const float*> parameterPortValues;

    std::unique_ptr<std::atomic<float>[]> lastTaken;
    float lastEnabled, lastFreeWheeling;
    LV2_URID sequenceType;
};
