/*
 * Computes a feedback echo one frame at a time. Until prepare has accepted a sample rate, process
 * leaves the buffer as it is. process reads the parameters once a block; each frame then smooths
 * them, reads a modulated tap, runs it through grit, low-pass, high-pass, diffusion, shaper and
 * damping, and writes it back together with the delayed input. The wet output leaves right after
 * the low-pass. The loop's level and the smoothed delay time set the filter cutoffs for the next
 * frame, so the order of steps inside a frame matters.
 */
#include "ReferenceSignalPath.h"

#include "dsp/OversampledGrit.h"
#include "dsp/OversampledShaper.h"
#include "dsp/WetHighPass.h"
#include "dsp/WowAndDrift.h"

#include <cmath>

namespace
{
    // A parameter's place in the table below is its index into values and lastFiniteValues, so the
    // table and the enum must change together.
    struct ParameterDefinition
    {
        const char* id;
        float defaultValue;
    };

    // In the order of ReferenceSignalPath::Parameter.
    constexpr std::array<ParameterDefinition, 18> parameterDefinitions { { { "delayTime", 20.0f }, { "feedback", 0.25f }, { "dryWet", 0.26f }, { "grit", 0.41f }, { "width", 0.0f }, { "cutoff", 1380.0f }, { "hpCutoff", 35.0f }, { "release", 0.5f }, { "duckDepth", 0.0f }, { "sync", 0.0f }, { "subdivision", 6.0f }, { "bpm", 120.0f }, { "wowDepth", 0.15f }, { "wowSpeed", 1.0f }, { "diffusion", 0.0f }, { "damping", 12000.0f }, { "trails", 0.0f }, { "freeze", 0.0f } } };

    // Note lengths in quarter notes, "8/1" down to "1/64", then the dotted "1/2D" to "1/16D".
    constexpr std::array<float, 18> subdivisionQuarterNotes {
        32.0f, 16.0f, 8.0f, 4.0f, 2.0f, 4.0f / 3.0f, 1.0f,
        2.0f / 3.0f, 0.5f, 1.0f / 3.0f, 0.25f, 1.0f / 6.0f, 0.125f, 0.0625f,
        3.0f, 1.5f, 0.75f, 0.375f
    };

    // Freeze and the bypass's trails fade over 20 ms.
    constexpr double switchFadeSeconds = 0.02;

    // The length is in samples and is not scaled with the sample rate: 557 samples last 11.6 ms at
    // 48 kHz and half that at 96 kHz. The rate is that of the read position's swing, in Hz.
    struct AllPassSetting
    {
        int length;
        float rate;
    };

    constexpr std::array<AllPassSetting, 4> allPassSettings { { { 557, 0.35f }, { 893, 0.57f }, { 1123, 0.79f }, { 1399, 1.11f } } };

    constexpr float twoPi = 6.2831855f;
    constexpr float minusTwoPi = -6.2831855f;
    constexpr float limiterThreshold = 0.92f;
    constexpr float limiterHeadroom = 1.0f - limiterThreshold;

    // One second more than the longest delay of 8000 ms, which leaves room for wow, drift and the
    // frozen loop's reads further back.
    constexpr double delayLineSeconds = 9.0;
    constexpr double highestSampleRate = 768000.0;
    constexpr double lowestSampleRateWithFullCutoffRange = 44100.0;
    constexpr float cutoffLimitShareOfSampleRate = 0.45f;

    // Grit's filter between the frame rate and twice it, and how many frames the clean share
    // waits for the curve's: the filter delays by half its length less one, at twice the rate,
    // on the way up and again on the way down.
    constexpr auto gritFilter = TwiceTheRate::halfBand;
    // Each pass delays by (taps - 1) / 2 samples of the doubled rate, and the two passes together
    // by taps - 1 of them, which is half as many frames. A filter of 31 taps would give 15.
    constexpr int gritDelayFrames = ((int) gritFilter.size() - 1) / 2;

    // The shaper's way down from twice the rate, and how many frames its whole way takes, counted
    // in half samples of the doubled rate: each filter delays by its length less one, and the
    // averaging by one.
    constexpr auto shaperDownFilter = OversampledShaper::downFilter;
    // Four half samples of the doubled rate make one frame. With 31 taps up and 30 down the sum
    // would be 30 + 1 + 29 = 60, which is 15 frames.
    constexpr int shaperDelayFrames = ((int) gritFilter.size() - 1 + 1 + (int) shaperDownFilter.size() - 1) / 4;

    // Consecutive samples of the doubled rate closer than this give the curve at their midpoint.
    constexpr double gritAveragingSpan = 1.0e-5;

    // Both halves meet at zero and level off at 1 and -1, but the slope at zero is 1 above and
    // about 0.64 below. This asymmetry gives the shaped signal an offset, which removeWetOffset
    // takes out of the output.
    double gritCurve (double t)
    {
        return t >= 0.0 ? std::tanh (t) : std::atan (t) * 2.0 / juce::MathConstants<double>::pi;
    }

    // Both branches are 0 at t = 0, so a difference taken across zero needs no correction. The
    // positive one is log(cosh(t)), written so that a large t does not overflow cosh.
    double gritCurveAntiderivative (double t)
    {
        if (t >= 0.0)
            return t + std::log1p (std::exp (-2.0 * t)) - std::log (2.0);

        return (t * std::atan (t) - 0.5 * std::log1p (t * t)) * 2.0 / juce::MathConstants<double>::pi;
    }

    // The curve averaged over the line between two consecutive samples.
    double gritCurveAveraged (double a, double b)
    {
        // For nearly equal samples the quotient below would divide one rounding error by another,
        // so the midpoint stands in.
        if (std::abs (a - b) < gritAveragingSpan)
            return gritCurve (0.5 * (a + b));

        // The mean of the curve between b and a. From -1 to 1 it is (0.4338 - 0.2794) / 2 = 0.077,
        // while the curve at the midpoint is 0.
        return (gritCurveAntiderivative (a) - gritCurveAntiderivative (b)) / (a - b);
    }

    // The antiderivative of tanh. Taking the absolute value keeps the exponential at or below 1:
    // for t = 1000 cosh would overflow, but this gives 999.31.
    double logCosh (double t)
    {
        return std::abs (t) + std::log1p (std::exp (-2.0 * std::abs (t))) - std::log (2.0);
    }

    double tanhAveraged (double a, double b)
    {
        if (std::abs (a - b) < gritAveragingSpan)
            return std::tanh (0.5 * (a + b));

        return (logCosh (a) - logCosh (b)) / (a - b);
    }

    // A NaN that entered the delay line would come round again with each repeat, so input samples
    // pass through here before they are used.
    float silenceIfNotFinite (float sample)
    {
        return std::isfinite (sample) ? sample : 0.0f;
    }

    // Rounds down to whole steps: 0.06 s at 11025 Hz is 661.5 and gives 661.
    int rampSteps (double sampleRate, double seconds)
    {
        return (int) std::floor (sampleRate * seconds);
    }

    // Sets the ramp length for later changes and jumps to the value, so the first frame after
    // prepare does not glide.
    void resetSmoother (juce::SmoothedValue<float>& smoother, double sampleRate, double rampSeconds, float value)
    {
        smoother.reset (rampSteps (sampleRate, rampSeconds));
        smoother.setCurrentAndTargetValue (value);
    }
}

ReferenceSignalPath::ReferenceSignalPath()
    : driftSeed (WowAndDrift::driftSeed)
{
    // Both arrays start from the defaults, so readParameter has a finite value to fall back on
    // from its first call.
    for (size_t i = 0; i < parameterDefinitions.size(); ++i)
        values[i] = lastFiniteValues[i] = parameterDefinitions[i].defaultValue;
}

// Stores the value as given, even if it is out of range or not finite; the read functions deal
// with that. An unknown id changes nothing.
void ReferenceSignalPath::setParameter (const juce::String& parameterId, float plainValue)
{
    for (size_t i = 0; i < parameterDefinitions.size(); ++i)
        if (parameterId == parameterDefinitions[i].id)
            values[i] = plainValue;
}

void ReferenceSignalPath::setHostTempo (std::optional<double> beatsPerMinute)
{
    hostTempo = beatsPerMinute;
}

void ReferenceSignalPath::setBypassed (bool shouldBeBypassed)
{
    bypassed = shouldBeBypassed;
}

// Takes effect at once, and is also kept because prepare seeds the generator again.
void ReferenceSignalPath::seedDrift (juce::int64 seed)
{
    driftSeed = seed;
    driftGenerator.setSeed (seed);
}

// A value that is not finite is passed over in favour of the last finite one read: 0.3 followed by
// NaN still reads as 0.3.
float ReferenceSignalPath::readParameter (Parameter parameter)
{
    const auto value = values[(size_t) parameter];

    if (std::isfinite (value))
        lastFiniteValues[(size_t) parameter] = value;

    return lastFiniteValues[(size_t) parameter];
}

float ReferenceSignalPath::readClamped (Parameter parameter, float minimum, float maximum)
{
    return juce::jlimit (minimum, maximum, readParameter (parameter));
}

ReferenceSignalPath::BlockValues ReferenceSignalPath::readBlockValues()
{
    BlockValues v {};
    v.delayTime = readClamped (delayTime, 0.1f, 8000.0f);
    v.feedback = readClamped (feedback, 0.0f, 0.99f);
    v.dryWet = readClamped (dryWet, 0.0f, 1.0f);
    v.grit = readClamped (grit, 0.0f, 1.0f);
    v.width = readClamped (width, 0.0f, 1.0f);
    v.cutoff = readClamped (cutoff, 20.0f, 20000.0f);
    v.hpCutoff = readClamped (hpCutoff, 20.0f, 8000.0f);
    v.release = readClamped (release, 0.001f, 2.0f);
    v.duckDepth = readClamped (duckDepth, 0.0f, 1.0f);
    v.sync = readParameter (tempoSync) > 0.5f;
    // Clamping before rounding gives the same index as rounding first, without
    // converting a huge value to int.
    v.subdivision = (int) std::round (readClamped (subdivision, 0.0f, 17.0f));
    v.bpm = readClamped (bpm, 40.0f, 260.0f);
    v.wowDepth = readClamped (wowDepth, 0.0f, 1.0f);
    v.wowSpeed = readClamped (wowSpeed, 0.1f, 6.0f);
    v.diffusion = readClamped (diffusion, 0.0f, 1.0f);
    v.damping = readClamped (damping, 200.0f, 20000.0f);
    v.trails = readClamped (trails, 0.0f, 1.0f) > 0.5f;
    v.freeze = readClamped (freeze, 0.0f, 1.0f) > 0.5f;
    return v;
}

// Below 44.1 kHz the 20 kHz top of the cutoff range comes too close to half the sample rate or
// passes it, so the cutoff is capped: at 32 kHz to 14.4 kHz.
float ReferenceSignalPath::limitCutoff (float cutoffHz) const
{
    if (sampleRate < lowestSampleRateWithFullCutoffRange)
        return std::min (cutoffHz, (float) sampleRate * cutoffLimitShareOfSampleRate);

    return cutoffHz;
}

void ReferenceSignalPath::prepare (double newSampleRate, int blockSize, int newNumChannels)
{
    numChannels = newNumChannels;

    // A refused rate leaves delayLength at 0, which process takes as the sign to return early.
    if (! std::isfinite (newSampleRate) || newSampleRate <= 0.0 || newSampleRate > highestSampleRate)
    {
        sampleRate = 0.0;
        delayLength = 0;
        return;
    }

    sampleRate = newSampleRate;

    // At least one line channel exists even when there are no audio channels, so the line and the
    // filters have a valid size.
    const auto lineChannels = std::max (1, numChannels);
    delayLength = std::max (1, (int) (sampleRate * delayLineSeconds));
    delayLine.setSize (lineChannels, delayLength);
    delayLine.clear();
    writePosition = 0;

    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) std::max (1, blockSize), (juce::uint32) lineChannels };
    loopLowPass.reset();
    loopLowPass.prepare (spec);
    loopLowPass.setType (juce::dsp::StateVariableTPTFilterType::lowpass);
    loopHighPass.reset();
    loopHighPass.prepare (spec);
    loopHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);

    // The smoothers start at the current parameters. The delay time starts from the plain
    // delayTime even when sync is on, so the first synced block glides from there to the synced
    // time.
    const auto v = readBlockValues();
    resetSmoother (delayTimeSmoother, sampleRate, 0.04, v.delayTime);
    resetSmoother (feedbackSmoother, sampleRate, 0.04, v.feedback);
    resetSmoother (dryWetSmoother, sampleRate, 0.04, v.dryWet);
    resetSmoother (gritSmoother, sampleRate, 0.06, v.grit);
    resetSmoother (widthSmoother, sampleRate, 0.04, v.width);
    resetSmoother (releaseSmoother, sampleRate, 0.04, v.release);
    resetSmoother (duckDepthSmoother, sampleRate, 0.04, v.duckDepth);
    resetSmoother (diffusionSmoother, sampleRate, 0.05, v.diffusion);
    resetSmoother (cutoffSmoother, sampleRate, 0.04, v.cutoff);
    resetSmoother (hpCutoffSmoother, sampleRate, 0.04, v.hpCutoff);
    resetSmoother (freezeSmoother, sampleRate, switchFadeSeconds, v.freeze ? 1.0f : 0.0f);
    resetSmoother (trailsSmoother, sampleRate, switchFadeSeconds, bypassed && v.trails ? 1.0f : 0.0f);

    wetHighPass.reset();
    wetHighPass.prepare (spec);
    wetHighPass.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    wetHighPass.setCutoffFrequency ((double) WetHighPass::cutoffHz);
    resetGrit();

    // The cutoffs are otherwise set at the end of a frame, so the first frame needs them from
    // here.
    loopLowPass.setCutoffFrequency (limitCutoff (v.cutoff));
    loopHighPass.setCutoffFrequency (limitCutoff (v.hpCutoff));

    toneEnvelope = 0.0f;
    duckingEnvelope = 0.0f;
    duckingHold = 0;
    driftValue = 0.0f;
    // Seeding again makes the drift repeat exactly after each prepare.
    driftGenerator.setSeed (driftSeed);
    dampingStates = {};
    wowPhases = {};
    frozenTaps = {};
    // Zero makes a freeze that is already on at the start count as fresh, so its all-pass state is
    // seeded in the first frame.
    freezeBefore = 0.0f;

    for (auto& diffuser : diffusers)
    {
        for (size_t i = 0; i < diffuser.size(); ++i)
        {
            auto& stage = diffuser[i];
            stage.buffer.assign ((size_t) allPassSettings[i].length, 0.0f);
            stage.writeIndex = 0;
            stage.length = allPassSettings[i].length;
            stage.rate = allPassSettings[i].rate;
            stage.phase = 0.0f;
        }
    }
}

float ReferenceSignalPath::syncedDelayTime (const BlockValues& v) const
{
    auto beats = v.bpm;

    if (hostTempo.has_value())
    {
        // A finite host tempo wins over the bpm parameter and is not held to that parameter's
        // range of 40 to 260.
        const auto hostBeats = (float) *hostTempo;

        if (std::isfinite (hostBeats))
            beats = hostBeats;
    }

    // The floor of 1 avoids dividing by zero or by a negative tempo. At 120 bpm with index 8, half
    // a quarter note, this is 500 * 0.5 = 250 ms; index 0 at 40 bpm would be 48000 ms and is cut
    // to 8000.
    const auto milliseconds = 60000.0f / std::max (beats, 1.0f) * subdivisionQuarterNotes[(size_t) v.subdivision];
    return juce::jlimit (0.1f, 8000.0f, milliseconds);
}

ReferenceSignalPath::BlockCoefficients ReferenceSignalPath::blockCoefficients (const BlockValues& v) const
{
    const auto S = (float) sampleRate;
    BlockCoefficients c {};
    // A one-pole smoother with this factor covers about 63 percent of a step in the given time,
    // here 5 ms.
    c.toneAttack = expf (-1.0f / (S * 0.005f));
    c.toneRelease = expf (-1.0f / (S * 0.25f));
    // The pole of a one-pole low-pass: 12000 Hz at 48 kHz gives 0.21 and 200 Hz gives 0.97, so
    // lower frequencies damp more. The limits keep it below 1, where the filter would stop
    // following its input.
    c.damping = juce::jlimit (0.01f, 0.99f, expf (v.damping * minusTwoPi / S));
    c.duckAttack = expf (-1.0f / (S * 0.007f));
    c.duckHold = (int) (S * 0.05f);
    // Phases count in cycles from 0 to 1, so this is cycles per frame. The second oscillator runs
    // at 0.163 of the speed, one turn in about 6.1 s when the first takes 1 s.
    c.wowIncrement1 = v.wowSpeed / S;
    c.wowIncrement2 = v.wowSpeed * 0.163f / S;
    c.wowDepthLimit = v.wowDepth * 150.0f;
    return c;
}

void ReferenceSignalPath::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    const auto numSamples = buffer.getNumSamples();
    const auto numInputs = numChannels;
    const auto numOutputs = numChannels;

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    if (delayLength <= 1 || (float) sampleRate <= 0.0f)
        return;

    const auto v = readBlockValues();

    // Bypass without trails leaves the buffer and the loop untouched: the line, smoothers and
    // envelopes stand still and carry on from there later.
    if (bypassed && ! v.trails)
        return;
    const auto delayTarget = v.sync ? syncedDelayTime (v) : v.delayTime;

    delayTimeSmoother.setTargetValue (delayTarget);
    feedbackSmoother.setTargetValue (v.feedback);
    dryWetSmoother.setTargetValue (v.dryWet);
    gritSmoother.setTargetValue (v.grit);
    widthSmoother.setTargetValue (v.width);
    releaseSmoother.setTargetValue (v.release);
    duckDepthSmoother.setTargetValue (v.duckDepth);
    cutoffSmoother.setTargetValue (v.cutoff);
    hpCutoffSmoother.setTargetValue (v.hpCutoff);
    diffusionSmoother.setTargetValue (v.diffusion);
    freezeSmoother.setTargetValue (v.freeze ? 1.0f : 0.0f);
    trailsSmoother.setTargetValue (bypassed && v.trails ? 1.0f : 0.0f);

    const auto coefficients = blockCoefficients (v);
    loopSignals = {};

    for (int frame = 0; frame < numSamples; ++frame)
        processFrame (buffer, frame, coefficients);
}

// Called once per frame and not per channel, so the channels share one set of values and the ramps
// keep their length.
ReferenceSignalPath::FrameValues ReferenceSignalPath::advanceSmoothers()
{
    FrameValues f {};
    f.diffusion = diffusionSmoother.getNextValue();
    f.cutoff = cutoffSmoother.getNextValue();
    f.hpCutoff = hpCutoffSmoother.getNextValue();
    f.feedback = feedbackSmoother.getNextValue();
    f.dryWet = dryWetSmoother.getNextValue();
    f.grit = gritSmoother.getNextValue();
    f.width = widthSmoother.getNextValue();
    f.release = releaseSmoother.getNextValue();
    f.duckDepth = duckDepthSmoother.getNextValue();
    f.freeze = freezeSmoother.getNextValue();
    f.trails = trailsSmoother.getNextValue();
    return f;
}

void ReferenceSignalPath::processFrame (juce::AudioBuffer<float>& buffer, int n, const BlockCoefficients& coefficients)
{
    const auto S = (float) sampleRate;
    const auto numInputs = numChannels;
    const auto numOutputs = numChannels;
    const auto lineChannels = delayLine.getNumChannels();

    const auto frame = advanceSmoothers();

    auto inputPeak = 0.0f;
    // The loudest channel drives the ducking and the tone envelope, so the gain and the cutoffs
    // are the same for all channels.
    for (int channel = 0; channel < numInputs; ++channel)
        inputPeak = std::max (inputPeak, std::abs (silenceIfNotFinite (buffer.getSample (channel, n))));

    const auto duckGain = duckingGain (inputPeak, frame, coefficients);
    const auto delayMs = delayTimeSmoother.getNextValue();
    advanceWowAndDrift (coefficients);

    // In stereo the line is written after both channels are done, because width mixes each
    // channel's feedback into the other.
    const auto stereo = numOutputs == 2 && lineChannels >= 2;
    const auto loopGain = juce::jlimit (0.0f, 0.99f, frame.feedback);
    // Grit hands the tap on late; the tap reads as much nearer, as far as the shortest delay allows.
    // So does the shaper, the loop; the dry input waits as long on its way into the line.
    const auto tapDistance = std::max (delayMs * 0.001f * S - (float) (gritDelayFrames + shaperDelayFrames), 0.1f * 0.001f * S);

    float dryLeft = 0.0f, feedbackLeft = 0.0f, dryRight = 0.0f, feedbackRight = 0.0f;
    // True only in the frame where the freeze fade leaves zero, when the frozen loop's filter
    // state is still that of an earlier freeze.
    const auto frozenTapStarts = frame.freeze > 0.0f && freezeBefore <= 0.0f;
    freezeBefore = frame.freeze;
    // New input is shut out of the loop as either fade rises; with both half way, a quarter still
    // enters.
    const auto inputToLoop = (1.0f - frame.freeze) * (1.0f - frame.trails);

    for (int c = 0; c < numOutputs; ++c)
    {
        const auto k = c % lineChannels;
        const auto r = readPosition (tapDistance, frame.grit, coefficients);
        const auto x = silenceIfNotFinite (buffer.getSample (c, n));
        const auto y = readDelayLine (k, r);

        const auto gritted = gritStage (c, y, frame.grit);
        const auto lp = loopLowPass.processSample (k, gritted);
        const auto hp = loopHighPass.processSample (k, lp);
        const auto h = diffuse (c, hp, frame.diffusion);

        loopSignals[c == 0 ? 0 : 1] = h;

        auto f = feedbackShaper (c, h, loopGain);
        f = dampFeedback (c, f, frame.diffusion, coefficients.damping);

        // The shaper and damping above run even while frozen, so their histories are current when
        // the freeze fades out.
        if (frame.freeze > 0.0f)
            f = (1.0f - frame.freeze) * f + frame.freeze * readFrozenLoop (c, k, r, frozenTapStarts);

        // Called in each frame even when the gain is zero, because the dry history must advance in
        // step with the shaper's.
        const auto dry = dryIntoLine (c, x) * inputToLoop;

        if (stereo && c == 0)
        {
            dryLeft = dry;
            feedbackLeft = f;
        }
        else if (stereo && c == 1)
        {
            dryRight = dry;
            feedbackRight = f;
        }
        else if (! stereo)
        {
            delayLine.setSample (k, writePosition, f + dry);
        }

        // Taken before the high-pass and the diffusion, which are therefore heard only from the
        // next repeat on.
        const auto wet = removeWetOffset (c, lp);
        auto output = outputStage (wet, x, duckGain, frame.dryWet);

        // As trails rise, the mix fades to the full dry signal plus the wet tail. This branch does
        // not go through the limiter.
        if (frame.trails > 0.0f)
            output = (1.0f - frame.trails) * output + frame.trails * (x + wet * frame.dryWet * duckGain);

        buffer.setSample (c, n, output);
    }

    if (stereo)
    {
        const auto w = frame.width;
        // Width 0 returns each channel's feedback to itself, width 1 swaps the two so that repeats
        // alternate sides, and 0.25 keeps three quarters. The dry input stays in its own channel.
        delayLine.setSample (0, writePosition, (1.0f - w) * feedbackLeft + dryLeft + feedbackRight * w);
        delayLine.setSample (1, writePosition, (1.0f - w) * feedbackRight + dryRight + feedbackLeft * w);
    }

    updateToneAndCutoffs (inputPeak, delayMs, frame, coefficients);

    ++writePosition;
    if (writePosition >= delayLength)
        writePosition = 0;
}

float ReferenceSignalPath::duckingGain (float inputPeak, const FrameValues& frame, const BlockCoefficients& coefficients)
{
    const auto S = (float) sampleRate;
    const auto P = inputPeak;

    // A rising peak moves the envelope with a 7 ms attack and refills the 50 ms hold. Only when
    // the hold has run out does the release begin, so short gaps do not pump the gain.
    if (P > duckingEnvelope)
    {
        duckingEnvelope = coefficients.duckAttack * duckingEnvelope + (1.0f - coefficients.duckAttack) * P;
        duckingHold = coefficients.duckHold;
    }
    else if (duckingHold > 0)
    {
        duckingHold = duckingHold - 1;
    }
    else
    {
        const auto releaseCoefficient = expf (-1.0f / (std::max (frame.release, 0.001f) * S));
        duckingEnvelope = (1.0f - releaseCoefficient) * P + releaseCoefficient * duckingEnvelope;
    }

    // The floor of 0.0001 stands for -80 dB and keeps the logarithm finite in silence.
    const auto level = 20.0f * log10f (std::max (duckingEnvelope, 0.0001f));
    auto curved = level;

    // Levels above -30 dB are compressed by a ratio of 1 + 19 * depth squared. At full depth -10
    // dB becomes 20 / 20 - 30 = -29 dB, so the returned gain is -19 dB, about 0.11. At depth 0 the
    // ratio is 1 and the gain stays 1.
    if (level > -30.0f)
        curved = (level + 30.0f) / (frame.duckDepth * frame.duckDepth * 19.0f + 1.0f) - 30.0f;

    return powf (10.0f, (curved - level) * 0.05f);
}

void ReferenceSignalPath::advanceWowAndDrift (const BlockCoefficients& coefficients)
{
    wowPhases[0] = wowPhases[0] + coefficients.wowIncrement1;
    if (wowPhases[0] >= 1.0f)
        wowPhases[0] = wowPhases[0] - 1.0f;

    wowPhases[1] = wowPhases[1] + coefficients.wowIncrement2;
    if (wowPhases[1] >= 1.0f)
        wowPhases[1] = wowPhases[1] - 1.0f;

    const auto random = driftGenerator.nextFloat();
    // A random walk pulled back towards zero. The factor 0.999 keeps its magnitude within 1, so at
    // full grit the drift stays within 2.5 samples.
    driftValue = (driftValue + (2.0f * random - 1.0f) * 0.001f) * 0.999f;
}

// The position is summed and wrapped in double precision: in single precision its fraction
// would coarsen to 1/32 of a sample near the end of a nine-second line at 48 kHz, and to 1/8 at
// 192 kHz.
double ReferenceSignalPath::readPosition (float tapDistance, float gritAmount, const BlockCoefficients& coefficients) const
{
    const auto L = (double) delayLength;
    const auto drift = driftValue * gritAmount * 2.5f;
    // Wow swings at most 150 samples, 80 percent of the tap distance or the depth setting's limit,
    // whichever is least: a tap 100 samples back moves by no more than 80.
    const auto depth = std::min (std::min (150.0f, tapDistance * 0.8f), coefficients.wowDepthLimit);
    // The slow oscillator scales the swing between 0.3 and 1, so the wow breathes in depth.
    const auto wow = (sinf (twoPi * wowPhases[1]) * 0.35f + 0.65f) * sinf (twoPi * wowPhases[0]) * depth;

    auto r = (double) writePosition - (double) tapDistance + (double) drift + (double) wow;

    while (r < 0.0)
        r += L;
    // Also catches a tiny negative position that the addition above rounded up to exactly L, which
    // would index past the line's end.
    while (r >= L)
        r -= L;

    return r;
}

float ReferenceSignalPath::readDelayLine (int lineChannel, double r) const
{
    const auto i = (int) r;
    const auto current = delayLine.getSample (lineChannel, i);
    // The remainder joins the line's end to its start, so a position in the last sample blends
    // into sample 0.
    const auto next = delayLine.getSample (lineChannel, (i + 1) % delayLength);
    return current + (next - current) * (float) (r - (double) i);
}

// The frozen loop reads where the loop's stages would have handed the tap on to the line, as
// many frames further back as they take, through a first-order all-pass whose newest sample
// lies half a sample to one and a half after the position: a gain of exactly one at every
// frequency. It starts from the straight-line value a sample earlier.
float ReferenceSignalPath::readFrozenLoop (int channel, int lineChannel, double r, bool fresh)
{
    const auto latency = gritDelayFrames + shaperDelayFrames;
    const auto tapIndex = (int) r;
    const auto fraction = (float) (r - (double) tapIndex);
    const auto index = tapIndex - latency < 0 ? tapIndex - latency + delayLength : tapIndex - latency;
    const auto at = [this, lineChannel] (int i) { return delayLine.getSample (lineChannel, ((i % delayLength) + delayLength) % delayLength); };

    // Keeps the all-pass delay above 0.5 and at most 1.5 samples, so eta stays between -0.2 and
    // 1/3 and the state settles fast. A fraction of 0.3 gives a delay of 0.7 and eta 0.18; 0.8
    // gives 1.2 and -0.09.
    const auto after = fraction < 0.5f ? 1 : 2;
    const auto delay = (float) after - fraction;
    const auto eta = (1.0f - delay) / (1.0f + delay);
    auto& last = frozenTaps[channel == 0 ? 0 : 1];

    if (fresh)
        last = at (index - 1) + (at (index) - at (index - 1)) * fraction;

    last = eta * at (index + after) + at (index + after - 1) - eta * last;
    return last;
}

void ReferenceSignalPath::History::clear()
{
    samples = {};
    count = 0;
}

// count is the absolute index of the next sample, and the array is a ring that keeps only the
// latest ones.
void ReferenceSignalPath::History::push (double sample)
{
    samples[(size_t) (count % (juce::int64) samples.size())] = sample;
    ++count;
}

double ReferenceSignalPath::History::at (juce::int64 index) const
{
    jassert (index < count && count - index <= (juce::int64) samples.size());
    // Indices before the first sample read as silence, so the filters need no special case while
    // they fill up.
    return index < 0 ? 0.0 : samples[(size_t) (index % (juce::int64) samples.size())];
}

// Sample i of twice the rate: the signal with zeros between its samples, then grit's filter at
// twice its gain.
double ReferenceSignalPath::atTwiceTheRate (const History& signal, juce::int64 i)
{
    double twice = 0.0;

    // Only even positions hold a signal sample, so the odd ones are skipped: for i = 7, k = 1
    // reads sample 3. The factor 2 makes up for the level lost to the zeros.
    for (size_t k = 0; k < gritFilter.size(); ++k)
        if ((i - (juce::int64) k) % 2 == 0)
            twice += 2.0 * gritFilter[k] * signal.at ((i - (juce::int64) k) / 2);

    return twice;
}

// Frame n of a signal at twice the rate, filtered and every other sample kept.
template <size_t taps>
double ReferenceSignalPath::atTheFrameRate (const History& twice, const std::array<double, taps>& filter, juce::int64 n)
{
    double sum = 0.0;

    // Needs sample 2n of the doubled rate to have been pushed already, so both callers first add
    // the frame's two samples.
    for (size_t k = 0; k < taps; ++k)
        sum += filter[k] * twice.at (2 * n - (juce::int64) k);

    return sum;
}

void ReferenceSignalPath::resetGrit()
{
    for (auto& channel : gritChannels)
    {
        channel.tap.clear();
        channel.shaped.clear();
        channel.previousDriven = 0.0;
    }

    for (auto& channel : shaperChannels)
    {
        channel.loop.clear();
        channel.shaped.clear();
        channel.dry.clear();
        channel.previousDriven = 0.0;
    }
}

// The tap raised to twice the rate (zeros between its samples, then the filter at twice its
// gain), the curve averaged between consecutive samples up there, and the shaped signal filtered
// and every other sample kept; the clean share waits as long.
float ReferenceSignalPath::gritStage (int channel, float y, float q)
{
    auto& g = gritChannels[(size_t) channel];
    // From grit 0 to 1 the drive grows from 1 to 6.5, the curve's share from 0.45 to 0.82, and the
    // level falls from 1 to 0.88.
    const auto drive = (double) q * 5.5 + 1.0;
    const auto m = (double) q * 0.37 + 0.45;
    const auto v = 1.0 - (double) q * 0.12;

    // Taken before the push, so n is the index of the sample about to be added.
    const auto n = g.tap.size();
    g.tap.push ((double) y);

    for (juce::int64 i = 2 * n; i < 2 * n + 2; ++i)
    {
        const auto driven = drive * atTwiceTheRate (g.tap, i);
        g.shaped.push (gritCurveAveraged (driven, g.previousDriven));
        g.previousDriven = driven;
    }

    const auto curve = atTheFrameRate (g.shaped, gritFilter, n);

    const auto clean = g.tap.at (n - gritDelayFrames);

    // Without grit the tap still comes back delayed, and the histories above have moved on, so the
    // timing does not jump when grit crosses this limit.
    if (q <= 0.001f)
        return (float) clean;

    return (float) (((1.0 - m) * clean + m * curve) * v);
}

// The loop signal raised to twice the rate through grit's filter, times the loop gain, tanh
// averaged between consecutive samples up there, and brought down through a filter of an even
// number of taps; at most 0.98 in magnitude.
float ReferenceSignalPath::feedbackShaper (int channel, float h, float g)
{
    auto& s = shaperChannels[(size_t) channel];
    const auto n = s.loop.size();
    s.loop.push ((double) h);

    for (juce::int64 i = 2 * n; i < 2 * n + 2; ++i)
    {
        const auto driven = (double) g * atTwiceTheRate (s.loop, i);
        s.shaped.push (tanhAveraged (driven, s.previousDriven));
        s.previousDriven = driven;
    }

    const auto curve = atTheFrameRate (s.shaped, shaperDownFilter, n);
    // The averaged tanh stays within 1, but the filter can overshoot it, hence the limit after the
    // scaling.
    return (float) juce::jlimit (-0.98, 0.98, 0.98 * curve);
}

float ReferenceSignalPath::dryIntoLine (int channel, float x)
{
    auto& s = shaperChannels[(size_t) channel];
    const auto n = s.dry.size();
    s.dry.push ((double) x);
    return (float) s.dry.at (n - shaperDelayFrames);
}

// A high-pass a few hertz up takes the offset grit's asymmetry leaves out of the wet signal.
float ReferenceSignalPath::removeWetOffset (int channel, float wet)
{
    return (float) wetHighPass.processSample (channel, (double) wet);
}

float ReferenceSignalPath::diffuse (int channel, float x, float amount)
{
    // While diffusion is off the stages stand still: their buffers and phases keep their last
    // contents.
    if (amount <= 0.001f)
        return x;

    const auto S = (float) sampleRate;
    const auto g = amount * 0.62f;

    for (auto& stage : diffusers[channel == 0 ? 0 : 1])
    {
        if (stage.length <= 0)
            continue;

        stage.phase = stage.phase + stage.rate / S;
        if (stage.phase >= 1.0f)
            stage.phase = stage.phase - 1.0f;

        const auto length = (float) stage.length;
        // Reads half the buffer behind the write position, swinging 8 samples either way.
        auto r = (float) stage.writeIndex - length * 0.5f + sinf (twoPi * stage.phase) * 8.0f;

        while (r < 0.0f)
            r += length;
        while (r >= length)
            r -= length;

        const auto i = (int) r;
        const auto current = stage.buffer[(size_t) i];
        const auto next = stage.buffer[(size_t) ((i + 1) % stage.length)];
        const auto v = current + (next - current) * (r - (float) i);

        // An all-pass step: the buffer keeps the input plus g times the output. With g = 0.62, an
        // empty buffer and an input of 1, y is -0.62 and 0.6156 is stored.
        const auto y = v - g * x;
        stage.buffer[(size_t) stage.writeIndex] = y * g + x;

        stage.writeIndex = stage.writeIndex + 1;
        if (stage.writeIndex >= stage.length)
            stage.writeIndex = 0;

        // The stages run in series, each fed by the one before.
        x = y;
    }

    return x;
}

float ReferenceSignalPath::dampFeedback (int channel, float f, float amount, float a)
{
    // The amount here is the diffusion, so damping acts only while diffusion is on, whatever its
    // own setting.
    if (amount <= 0.001f)
        return f;

    auto& state = dampingStates[channel == 0 ? 0 : 1];
    state = a * state + (1.0f - a) * f;
    return state;
}

float ReferenceSignalPath::outputStage (float lp, float x, float G, float m)
{
    auto o = lp * m * G + x * (1.0f - m);
    auto a = std::abs (o);

    if (a > limiterThreshold)
    {
        // The curve starts at the threshold without a step and bends into the remaining 0.08: a
        // magnitude of 1.2 gives tanh(0.84) * 0.08 + 0.92 = 0.975.
        a = tanhf ((a - limiterThreshold) * 3.0f) * limiterHeadroom + limiterThreshold;
        // From a magnitude of about 3.4 on the curve rounds to exactly 1 in single
        // precision; the limiter's promise is to stay below full scale.
        a = std::min (a, std::nextafter (1.0f, 0.0f));
        o = std::copysign (a, o);
    }

    return o;
}

void ReferenceSignalPath::updateToneAndCutoffs (float inputPeak, float D, const FrameValues& frame,
                                                const BlockCoefficients& coefficients)
{
    auto p = inputPeak;

    // Looks at the input and the loop together, so repeats that ring on keep the filter open after
    // the input stops.
    for (int channel = 0; channel < numChannels; ++channel)
        p = std::max (p, std::abs (loopSignals[channel == 0 ? 0 : 1]));

    if (p > toneEnvelope)
        toneEnvelope = p * (1.0f - coefficients.toneAttack) + toneEnvelope * coefficients.toneAttack;
    else
        toneEnvelope = p * (1.0f - coefficients.toneRelease) + toneEnvelope * coefficients.toneRelease;

    // Longer delays sound darker: the factor falls from 1 at 0.1 ms to 0.35 at 8000 ms.
    const auto kD = 1.0f - (D - 0.1f) * 0.65f / 7999.9f;
    // Grit lowers the cutoff by up to 30 percent, and a tone envelope of 1 raises it by 5600 Hz
    // times kD. In silence, 20 ms, 1380 Hz and grit 0.41 give about 1208 Hz.
    const auto lowPassCutoff = kD * frame.cutoff * (1.0f - frame.grit * 0.3f) + toneEnvelope * 8000.0f * 0.7f * kD;

    // The filters have already run in this frame, so the new cutoffs act from the next one.
    loopLowPass.setCutoffFrequency (limitCutoff (juce::jlimit (20.0f, 20000.0f, lowPassCutoff)));
    loopHighPass.setCutoffFrequency (limitCutoff (frame.hpCutoff));
}
