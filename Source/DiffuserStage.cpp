#include "DiffuserStage.h"
#include "SignalStages.h"

namespace
{
    struct StageSetting
    {
        int length;
        float rate;
    };

    // Mutually prime lengths keep the stages' echoes from piling up on each other.
    constexpr std::array<StageSetting, 4> stageSettings { { { 557, 0.35f },
                                                            { 893, 0.57f },
                                                            { 1123, 0.79f },
                                                            { 1399, 1.11f } } };

    constexpr float sweepSamples = 8.0f;
    constexpr float allPassGainPerDiffusion = 0.62f;
}

void DiffuserStage::prepare (int newLength, float newRate)
{
    buffer.assign ((size_t) newLength, 0.0f);
    writeIndex = 0;
    length = newLength;
    phase = 0.0f;
    rate = newRate;
}

float DiffuserStage::process (float x, float gain, float sampleRate) noexcept
{
    if (length <= 0)
        return x;

    phase = SignalStages::advancePhase (phase, rate / sampleRate);

    const float readPosition = SignalStages::wrapPosition ((float) writeIndex - (float) length * 0.5f
                                                               + std::sin (SignalStages::twoPi * phase) * sweepSamples,
                                                           length);
    const float delayed = SignalStages::readInterpolated (buffer.data(), length, readPosition);

    const float y = delayed - gain * x;
    buffer[(size_t) writeIndex] = y * gain + x;

    if (++writeIndex >= length)
        writeIndex = 0;

    return y;
}

void Diffuser::prepare (DiffuserChain& chain)
{
    for (size_t i = 0; i < chain.size(); ++i)
        chain[i].prepare (stageSettings[i].length, stageSettings[i].rate);
}

float Diffuser::process (DiffuserChain& chain, float x, float diffusion, float sampleRate) noexcept
{
    if (diffusion <= bypassThreshold)
        return x;

    const float gain = diffusion * allPassGainPerDiffusion;

    for (auto& stage : chain)
        x = stage.process (x, gain, sampleRate);

    return x;
}
