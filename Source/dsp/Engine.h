#pragma once

#include "DelayLine.h"
#include "Diffuser.h"
#include "Ducking.h"
#include "EngineSettings.h"
#include "FeedbackDamping.h"
#include "FrozenLoop.h"
#include "LinearSmoother.h"
#include "LoopFilters.h"
#include "MixAndLimit.h"
#include "OversampledGrit.h"
#include "OversampledShaper.h"
#include "ParameterTable.h"
#include "StageSpec.h"
#include "ToneEnvelope.h"
#include "WetHighPass.h"
#include "Trails.h"
#include "WowAndDrift.h"

#include <array>

// The delay's signal path, free of any framework: a feedback delay whose repeats pass grit,
// the loop filters, the diffuser, the feedback shaper and damping on every trip round the
// loop, ducked under the dry input and mixed with it through a soft limiter. Up to two
// channels; a stereo pair cross-feeds its repeats by "width". Each stage is a unit of its own
// (StageSpec.h); the engine holds their order, the routing between them and the control rows
// they read.
class Engine
{
public:
    static constexpr int maximumChannels = StageSpec::maximumChannels;
    // Beyond this a nine-second line no longer fits a sensible allocation; such a rate leaves
    // the engine unprepared, and audio passes through untouched.
    static constexpr double highestSampleRate = 768000.0;

    // Grit hands the tap on late and the shaper the loop, so the tap reads this many frames
    // nearer than the delay time; the dry input waits as long as the shaper before it goes into
    // the line, so that the first repeat keeps time with the ones after it.
    static constexpr int loopLatencyFrames = OversampledGrit::latencyFrames + LoopFilters::latencyFrames + Diffuser::latencyFrames
                                             + OversampledShaper::latencyFrames + FeedbackDamping::latencyFrames;
    static constexpr int dryDelayFrames = OversampledShaper::latencyFrames + FeedbackDamping::latencyFrames;

    // Allocates the delay lines; the only call that may. The settings are where the smoothers
    // and filters start. The engine takes blocks of any length, in runs of its own.
    void prepare (double sampleRate, int numChannels, const EngineSettings& settings);

    // Silence in the line and in every stage, the drift back at its seed, and the smoothers and
    // filters at the given settings.
    void reset (const EngineSettings& settings) noexcept;

    // In place: each channel holds its input on entry and its output on return.
    void process (float* const* channels, int numChannels, int numFrames, const EngineSettings& settings) noexcept;

    bool isPrepared() const noexcept { return sampleRate > 0.0f; }

    // The delay time the settings ask for, in milliseconds: free, or a note value at the tempo.
    static float delayTimeTarget (const EngineSettings& settings) noexcept;

    // Whether the host's bypass lets the repeats ring out rather than stopping the engine.
    static bool ringsOut (const EngineSettings& settings) noexcept;

private:
    friend struct EngineTestAccess;

    // How many frames of control values are worked out ahead of the audio that uses them.
    static constexpr int controlFramesAhead = StageSpec::maximumRunFrames;

    // One value per frame ahead. The stages that take four frames at a time may read a few
    // past the last frame in use; those lanes are computed and dropped.
    using FrameValues = std::array<float, controlFramesAhead + Lanes::width>;
    using PerChannelRows = std::array<FrameValues, maximumChannels>;

    // The values of the frames ahead that do not depend on the signal in the loop, each kind
    // in a row of its own.
    struct Control
    {
        // At each smoothed parameter's place in the table; the others' rows stay idle.
        std::array<FrameValues, Parameters::count> smoothed {};
        FrameValues inputPeak {}, duckEnvelope {}, duckGain {}, loopGain {}, diffuserGain {};
        // How much of the dry input goes into the line: less while the loop is frozen or rings out.
        FrameValues inputToLoop {};
        // Where each frame's tap reads: a whole sample, and the fraction of the next.
        std::array<std::int32_t, controlFramesAhead + Lanes::width> readIndex {};
        FrameValues readFraction {};
        // How far the tap lies behind the write position as set, and the drift's and the wow's
        // displacements of it, in samples.
        FrameValues tapDistance {}, drift {}, wow {};
        // How far the tap reads behind the write position, in samples.
        FrameValues tapLag {};
        std::array<bool, controlFramesAhead> diffusing {};
        std::array<std::array<Diffuser::Sweep, controlFramesAhead>, maximumChannels> sweeps {};
    };

    // Which buffer each channel uses, looked up once per block.
    struct BlockChannels
    {
        std::array<float*, maximumChannels> io;
        int count;
        // A stereo pair cross-feeds its repeats; otherwise each channel feeds its own line.
        bool crossFeed;
    };

    // A run of frames ahead (from first, within the control rows) whose taps all lie behind
    // what the run itself writes, so that each stage can take the whole run before the next:
    // per channel, what each stage hands on.
    struct Run
    {
        int first = 0, length = 0, blockStart = 0;
        PerChannelRows tap {}, gritted {}, lowPassed {}, wet {}, loop {}, feedback {}, lineInput {}, output {};
    };

    static float restingValue (size_t parameter, const EngineSettings& settings) noexcept;
    void resetSmoothers (const EngineSettings& settings) noexcept;
    void setBlock (const EngineSettings& settings) noexcept;
    bool anySmootherGliding() const noexcept;
    void fillSmoothed (int count) noexcept;

    BlockChannels routeChannels (float* const* io, int numChannels) noexcept;
    void computeControl (const BlockChannels& channels, int start, int count) noexcept;
    void followFrameByFrame (const BlockChannels& channels, int start, const Ducking::Run& duckingRun) noexcept;
    void computeInputToLoop (int count) noexcept;
    void computeTapPositions (int count) noexcept;
    int framesReadableAhead (int first, int count) const noexcept;
    void keepDryForTheLine (int numChannels, int count) noexcept;

    // The loop over one run, stage by stage in the order the signal meets them.
    void runLoop (const BlockChannels& channels) noexcept;
    void filterDiffuseAndFollowTone (const BlockChannels& channels) noexcept;
    void writeBack (const BlockChannels& channels) noexcept;
    void followTone (float level, int frame) noexcept;
    float smoothed (size_t parameter, int frame) const noexcept { return control.smoothed[parameter][(size_t) frame]; }

    // Each channel's row of a run, from the run's first frame.
    template <typename Row>
    PerChannel<float> rowsOf (Row& rows) noexcept;
    template <typename Row>
    PerChannel<const float> constRowsOf (const Row& rows, int frame) const noexcept;
    const float* controlRow (const FrameValues& row) const noexcept { return &row[(size_t) run.first]; }

    float sampleRate = 0.0f;

    DelayLine line;
    std::array<LinearSmoother, Parameters::count> smoothers;
    Ducking ducking;
    WowAndDrift wobble;
    OversampledGrit grit;
    LoopFilters loopFilters;
    Diffuser diffuser;
    ToneEnvelope toneEnvelope;
    OversampledShaper shaper;
    FeedbackDamping damping;
    FrozenLoop frozenLoop;
    WetHighPass wetHighPass;
    MixAndLimit mixAndLimit;
    Trails trails;
    // The smoothed rows hold the resting values for every frame ahead.
    bool restingRowsFilled = false;

    Control control;
    Run run;
    // Per channel, the dry input: frame i of the frames ahead at dryDelayFrames + i, which the
    // mix reads, and in front of them the frames the line still waits for, so that the line
    // reads frame i at i.
    std::array<std::array<float, dryDelayFrames + controlFramesAhead + Lanes::width>, maximumChannels> dry {};
};
