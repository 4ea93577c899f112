#pragma once

#include "state/ABComparison.h"
#include "state/EditHistory.h"
#include "state/Parameters.h"
#include "state/PresetLibrary.h"
#include "dsp/Engine.h"

#include <juce_audio_processors/juce_audio_processors.h>

class BrackwaterAudioProcessor : public juce::AudioProcessor
{
public:
    BrackwaterAudioProcessor();
    ~BrackwaterAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    // A host that bypasses the plug-in by this call rather than by the bypass parameter hears
    // the same as with the parameter on.
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    // The host's bypass switch. It is the host's, not a setting: presets and the editor's undo
    // and A/B leave it alone, but the host state keeps it.
    juce::AudioProcessorParameter* getBypassParameter() const override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    juce::AudioProcessorValueTreeState apvts;
    PresetLibrary presetLibrary;

    // The editor's undo steps and A/B sets, kept here so that they outlive the window.
    EditHistory editHistory { *this, apvts, presetLibrary };
    ABComparison abComparison { apvts, presetLibrary, editHistory };

    // Sent, from whatever thread the host calls on, when the host replaces the settings: a program
    // picked in its own menu or a restored state. Its listeners hear of it on the message thread.
    juce::ChangeBroadcaster hostSettingsChanges;

    // Whether the last synced block took its tempo from the host rather than from "bpm".
    bool isTempoFromHost() const noexcept { return tempoFromHost.load (std::memory_order_relaxed); }

    static constexpr const char* bypassId = "bypass";
    // The host state's attribute that keeps the bypass.
    static inline const juce::Identifier bypassedProperty { "bypassed" };

private:
    friend struct ProcessorTestAccess;

    void process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept;
    EngineSettings readSettings() noexcept;
    float tempoInForce (float parameterTempo) noexcept;

    // The host's switch, not one of the plug-in's own parameters: each format's wrapper publishes
    // it as its bypass (JUCE's VST3 wrapper lists it after them, the LV2 maps lv2:enabled onto it).
    const std::unique_ptr<juce::AudioParameterBool> bypass = std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 0 }, "Bypass", false);

    // Each parameter's atomic value, which the audio thread reads once per block.
    std::array<std::atomic<float>*, Parameters::count> parameterValues {};
    SettingsReader settingsReader;
    Engine engine;

    // Written by the audio thread each synced block, read by the editor.
    std::atomic<bool> tempoFromHost { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrackwaterAudioProcessor)
};
