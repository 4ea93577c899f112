#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <optional>
#include <vector>

// The delay's signal path written the plain way: every formula evaluated where it
// belongs, once per sample frame and channel, in single precision and in the operand
// order of its definition, with nothing shared between channels or hoisted out of the
// frame loop. It is the yardstick the engine's output is measured against, so it must
// stay slow and obvious; speed belongs in the engine.
class ReferenceSignalPath
{
public:
    ReferenceSignalPath();

    void prepare (double sampleRate, int blockSize, int numChannels);

    // Plain (unnormalised) value, as the processor's raw parameter value holds it.
    void setParameter (const juce::String& parameterId, float plainValue);
    void setHostTempo (std::optional<double> beatsPerMinute);
    // The host's bypass: with "trails" off the audio passes as it came and nothing runs; with
    // it on the loop rings out over the dry input.
    void setBypassed (bool shouldBeBypassed);
    // The drift restarts from this seed at every preparation, as the engine's does from its own.
    void seedDrift (juce::int64 seed);

    // In place, like the processor: each channel holds its input on entry and its
    // output on return.
    void process (juce::AudioBuffer<float>& buffer);

private:
    enum Parameter
    {
        delayTime,
        feedback,
        dryWet,
        grit,
        width,
        cutoff,
        hpCutoff,
        release,
        duckDepth,
        tempoSync,
        subdivision,
        bpm,
        wowDepth,
        wowSpeed,
        diffusion,
        damping,
        trails,
        freeze,
        numParameters
    };

    struct BlockValues
    {
        float delayTime, feedback, dryWet, grit, width, cutoff, hpCutoff, release, duckDepth;
        bool sync;
        int subdivision;
        float bpm, wowDepth, wowSpeed, diffusion, damping;
        bool trails, freeze;
    };

    struct BlockCoefficients
    {
        float toneAttack, toneRelease, damping, duckAttack;
        int duckHold;
        float wowIncrement1, wowIncrement2, wowDepthLimit;
    };

    struct FrameValues
    {
        float diffusion, cutoff, hpCutoff, feedback, dryWet, grit, width, release, duckDepth;
        // How far freeze holds the loop, and how far the bypass lets it ring out, 0 to 1.
        float freeze, trails;
    };

    struct AllPassStage
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        int length = 0;
        float phase = 0.0f;
        float rate = 0.0f;
    };

    using Smoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;
    using Diffuser = std::array<AllPassStage, 4>;

    float readParameter (Parameter parameter);
    float readClamped (Parameter parameter, float minimum, float maximum);
    BlockValues readBlockValues();
    float syncedDelayTime (const BlockValues& values) const;
    BlockCoefficients blockCoefficients (const BlockValues& values) const;
    FrameValues advanceSmoothers();
    float limitCutoff (float cutoffHz) const;

    void processFrame (juce::AudioBuffer<float>& buffer, int frame, const BlockCoefficients& coefficients);
    float duckingGain (float inputPeak, const FrameValues& frame, const BlockCoefficients& coefficients);
    void advanceWowAndDrift (const BlockCoefficients& coefficients);
    double readPosition (float tapDistance, float gritAmount, const BlockCoefficients& coefficients) const;
    float readDelayLine (int lineChannel, double position) const;
    float readFrozenLoop (int channel, int lineChannel, double position, bool fresh);
    float gritStage (int channel, float sample, float gritAmount);
    float feedbackShaper (int channel, float loopSignal, float loopGain);
    float dryIntoLine (int channel, float dry);
    float removeWetOffset (int channel, float wet);
    float diffuse (int channel, float sample, float diffusionAmount);
    float dampFeedback (int channel, float feedbackValue, float diffusionAmount, float dampingCoefficient);
    static float outputStage (float wet, float dry, float duckGain, float mix);

    // A signal's samples by their number since preparation, the newest few hundred kept;
    // those before the first are silence.
    class History
    {
    public:
        void clear();
        void push (double sample);
        double at (juce::int64 index) const;
        juce::int64 size() const { return count; }

    private:
        std::array<double, 256> samples {};
        juce::int64 count = 0;
    };

    // Grit at twice the rate, each step as it is defined: every signal kept at its own rate,
    // each filter a convolution over its full length, the zeros of the raised rate included.
    struct GritChannel
    {
        History tap, shaped;
        double previousDriven = 0.0;
    };

    // The feedback shaper at twice the rate, the same way; and the dry input on its way into
    // the line, which waits as long as the shaper takes.
    struct ShaperChannel
    {
        History loop, shaped, dry;
        double previousDriven = 0.0;
    };

    static double atTwiceTheRate (const History& signal, juce::int64 i);
    template <size_t taps>
    static double atTheFrameRate (const History& twice, const std::array<double, taps>& filter, juce::int64 n);

    void resetGrit();
    void updateToneAndCutoffs (float inputPeak, float delayMs, const FrameValues& frame,
                               const BlockCoefficients& coefficients);

    std::array<float, numParameters> values {};
    std::array<float, numParameters> lastFiniteValues {};
    std::optional<double> hostTempo;
    bool bypassed = false;

    double sampleRate = 0.0;
    int numChannels = 0;
    int delayLength = 0;
    juce::AudioBuffer<float> delayLine;
    int writePosition = 0;

    juce::dsp::StateVariableTPTFilter<float> loopLowPass, loopHighPass;
    juce::dsp::StateVariableTPTFilter<double> wetHighPass;
    std::array<GritChannel, 2> gritChannels;
    std::array<ShaperChannel, 2> shaperChannels;
    Smoother delayTimeSmoother, feedbackSmoother, dryWetSmoother, gritSmoother, widthSmoother,
        releaseSmoother, duckDepthSmoother, diffusionSmoother, cutoffSmoother, hpCutoffSmoother,
        freezeSmoother, trailsSmoother;

    std::array<Diffuser, 2> diffusers;
    std::array<float, 2> dampingStates {};
    std::array<float, 2> loopSignals {};
    std::array<float, 2> wowPhases {};
    std::array<float, 2> frozenTaps {};
    float freezeBefore = 0.0f;
    float toneEnvelope = 0.0f;
    float duckingEnvelope = 0.0f;
    int duckingHold = 0;
    float driftValue = 0.0f;
    juce::int64 driftSeed;
    juce::Random driftGenerator;
};
