#pragma once

#include "ABComparison.h"
#include "DiffuserStage.h"
#include "EditHistory.h"
#include "Parameters.h"
#include "PresetLibrary.h"
#include "SignalStages.h"
#include "StateVariableFilter.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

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

    // Whether the last synced block took its tempo from the host rather than from "bpm".
    bool isTempoFromHost() const noexcept { return tempoFromHost.load (std::memory_order_relaxed); }

private:
    friend struct ProcessorTestAccess;

    // A parameter's atomic value as the audio thread reads it: clamped to its range, and
    // never a non-finite number (the last finite value stands in for one).
    struct ParameterReader
    {
        std::atomic<float>* value = nullptr;
        float lastFinite = 0.0f;

        float read (const Parameters::Spec& spec) noexcept;
    };

    // One number per parameter, at its place in the table.
    using ParameterValues = std::array<float, Parameters::count>;

    struct BlockParameters
    {
        ParameterValues values;
        bool sync;
        int subdivision;

        float operator[] (size_t index) const noexcept { return values[index]; }
    };

    // Per-block constants of the envelopes, the damping filter, the wow oscillators and the diffuser.
    struct BlockCoefficients
    {
        float toneAttack, toneRelease, damping, duckAttack;
        int duckHoldLength;
        float wowIncrement1, wowIncrement2, wowDepthLimit;
        DiffuserChain::PhaseIncrements diffuserIncrements;
    };

    // The smoothed parameters' values for one frame (the others are left at zero).
    using SmoothedFrame = ParameterValues;

    // The modulation of both diffusers for one frame: each channel's read offsets, per stage.
    using DiffuserSweeps = std::array<DiffuserChain::Sweep, 2>;

    // The values of one frame that do not depend on the signal in the loop.
    struct ControlFrame
    {
        SmoothedFrame smoothed;
        std::array<float, 2> dry;
        float inputPeak, duckGain, loopGain, readPosition, diffuserGain;
        bool diffusing;
        DiffuserSweeps sweeps;
    };

    // The channels that run through the loop together: their numbers, their delay lines and
    // their samples in the host's buffer.
    template <size_t numChannels>
    struct LoopChannels
    {
        std::array<int, numChannels> channel;
        std::array<float*, numChannels> io, line;
    };

    // In stereo the two channels run as a pair; otherwise each channel runs alone.
    struct BlockChannels
    {
        float* const* io;
        int numInputs, numOutputs, numRead;
        bool crossFeed;
        LoopChannels<2> pair;
        std::array<LoopChannels<1>, 2> alone;
    };

    // What one frame of the loop hands on to each channel's delay line: the dry input and
    // the shaped, damped feedback.
    template <size_t numChannels>
    struct LoopFeed
    {
        std::array<float, numChannels> dry, feedback;
    };

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

    BlockParameters readBlockParameters() noexcept;
    float syncedDelayTime (const BlockParameters& parameters) noexcept;
    void setSmootherTargets (const BlockParameters& parameters, float delayTimeTarget) noexcept;
    BlockCoefficients computeBlockCoefficients (const BlockParameters& parameters) const noexcept;
    SmoothedFrame advanceSmoothers() noexcept;

    BlockChannels routeChannels (float* const* io, int numInputs, int numOutputs) noexcept;
    void computeControl (const BlockChannels& channels, int start, int count,
                         const BlockCoefficients& coefficients, ControlFrame* control) noexcept;
    bool anySmootherRamping() const noexcept;
    void processFrame (const BlockChannels& channels, int frameIndex,
                       const ControlFrame& frame, const BlockCoefficients& coefficients) noexcept;
    template <size_t numChannels>
    LoopFeed<numChannels> runLoop (const LoopChannels<numChannels>& route, int frameIndex,
                                   const ControlFrame& frame, const BlockCoefficients& coefficients) noexcept;
    void writeCrossFed (const LoopFeed<2>& feed, float width) noexcept;

    float suppressionGain (float inputPeak, const SmoothedFrame& frame, const BlockCoefficients& coefficients) noexcept;
    void advanceDrift (const BlockCoefficients& coefficients) noexcept;
    float driftedReadPosition (int framePosition, float tapDistance, float gritAmount,
                               const BlockCoefficients& coefficients) const noexcept;
    DiffuserSweeps advanceDiffuserSweeps (int numOutputs, bool chainsInStep, const BlockCoefficients& coefficients) noexcept;
    float diffuse (int channel, float x, float gain, const DiffuserSweeps& sweeps) noexcept;
    float dampFeedback (int channel, float feedback, float diffusion, const BlockCoefficients& coefficients) noexcept;
    void updateToneAndCutoffs (float inputPeak, int numInputChannels, float delayMs,
                               const SmoothedFrame& frame, const BlockCoefficients& coefficients) noexcept;

    void resetLoop() noexcept;
    void resetSmoothers (double sampleRate);

    // Written by the audio thread each synced block, read by the editor.
    std::atomic<bool> tempoFromHost { false };

    // Everything one channel of the loop carries from frame to frame.
    struct ChannelState
    {
        StateVariableFilter::State lowPass, highPass;
        DiffuserChain diffuser;
        float damping = 0.0f;
        // The loop's latest sample after the diffuser, which the tone envelope follows.
        float loopSignal = 0.0f;

        void reset() noexcept;
    };

    juce::AudioBuffer<float> delayBuffer;
    int writePosition = 0;

    std::array<ParameterReader, Parameters::count> parameters;

    std::array<ChannelState, 2> channelStates;
    std::array<float, 2> wowPhase {};

    // The loop filters' coefficients, which both channels share.
    StateVariableFilter loopLowPass, loopHighPass;

    // At each smoothed parameter's place in the table; the others' stay idle.
    std::array<Smoother, Parameters::count> smoothers;

    float toneEnvelope = 0.0f;
    float duckingEnvelope = 0.0f;
    int duckingHoldCounter = 0;
    float driftValue = 0.0f;
    juce::Random driftGenerator;

    // Pure functions of values that mostly hold still from frame to frame.
    SignalStages::LastResult<2> duckReleaseMemo, duckingGainMemo;

    double loopSampleRate = 0.0;
    float sampleRateFloat = 0.0f;
    float maximumCutoff = 20000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrackwaterAudioProcessor)
};
