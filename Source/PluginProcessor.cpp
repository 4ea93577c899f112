#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "SignalStages.h"
#include "StateDocument.h"

namespace
{
    constexpr double delayLineSeconds = 9.0;
    // Beyond this a nine-second line no longer fits a sensible allocation; such a rate
    // leaves the processor unprepared, and audio passes through untouched.
    constexpr double highestSupportedSampleRate = 768000.0;

    constexpr float minimumDelayMs = 0.1f;
    constexpr float maximumDelayMs = 8000.0f;
    constexpr float maximumLoopGain = 0.99f;

    struct RampLengths
    {
        static constexpr double standard = 0.04;
        static constexpr double grit = 0.06;
        static constexpr double diffusion = 0.05;
    };

    enum ParameterIndex
    {
        delayTimeIndex, feedbackIndex, dryWetIndex, gritIndex, widthIndex, cutoffIndex, hpCutoffIndex,
        releaseIndex, duckDepthIndex, syncIndex, subdivisionIndex, bpmIndex, wowDepthIndex, wowSpeedIndex,
        diffusionIndex, dampingIndex
    };

    bool isUsableSampleRate (double sampleRate)
    {
        return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= highestSupportedSampleRate;
    }

    float finiteOrSilence (float sample) noexcept
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }

    // The frame loop is compiled for the two layouts hosts use, so that their channel counts
    // and the stereo cross-feed are constants there rather than questions asked every frame;
    // any other arrangement of channels takes the loop with the counts as variables.
    template <int inputs, int outputs, bool crossFed>
    struct FixedLayout
    {
        static constexpr int numInputs = inputs, numOutputs = outputs;
        static constexpr bool crossFeed = crossFed;
    };

    using StereoLayout = FixedLayout<2, 2, true>;
    using MonoLayout = FixedLayout<1, 1, false>;

    struct VariableLayout
    {
        int numInputs, numOutputs;
        bool crossFeed;
    };

    // A filter's coefficients depend on its cutoff alone, so an unchanged cutoff keeps them
    // exactly and the tangent behind them need not be computed again.
    void setCutoffIfChanged (juce::dsp::StateVariableTPTFilter<float>& filter, float cutoff) noexcept
    {
        if (cutoff != filter.getCutoffFrequency())
            filter.setCutoffFrequency (cutoff);
    }
}

//==============================================================================
float BrackwaterAudioProcessor::ParameterReader::read (float minimum, float maximum) noexcept
{
    const float v = value->load (std::memory_order_relaxed);

    if (std::isfinite (v))
        lastFinite = v;

    return juce::jlimit (minimum, maximum, lastFinite);
}

//==============================================================================
BrackwaterAudioProcessor::BrackwaterAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, StateDocument::rootType, createParameterLayout()),
      presetLibrary (apvts, "Brackwater", "Fernhollow", ".bw")
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* id = ParameterIds::all[i];
        parameters[i].value = apvts.getRawParameterValue (id);
        parameters[i].lastFinite = apvts.getParameter (id)->convertFrom0to1 (apvts.getParameter (id)->getDefaultValue());
    }
}

BrackwaterAudioProcessor::~BrackwaterAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrackwaterAudioProcessor::createParameterLayout()
{
    return createBrackwaterParameterLayout();
}

const juce::String BrackwaterAudioProcessor::getName() const { return "Brackwater"; }

double BrackwaterAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool BrackwaterAudioProcessor::acceptsMidi() const { return false; }
bool BrackwaterAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* BrackwaterAudioProcessor::createEditor() { return new BrackwaterAudioProcessorEditor (*this); }
bool BrackwaterAudioProcessor::hasEditor() const { return true; }

// VST3 hosts reject a program list entry without a name, so the one program has one.
int BrackwaterAudioProcessor::getNumPrograms() { return 1; }
int BrackwaterAudioProcessor::getCurrentProgram() { return 0; }
void BrackwaterAudioProcessor::setCurrentProgram (int) {}
const juce::String BrackwaterAudioProcessor::getProgramName (int index) { return index == 0 ? "Default" : juce::String(); }
void BrackwaterAudioProcessor::changeProgramName (int, const juce::String&) {}

bool BrackwaterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
void BrackwaterAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = StateDocument::createXml (apvts, presetLibrary.getCurrentPresetName());
    copyXmlToBinary (*xml, destData);
}

void BrackwaterAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr)
        return;

    if (StateDocument::restore (apvts, *xml))
        if (const auto presetName = StateDocument::presetNameIn (*xml))
            presetLibrary.setCurrentPresetName (*presetName);
}

//==============================================================================
void BrackwaterAudioProcessor::resetSmoothers (double sampleRate)
{
    const auto reset = [sampleRate] (Smoother& smoother, double rampSeconds, float value)
    {
        smoother.reset ((int) std::floor (sampleRate * rampSeconds));
        smoother.setCurrentAndTargetValue (value);
    };

    const auto p = readBlockParameters();

    reset (delayTimeSmoother, RampLengths::standard, p.delayTime);
    reset (feedbackSmoother, RampLengths::standard, p.feedback);
    reset (dryWetSmoother, RampLengths::standard, p.dryWet);
    reset (gritSmoother, RampLengths::grit, p.grit);
    reset (widthSmoother, RampLengths::standard, p.width);
    reset (releaseSmoother, RampLengths::standard, p.release);
    reset (duckDepthSmoother, RampLengths::standard, p.duckDepth);
    reset (diffusionSmoother, RampLengths::diffusion, p.diffusion);
    reset (cutoffSmoother, RampLengths::standard, p.cutoff);
    reset (hpCutoffSmoother, RampLengths::standard, p.hpCutoff);
}

void BrackwaterAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    const double rate = isUsableSampleRate (sampleRate) ? sampleRate : 0.0;
    const int numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    const int length = juce::jmax (1, (int) (rate * delayLineSeconds));

    delayBuffer.setSize (numChannels, length, false, false, true);
    delayBuffer.clear();
    writePosition = 0;

    sampleRateFloat = (float) rate;
    maximumCutoff = SignalStages::maximumLoopCutoff (sampleRateFloat);

    if (rate > 0.0)
    {
        const juce::dsp::ProcessSpec spec { rate, (juce::uint32) juce::jmax (1, samplesPerBlock), (juce::uint32) numChannels };

        loopLowPass.reset();
        loopLowPass.prepare (spec);
        loopLowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);

        loopHighPass.reset();
        loopHighPass.prepare (spec);
        loopHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);

        resetSmoothers (rate);

        const auto p = readBlockParameters();
        loopLowPass.setCutoffFrequency (juce::jmin (p.cutoff, maximumCutoff));
        loopHighPass.setCutoffFrequency (juce::jmin (p.hpCutoff, maximumCutoff));
    }

    toneEnvelope = 0.0f;
    duckingEnvelope = 0.0f;
    duckingHoldCounter = 0;
    driftValue = 0.0f;
    dampingState = {};
    wowPhase = {};

    Diffuser::prepare (diffuserFirstChannel);
    Diffuser::prepare (diffuserOtherChannels);
}

void BrackwaterAudioProcessor::releaseResources() {}

//==============================================================================
BrackwaterAudioProcessor::BlockParameters BrackwaterAudioProcessor::readBlockParameters() noexcept
{
    auto& p = parameters;

    BlockParameters b;
    b.delayTime   = p[delayTimeIndex].read (minimumDelayMs, maximumDelayMs);
    b.feedback    = p[feedbackIndex].read (0.0f, maximumLoopGain);
    b.dryWet      = p[dryWetIndex].read (0.0f, 1.0f);
    b.grit        = p[gritIndex].read (0.0f, 1.0f);
    b.width       = p[widthIndex].read (0.0f, 1.0f);
    b.release     = p[releaseIndex].read (0.001f, 2.0f);
    b.duckDepth   = p[duckDepthIndex].read (0.0f, 1.0f);
    b.cutoff      = p[cutoffIndex].read (20.0f, 20000.0f);
    b.hpCutoff    = p[hpCutoffIndex].read (20.0f, 8000.0f);
    b.diffusion   = p[diffusionIndex].read (0.0f, 1.0f);
    b.sync        = p[syncIndex].read (0.0f, 1.0f) > 0.5f;
    b.subdivision = juce::jlimit (0, Subdivisions::count - 1,
                                  juce::roundToInt (p[subdivisionIndex].read (0.0f, (float) (Subdivisions::count - 1))));
    b.bpm         = p[bpmIndex].read (40.0f, 260.0f);
    b.wowDepth    = p[wowDepthIndex].read (0.0f, 1.0f);
    b.wowSpeed    = p[wowSpeedIndex].read (0.1f, 6.0f);
    b.damping     = p[dampingIndex].read (200.0f, 20000.0f);
    return b;
}

float BrackwaterAudioProcessor::syncedDelayTime (const BlockParameters& p) const noexcept
{
    float tempo = p.bpm;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (const auto hostTempo = (float) *hostBpm; std::isfinite (hostTempo))
                    tempo = hostTempo;

    const float beatMs = 60000.0f / juce::jmax (tempo, 1.0f);
    return juce::jlimit (minimumDelayMs, maximumDelayMs, beatMs * Subdivisions::quarterNotes[(size_t) p.subdivision]);
}

void BrackwaterAudioProcessor::setSmootherTargets (const BlockParameters& p, float delayTimeTarget) noexcept
{
    delayTimeSmoother.setTargetValue (delayTimeTarget);
    feedbackSmoother.setTargetValue (p.feedback);
    dryWetSmoother.setTargetValue (p.dryWet);
    gritSmoother.setTargetValue (p.grit);
    widthSmoother.setTargetValue (p.width);
    releaseSmoother.setTargetValue (p.release);
    duckDepthSmoother.setTargetValue (p.duckDepth);
    cutoffSmoother.setTargetValue (p.cutoff);
    hpCutoffSmoother.setTargetValue (p.hpCutoff);
    diffusionSmoother.setTargetValue (p.diffusion);
}

BrackwaterAudioProcessor::BlockCoefficients
BrackwaterAudioProcessor::computeBlockCoefficients (const BlockParameters& p) const noexcept
{
    const float s = sampleRateFloat;

    BlockCoefficients c;
    c.toneAttack = std::exp (-1.0f / (s * 0.005f));
    c.toneRelease = std::exp (-1.0f / (s * 0.25f));
    c.damping = SignalStages::dampingCoefficient (p.damping, s);
    c.duckAttack = std::exp (-1.0f / (s * 0.007f));
    c.duckHoldLength = (int) (s * 0.05f);
    c.wowIncrement1 = p.wowSpeed / s;
    c.wowIncrement2 = p.wowSpeed * 0.163f / s;
    c.wowDepthLimit = p.wowDepth * SignalStages::maximumWowSamples;
    c.diffuserIncrements = Diffuser::phaseIncrements (diffuserFirstChannel, s);
    return c;
}

BrackwaterAudioProcessor::SmoothedFrame BrackwaterAudioProcessor::advanceSmoothers() noexcept
{
    SmoothedFrame f;
    f.diffusion = diffusionSmoother.getNextValue();
    f.cutoff = cutoffSmoother.getNextValue();
    f.hpCutoff = hpCutoffSmoother.getNextValue();
    f.feedback = feedbackSmoother.getNextValue();
    f.dryWet = dryWetSmoother.getNextValue();
    f.grit = gritSmoother.getNextValue();
    f.width = widthSmoother.getNextValue();
    f.release = releaseSmoother.getNextValue();
    f.duckDepth = duckDepthSmoother.getNextValue();
    return f;
}

//==============================================================================
float BrackwaterAudioProcessor::suppressionGain (float inputPeak, const SmoothedFrame& frame,
                                                 const BlockCoefficients& c) noexcept
{
    if (inputPeak > duckingEnvelope)
    {
        duckingEnvelope = c.duckAttack * duckingEnvelope + (1.0f - c.duckAttack) * inputPeak;
        duckingHoldCounter = c.duckHoldLength;
    }
    else if (duckingHoldCounter > 0)
    {
        --duckingHoldCounter;
    }
    else
    {
        const float releaseCoefficient = duckReleaseMemo (SignalStages::duckReleaseCoefficient, frame.release, sampleRateFloat);
        duckingEnvelope = (1.0f - releaseCoefficient) * inputPeak + releaseCoefficient * duckingEnvelope;
    }

    // Between peaks the hold keeps the envelope still, and the gain with it.
    return duckingGainMemo (SignalStages::duckingGain, duckingEnvelope, frame.duckDepth);
}

void BrackwaterAudioProcessor::advanceDrift (const BlockCoefficients& c) noexcept
{
    wowPhase[0] = SignalStages::advancePhase (wowPhase[0], c.wowIncrement1);
    wowPhase[1] = SignalStages::advancePhase (wowPhase[1], c.wowIncrement2);
    driftValue = SignalStages::nextDrift (driftValue, driftGenerator.nextFloat());
}

float BrackwaterAudioProcessor::driftedReadPosition (float tapDistance, float gritAmount,
                                                     const BlockCoefficients& c) const noexcept
{
    const float drift = SignalStages::driftDisplacement (driftValue, gritAmount);
    const float wow = SignalStages::wowDisplacement (wowPhase[0], wowPhase[1], tapDistance, c.wowDepthLimit);

    return SignalStages::wrapPosition ((float) writePosition - tapDistance + drift + wow, delayBuffer.getNumSamples());
}

// Both chains get the same settings, so once their phases agree they move in step: the
// first chain's sines then serve the other as well. In mono only the first chain runs.
BrackwaterAudioProcessor::DiffuserSweeps
BrackwaterAudioProcessor::advanceDiffuserSweeps (int numOutputs, bool chainsInStep, const BlockCoefficients& c) noexcept
{
    DiffuserSweeps sweeps;
    sweeps.firstChannel = Diffuser::advanceSweep (diffuserFirstChannel, c.diffuserIncrements);

    if (numOutputs < 2)
        return sweeps;

    if (chainsInStep)
    {
        Diffuser::followSweep (diffuserOtherChannels, diffuserFirstChannel);
        sweeps.otherChannels = sweeps.firstChannel;
    }
    else
    {
        sweeps.otherChannels = Diffuser::advanceSweep (diffuserOtherChannels, c.diffuserIncrements);
    }

    return sweeps;
}

float BrackwaterAudioProcessor::diffuse (int channel, float x, float gain, const DiffuserSweeps& sweeps) noexcept
{
    if (channel == 0)
        return Diffuser::process (diffuserFirstChannel, x, gain, sweeps.firstChannel);

    return Diffuser::process (diffuserOtherChannels, x, gain, sweeps.otherChannels);
}

float BrackwaterAudioProcessor::dampFeedback (int channel, float feedback, float diffusion,
                                              const BlockCoefficients& c) noexcept
{
    if (diffusion <= Diffuser::bypassThreshold)
        return feedback;

    auto& state = dampingState[channel == 0 ? 0 : 1];
    state = c.damping * state + (1.0f - c.damping) * feedback;
    return state;
}

void BrackwaterAudioProcessor::updateToneAndCutoffs (float inputPeak, int numInputChannels, float delayMs,
                                                     const SmoothedFrame& frame, const BlockCoefficients& c) noexcept
{
    float level = inputPeak;

    if (numInputChannels > 0)
        level = juce::jmax (level, std::abs (loopSignal[0]));

    if (numInputChannels > 1)
        level = juce::jmax (level, std::abs (loopSignal[1]));

    if (level > toneEnvelope)
        toneEnvelope = level * (1.0f - c.toneAttack) + toneEnvelope * c.toneAttack;
    else
        toneEnvelope = level * (1.0f - c.toneRelease) + toneEnvelope * c.toneRelease;

    const float lowCutoff = SignalStages::lowpassCutoff (delayMs, frame.cutoff, frame.grit, toneEnvelope);
    setCutoffIfChanged (loopLowPass, juce::jlimit (20.0f, maximumCutoff, lowCutoff));
    setCutoffIfChanged (loopHighPass, juce::jmin (frame.hpCutoff, maximumCutoff));
}

//==============================================================================
void BrackwaterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (delayBuffer.getNumSamples() <= 1 || sampleRateFloat <= 0.0f)
        return;

    const auto blockParameters = readBlockParameters();
    const float delayTarget = blockParameters.sync ? syncedDelayTime (blockParameters) : blockParameters.delayTime;
    setSmootherTargets (blockParameters, delayTarget);
    const auto coefficients = computeBlockCoefficients (blockParameters);
    loopSignal = {};

    const bool stereo = numOutputs == 2 && delayBuffer.getNumChannels() >= 2;
    auto* const* io = buffer.getArrayOfWritePointers();

    if (stereo && numInputs == 2)
        processFrames (StereoLayout(), io, numSamples, coefficients);
    else if (! stereo && numOutputs == 1 && numInputs == 1)
        processFrames (MonoLayout(), io, numSamples, coefficients);
    else
        processFrames (VariableLayout { numInputs, numOutputs, stereo }, io, numSamples, coefficients);
}

template <typename Layout>
void BrackwaterAudioProcessor::processFrames (const Layout& layout, float* const* io, int numSamples,
                                              const BlockCoefficients& coefficients) noexcept
{
    const int length = delayBuffer.getNumSamples();
    const int lineChannels = delayBuffer.getNumChannels();
    auto* const* lines = delayBuffer.getArrayOfWritePointers();
    const bool diffusersInStep = Diffuser::inStep (diffuserFirstChannel, diffuserOtherChannels);
    const std::array<int, 2> lineIndices { 0, 1 % lineChannels };

    for (int n = 0; n < numSamples; ++n)
    {
        const auto frame = advanceSmoothers();

        float inputPeak = 0.0f;
        for (int channel = 0; channel < layout.numInputs; ++channel)
            inputPeak = juce::jmax (inputPeak, std::abs (finiteOrSilence (io[channel][n])));

        const float duckGain = suppressionGain (inputPeak, frame, coefficients);
        const float delayMs = delayTimeSmoother.getNextValue();
        advanceDrift (coefficients);

        const float loopGain = juce::jlimit (0.0f, maximumLoopGain, frame.feedback);
        const float tapDistance = delayMs * 0.001f * sampleRateFloat;
        // Every channel reads at the same wavering position, so the image moves as a whole.
        const float readPosition = driftedReadPosition (tapDistance, frame.grit, coefficients);

        const bool diffusing = Diffuser::isActive (frame.diffusion);
        const float diffuserGain = Diffuser::allPassGain (frame.diffusion);
        DiffuserSweeps sweeps {};

        if (diffusing)
            sweeps = advanceDiffuserSweeps (layout.numOutputs, diffusersInStep, coefficients);

        std::array<float, 2> stereoDry {}, stereoFeedback {};

        for (int channel = 0; channel < layout.numOutputs; ++channel)
        {
            const int lineIndex = lineIndices[(size_t) channel];
            float* line = lines[lineIndex];

            const float dry = finiteOrSilence (io[channel][n]);
            const float tap = SignalStages::readInterpolated (line, length, readPosition);

            const float gritty = SignalStages::grit (tap, frame.grit);
            const float lowPassed = loopLowPass.processSample (lineIndex, gritty);
            const float brightened = loopHighPass.processSample (lineIndex, lowPassed);
            const float loop = diffusing ? diffuse (channel, brightened, diffuserGain, sweeps) : brightened;
            loopSignal[channel == 0 ? 0 : 1] = loop;

            const float shaped = SignalStages::feedbackShaper (loop, loopGain);
            const float feedback = dampFeedback (channel, shaped, frame.diffusion, coefficients);

            if (layout.crossFeed)
            {
                stereoDry[(size_t) channel] = dry;
                stereoFeedback[(size_t) channel] = feedback;
            }
            else
            {
                line[writePosition] = feedback + dry;
            }

            io[channel][n] = SignalStages::softLimit (SignalStages::mixOutput (lowPassed, dry, frame.dryWet, duckGain));
        }

        if (layout.crossFeed)
        {
            const float w = frame.width;
            lines[0][writePosition] = (1.0f - w) * stereoFeedback[0] + stereoDry[0] + stereoFeedback[1] * w;
            lines[1][writePosition] = (1.0f - w) * stereoFeedback[1] + stereoDry[1] + stereoFeedback[0] * w;
        }

        updateToneAndCutoffs (inputPeak, layout.numInputs, delayMs, frame, coefficients);

        if (++writePosition >= length)
            writePosition = 0;
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrackwaterAudioProcessor();
}
