#include "PluginProcessor.h"
#include "FactoryPrograms.h"
#include "PluginEditor.h"
#include "SignalStages.h"
#include "StandaloneSession.h"
#include "StateDocument.h"

namespace
{
    constexpr double delayLineSeconds = 9.0;
    // Beyond this a nine-second line no longer fits a sensible allocation; such a rate
    // leaves the processor unprepared, and audio passes through untouched.
    constexpr double highestSupportedSampleRate = 768000.0;

    namespace P = ParameterIndex;

    const Parameters::Spec& delayTimeSpec = Parameters::table[P::delayTime];
    constexpr float maximumLoopGain = Parameters::table[P::feedback].maximum;

    // The envelopes' time constants, in seconds, and the sway of the wow's depth, which
    // turns at this fraction of the wow's own speed.
    namespace EnvelopeSeconds
    {
        constexpr float toneAttack = 0.005f;
        constexpr float toneRelease = 0.25f;
        constexpr float duckAttack = 0.007f;
        constexpr float duckHold = 0.05f;
    }

    constexpr float wowSwayRatio = 0.163f;

    bool isUsableSampleRate (double sampleRate)
    {
        return std::isfinite (sampleRate) && sampleRate > 0.0 && sampleRate <= highestSupportedSampleRate;
    }

    float finiteOrSilence (float sample) noexcept
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }

    // How many frames of control values are worked out ahead of the audio that uses them.
    constexpr int controlFramesAhead = 32;

    // Runs a stage once for each of a fixed number of channels. The count is a constant, so
    // the channels are laid out side by side rather than looped over.
    template <size_t... channel, typename Stage>
    void forEachChannel (std::index_sequence<channel...>, Stage&& stage) noexcept
    {
        (stage (channel), ...);
    }
}

//==============================================================================
float BrackwaterAudioProcessor::ParameterReader::read (const Parameters::Spec& spec) noexcept
{
    const float v = value->load (std::memory_order_relaxed);

    if (std::isfinite (v))
        lastFinite = v;

    return spec.clamp (lastFinite);
}

//==============================================================================
BrackwaterAudioProcessor::BrackwaterAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, StateDocument::rootType, createParameterLayout()),
      presetLibrary (apvts, presetProductName, presetCompanyName, presetFileExtension)
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const auto* id = Parameters::table[i].id;
        parameters[i].value = apvts.getRawParameterValue (id);
        parameters[i].lastFinite = apvts.getParameter (id)->convertFrom0to1 (apvts.getParameter (id)->getDefaultValue());
    }

    StandaloneSession::begin (wrapperType);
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

// The programs are the factory presets, so a host's own preset menu offers them.
int BrackwaterAudioProcessor::getNumPrograms() { return FactoryPrograms::count(); }
int BrackwaterAudioProcessor::getCurrentProgram() { return FactoryPrograms::indexOf (presetLibrary.getCurrentPresetName()); }
const juce::String BrackwaterAudioProcessor::getProgramName (int index) { return FactoryPrograms::name (index); }
void BrackwaterAudioProcessor::changeProgramName (int, const juce::String&) {}

// A preset chosen in the host's menu is one step in the editor's history, as one chosen in
// the editor is; the host's program display and the editor's preset name then follow.
void BrackwaterAudioProcessor::setCurrentProgram (int index)
{
    editHistory.perform ([this, index] { FactoryPrograms::select (index, apvts, presetLibrary); });
    updateHostDisplay (ChangeDetails().withProgramChanged (true));
}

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
    const auto xml = StateDocument::readHostBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    if (! StateDocument::restore (apvts, *xml))
        return;

    // The steps recorded so far led to settings the host has just replaced.
    editHistory.clear();

    if (const auto presetName = StateDocument::presetNameIn (*xml))
        presetLibrary.setCurrentPresetName (*presetName);
}

//==============================================================================
void BrackwaterAudioProcessor::resetSmoothers (double sampleRate)
{
    const auto p = readBlockParameters();

    for (size_t i = 0; i < smoothers.size(); ++i)
    {
        if (! Parameters::table[i].isSmoothed())
            continue;

        smoothers[i].reset ((int) std::floor (sampleRate * Parameters::table[i].rampSeconds));
        smoothers[i].setCurrentAndTargetValue (p[i]);
    }
}

void BrackwaterAudioProcessor::prepareToPlay (double sampleRate, int)
{
    loopSampleRate = isUsableSampleRate (sampleRate) ? sampleRate : 0.0;
    const int numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    const int length = juce::jmax (1, (int) (loopSampleRate * delayLineSeconds));

    delayBuffer.setSize (numChannels, length, false, false, true);
    sampleRateFloat = (float) loopSampleRate;
    maximumCutoff = SignalStages::maximumLoopCutoff (sampleRateFloat);

    resetLoop();
}

// Silence in the line and in every stage, envelopes and oscillators at their start, and the
// smoothers and filters at the parameters' current values.
void BrackwaterAudioProcessor::resetLoop() noexcept
{
    delayBuffer.clear();
    writePosition = 0;

    for (auto& channel : channelStates)
        channel.reset();

    if (loopSampleRate > 0.0)
    {
        resetSmoothers (loopSampleRate);

        const auto p = readBlockParameters();
        loopLowPass.setCutoff (juce::jmin (p[P::cutoff], maximumCutoff), loopSampleRate);
        loopHighPass.setCutoff (juce::jmin (p[P::hpCutoff], maximumCutoff), loopSampleRate);
    }

    toneEnvelope = 0.0f;
    duckingEnvelope = 0.0f;
    duckingHoldCounter = 0;
    driftValue = 0.0f;
    wowPhase = {};
}

void BrackwaterAudioProcessor::ChannelState::reset() noexcept
{
    lowPass = {};
    highPass = {};
    diffuser.reset();
    damping = 0.0f;
    loopSignal = 0.0f;
}

void BrackwaterAudioProcessor::releaseResources() {}

//==============================================================================
BrackwaterAudioProcessor::BlockParameters BrackwaterAudioProcessor::readBlockParameters() noexcept
{
    BlockParameters b;

    for (size_t i = 0; i < parameters.size(); ++i)
        b.values[i] = parameters[i].read (Parameters::table[i]);

    b.sync = b[P::sync] > 0.5f;
    b.subdivision = juce::jlimit (0, Subdivisions::count - 1, juce::roundToInt (b[P::subdivision]));
    return b;
}

float BrackwaterAudioProcessor::syncedDelayTime (const BlockParameters& p) noexcept
{
    float tempo = p[P::bpm];
    bool hostGaveTempo = false;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                if (const auto hostTempo = (float) *hostBpm; std::isfinite (hostTempo))
                {
                    tempo = hostTempo;
                    hostGaveTempo = true;
                }

    tempoFromHost.store (hostGaveTempo, std::memory_order_relaxed);

    const float beatMs = 60000.0f / juce::jmax (tempo, 1.0f);
    return delayTimeSpec.clamp (beatMs * Subdivisions::quarterNotes[(size_t) p.subdivision]);
}

void BrackwaterAudioProcessor::setSmootherTargets (const BlockParameters& p, float delayTimeTarget) noexcept
{
    for (size_t i = 0; i < smoothers.size(); ++i)
        if (Parameters::table[i].isSmoothed())
            smoothers[i].setTargetValue (i == P::delayTime ? delayTimeTarget : p[i]);
}

BrackwaterAudioProcessor::BlockCoefficients
BrackwaterAudioProcessor::computeBlockCoefficients (const BlockParameters& p) const noexcept
{
    const float s = sampleRateFloat;

    BlockCoefficients c;
    c.toneAttack = std::exp (-1.0f / (s * EnvelopeSeconds::toneAttack));
    c.toneRelease = std::exp (-1.0f / (s * EnvelopeSeconds::toneRelease));
    c.damping = SignalStages::dampingCoefficient (p[P::damping], s);
    c.duckAttack = std::exp (-1.0f / (s * EnvelopeSeconds::duckAttack));
    c.duckHoldLength = (int) (s * EnvelopeSeconds::duckHold);
    c.wowIncrement1 = p[P::wowSpeed] / s;
    c.wowIncrement2 = p[P::wowSpeed] * wowSwayRatio / s;
    c.wowDepthLimit = p[P::wowDepth] * SignalStages::maximumWowSamples;
    c.diffuserIncrements = channelStates[0].diffuser.phaseIncrements (s);
    return c;
}

forcedinline BrackwaterAudioProcessor::SmoothedFrame BrackwaterAudioProcessor::advanceSmoothers() noexcept
{
    SmoothedFrame f {};

    for (size_t i = 0; i < smoothers.size(); ++i)
        if (Parameters::table[i].isSmoothed())
            f[i] = smoothers[i].getNextValue();

    return f;
}

//==============================================================================
forcedinline float BrackwaterAudioProcessor::suppressionGain (float inputPeak, const SmoothedFrame& frame,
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
        const float releaseCoefficient = duckReleaseMemo (SignalStages::duckReleaseCoefficient, frame[P::release], sampleRateFloat);
        duckingEnvelope = (1.0f - releaseCoefficient) * inputPeak + releaseCoefficient * duckingEnvelope;
    }

    // Between peaks the hold keeps the envelope still, and the gain with it.
    return duckingGainMemo (SignalStages::duckingGain, duckingEnvelope, frame[P::duckDepth]);
}

forcedinline void BrackwaterAudioProcessor::advanceDrift (const BlockCoefficients& c) noexcept
{
    wowPhase[0] = SignalStages::advancePhase (wowPhase[0], c.wowIncrement1);
    wowPhase[1] = SignalStages::advancePhase (wowPhase[1], c.wowIncrement2);
    driftValue = SignalStages::nextDrift (driftValue, driftGenerator.nextFloat());
}

forcedinline float BrackwaterAudioProcessor::driftedReadPosition (int framePosition, float tapDistance, float gritAmount,
                                                                  const BlockCoefficients& c) const noexcept
{
    const float drift = SignalStages::driftDisplacement (driftValue, gritAmount);
    const float wow = SignalStages::wowDisplacement (wowPhase[0], wowPhase[1], tapDistance, c.wowDepthLimit);

    return SignalStages::wrapPosition ((float) framePosition - tapDistance + drift + wow, delayBuffer.getNumSamples());
}

// Both chains get the same settings, so once their phases agree they move in step: the
// first chain's sines then serve the other as well. In mono only the first chain runs.
forcedinline BrackwaterAudioProcessor::DiffuserSweeps
BrackwaterAudioProcessor::advanceDiffuserSweeps (int numOutputs, bool chainsInStep, const BlockCoefficients& c) noexcept
{
    DiffuserSweeps sweeps {};
    auto& first = channelStates[0].diffuser;
    auto& other = channelStates[1].diffuser;

    if (numOutputs < 1)
        return sweeps;

    sweeps[0] = first.advanceSweep (c.diffuserIncrements);

    if (numOutputs < 2)
        return sweeps;

    if (chainsInStep)
    {
        other.followSweep (first);
        sweeps[1] = sweeps[0];
    }
    else
    {
        sweeps[1] = other.advanceSweep (c.diffuserIncrements);
    }

    return sweeps;
}

forcedinline float BrackwaterAudioProcessor::diffuse (int channel, float x, float gain, const DiffuserSweeps& sweeps) noexcept
{
    return channelStates[(size_t) channel].diffuser.process (x, gain, sweeps[(size_t) channel]);
}

forcedinline float BrackwaterAudioProcessor::dampFeedback (int channel, float feedback, float diffusion,
                                                           const BlockCoefficients& c) noexcept
{
    if (diffusion <= Diffuser::bypassThreshold)
        return feedback;

    auto& state = channelStates[(size_t) channel].damping;
    state = c.damping * state + (1.0f - c.damping) * feedback;
    return state;
}

forcedinline void BrackwaterAudioProcessor::updateToneAndCutoffs (float inputPeak, int numInputChannels, float delayMs,
                                                                  const SmoothedFrame& frame, const BlockCoefficients& c) noexcept
{
    float level = inputPeak;

    if (numInputChannels > 0)
        level = juce::jmax (level, std::abs (channelStates[0].loopSignal));

    if (numInputChannels > 1)
        level = juce::jmax (level, std::abs (channelStates[1].loopSignal));

    if (level > toneEnvelope)
        toneEnvelope = level * (1.0f - c.toneAttack) + toneEnvelope * c.toneAttack;
    else
        toneEnvelope = level * (1.0f - c.toneRelease) + toneEnvelope * c.toneRelease;

    const float lowCutoff = SignalStages::lowpassCutoff (delayMs, frame[P::cutoff], frame[P::grit], toneEnvelope);
    loopLowPass.setCutoff (juce::jlimit (Parameters::table[P::cutoff].minimum, maximumCutoff, lowCutoff), loopSampleRate);
    loopHighPass.setCutoff (juce::jmin (frame[P::hpCutoff], maximumCutoff), loopSampleRate);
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
    const float delayTarget = blockParameters.sync ? syncedDelayTime (blockParameters) : blockParameters[P::delayTime];
    setSmootherTargets (blockParameters, delayTarget);
    const auto coefficients = computeBlockCoefficients (blockParameters);

    for (auto& channel : channelStates)
        channel.loopSignal = 0.0f;

    const auto channels = routeChannels (buffer.getArrayOfWritePointers(), numInputs, numOutputs);
    std::array<ControlFrame, controlFramesAhead> control;

    for (int start = 0; start < numSamples; start += controlFramesAhead)
    {
        const int count = juce::jmin (controlFramesAhead, numSamples - start);
        computeControl (channels, start, count, coefficients, control.data());

        for (int i = 0; i < count; ++i)
            processFrame (channels, start + i, control[(size_t) i], coefficients);
    }
}

// Which buffer and which line each channel of the loop uses, looked up once per block.
BrackwaterAudioProcessor::BlockChannels
BrackwaterAudioProcessor::routeChannels (float* const* io, int numInputs, int numOutputs) noexcept
{
    BlockChannels channels;
    channels.io = io;
    channels.numInputs = juce::jmin (numInputs, (int) channels.alone.size());
    channels.numOutputs = juce::jmin (numOutputs, (int) channels.alone.size());
    channels.numRead = juce::jmax (channels.numInputs, channels.numOutputs);
    channels.crossFeed = numOutputs == 2 && delayBuffer.getNumChannels() >= 2;

    for (int channel = 0; channel < channels.numOutputs; ++channel)
    {
        const int lineIndex = channel % delayBuffer.getNumChannels();
        const LoopChannels<1> route { { channel }, { io[channel] }, { delayBuffer.getWritePointer (lineIndex) } };
        channels.alone[(size_t) channel] = route;

        if (channels.crossFeed)
        {
            channels.pair.channel[(size_t) channel] = channel;
            channels.pair.io[(size_t) channel] = route.io[0];
            channels.pair.line[(size_t) channel] = route.line[0];
        }
    }

    return channels;
}

// Everything in a frame that the loop's own signal does not reach: the smoothed settings,
// the ducking (keyed by the dry input), the drift and wow of the read position and the
// diffusers' modulation. Worked out for several frames in a row, their calls overlap
// instead of waiting in turn behind the loop's chain of filters.
void BrackwaterAudioProcessor::computeControl (const BlockChannels& channels, int start, int count,
                                               const BlockCoefficients& c, ControlFrame* control) noexcept
{
    const int length = delayBuffer.getNumSamples();
    const bool diffusersInStep = channelStates[0].diffuser.inStepWith (channelStates[1].diffuser);
    // No ramp starts inside a block, so smoothers at rest now stay at their targets throughout.
    const bool smoothersAtRest = ! anySmootherRamping();
    const auto restingValues = smoothersAtRest ? advanceSmoothers() : SmoothedFrame {};
    int framePosition = writePosition;

    for (int i = 0; i < count; ++i)
    {
        auto& frame = control[i];
        frame.smoothed = smoothersAtRest ? restingValues : advanceSmoothers();

        frame.inputPeak = 0.0f;
        for (int channel = 0; channel < channels.numRead; ++channel)
        {
            frame.dry[(size_t) channel] = finiteOrSilence (channels.io[channel][start + i]);

            if (channel < channels.numInputs)
                frame.inputPeak = juce::jmax (frame.inputPeak, std::abs (frame.dry[(size_t) channel]));
        }

        frame.duckGain = suppressionGain (frame.inputPeak, frame.smoothed, c);
        advanceDrift (c);

        frame.loopGain = juce::jlimit (0.0f, maximumLoopGain, frame.smoothed[P::feedback]);
        const float tapDistance = frame.smoothed[P::delayTime] * 0.001f * sampleRateFloat;
        // Every channel reads at the same wavering position, so the image moves as a whole.
        frame.readPosition = driftedReadPosition (framePosition, tapDistance, frame.smoothed[P::grit], c);

        frame.diffusing = Diffuser::isActive (frame.smoothed[P::diffusion]);
        frame.diffuserGain = Diffuser::allPassGain (frame.smoothed[P::diffusion]);

        if (frame.diffusing)
            frame.sweeps = advanceDiffuserSweeps (channels.numOutputs, diffusersInStep, c);

        if (++framePosition >= length)
            framePosition = 0;
    }
}

bool BrackwaterAudioProcessor::anySmootherRamping() const noexcept
{
    return std::any_of (smoothers.begin(), smoothers.end(), [] (const Smoother& smoother) { return smoother.isSmoothing(); });
}

// One frame of the loop for the given channels, stage by stage: the tap, grit, the loop
// filters, the diffuser, the feedback shaper and damping, and the output stage. Returns
// what each channel feeds back into its line, and its dry sample.
template <size_t numChannels>
forcedinline BrackwaterAudioProcessor::LoopFeed<numChannels>
BrackwaterAudioProcessor::runLoop (const LoopChannels<numChannels>& route, int n,
                                   const ControlFrame& frame, const BlockCoefficients& c) noexcept
{
    constexpr auto channels = std::make_index_sequence<numChannels>();
    const int length = delayBuffer.getNumSamples();
    const SignalStages::GritSetting gritSetting (frame.smoothed[P::grit]);
    std::array<float, numChannels> lowPassed, loop;
    LoopFeed<numChannels> feed;

    forEachChannel (channels, [&] (size_t i) {
        feed.dry[i] = frame.dry[(size_t) route.channel[i]];
        const float tap = SignalStages::readInterpolated (route.line[i], length, frame.readPosition);
        lowPassed[i] = loopLowPass.lowPass (channelStates[(size_t) route.channel[i]].lowPass, SignalStages::grit (tap, gritSetting));
    });

    forEachChannel (channels, [&] (size_t i) { loop[i] = loopHighPass.highPass (channelStates[(size_t) route.channel[i]].highPass, lowPassed[i]); });

    if (frame.diffusing)
        forEachChannel (channels, [&] (size_t i) { loop[i] = diffuse (route.channel[i], loop[i], frame.diffuserGain, frame.sweeps); });

    forEachChannel (channels, [&] (size_t i) {
        channelStates[(size_t) route.channel[i]].loopSignal = loop[i];
        const float shaped = SignalStages::feedbackShaper (loop[i], frame.loopGain);
        feed.feedback[i] = dampFeedback (route.channel[i], shaped, frame.smoothed[P::diffusion], c);
    });

    forEachChannel (channels, [&] (size_t i) {
        const float mixed = SignalStages::mixOutput (lowPassed[i], feed.dry[i], frame.smoothed[P::dryWet], frame.duckGain);
        route.io[i][n] = SignalStages::softLimit (mixed);
    });

    return feed;
}

// In stereo the two channels have lines of their own and write them only once both have
// been read, so they run through the loop side by side; otherwise each channel runs alone,
// in order, as it may share a line with the one before it.
forcedinline void BrackwaterAudioProcessor::processFrame (const BlockChannels& channels, int n,
                                                          const ControlFrame& frame, const BlockCoefficients& c) noexcept
{
    if (channels.crossFeed)
    {
        writeCrossFed (runLoop (channels.pair, n, frame, c), frame.smoothed[P::width]);
    }
    else
    {
        for (int channel = 0; channel < channels.numOutputs; ++channel)
        {
            const auto& route = channels.alone[(size_t) channel];
            const auto feed = runLoop (route, n, frame, c);
            route.line[0][writePosition] = feed.feedback[0] + feed.dry[0];
        }
    }

    updateToneAndCutoffs (frame.inputPeak, channels.numInputs, frame.smoothed[P::delayTime], frame.smoothed, c);

    if (++writePosition >= delayBuffer.getNumSamples())
        writePosition = 0;
}

// Each line takes its own dry input and, by "width", a share of the other channel's feedback.
forcedinline void BrackwaterAudioProcessor::writeCrossFed (const LoopFeed<2>& feed, float width) noexcept
{
    const float w = width;
    delayBuffer.getWritePointer (0)[writePosition] = (1.0f - w) * feed.feedback[0] + feed.dry[0] + feed.feedback[1] * w;
    delayBuffer.getWritePointer (1)[writePosition] = (1.0f - w) * feed.feedback[1] + feed.dry[1] + feed.feedback[0] * w;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrackwaterAudioProcessor();
}
