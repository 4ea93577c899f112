#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <string>
#include <vector>

// The module's ports. The fixed ones come first, in the order every earlier build published
// them, because hosts keep automation lanes by port index; then one control input per
// parameter of the processor, in the processor's order, so a parameter added later takes the
// next index and leaves every saved lane where it was.
namespace PortLayout
{
    enum FixedPort : uint32_t
    {
        audioInLeft,
        audioInRight,
        audioOutLeft,
        audioOutRight,
        events,
        notifications,
        latency,
        freeWheeling,
        enabled,
        firstParameter
    };

    inline constexpr int numAudioChannels = 2;

    enum class ControlKind
    {
        continuous,
        toggle,
        enumeration
    };

    struct ScalePoint
    {
        std::string label;
        float value;
    };

    // One parameter as its control port shows it, in the parameter's own units.
    struct ParameterPort
    {
        uint32_t index;
        int parameterIndex; // in the processor's parameter list
        std::string symbol, name;
        float minimum, maximum, defaultValue;
        ControlKind kind;
        std::vector<ScalePoint> scalePoints; // for an enumeration
    };

    // Every parameter but the processor's own bypass, which the host drives through lv2:enabled.
    std::vector<ParameterPort> describe (juce::AudioProcessor& processor);

    // The parameter behind a port's plain value, as a host's normalised value would set it.
    float normalisedFor (const juce::AudioProcessorParameter& parameter, float plainValue);
    float plainFor (const juce::AudioProcessorParameter& parameter, float normalisedValue);
}
