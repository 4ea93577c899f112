/*
 * Describes a processor's parameters as control ports and converts values between a parameter's
 * own units and JUCE's 0 to 1 scale. describe() walks the parameter list once and fills each port
 * through the file-local helpers, taking range and default from plainFor(). normalisedFor()
 * converts the other way, for values that arrive at a port. Nothing is kept between calls.
 */
#include "lv2/PortLayout.h"

namespace PortLayout
{
    namespace
    {
        const juce::RangedAudioParameter* asRanged (const juce::AudioProcessorParameter& parameter)
        {
            return dynamic_cast<const juce::RangedAudioParameter*> (&parameter);
        }

        ControlKind kindOf (const juce::AudioProcessorParameter& parameter)
        {
            // Tested first because a boolean parameter can also be discrete and have value texts,
            // which would make it an enumeration below.
            if (parameter.isBoolean())
                return ControlKind::toggle;

            if (parameter.isDiscrete() && ! parameter.getAllValueStrings().isEmpty())
                return ControlKind::enumeration;

            return ControlKind::continuous;
        }

        std::vector<ScalePoint> scalePointsOf (const juce::AudioProcessorParameter& parameter)
        {
            std::vector<ScalePoint> points;
            const auto labels = parameter.getAllValueStrings();

            // A label's value is its place in the list, so three labels get 0, 1 and 2, the plain
            // values a JUCE choice parameter uses.
            for (int i = 0; i < labels.size(); ++i)
                points.push_back ({ labels[i].toStdString(), (float) i });

            return points;
        }

        juce::String symbolOf (const juce::AudioProcessorParameter& parameter)
        {
            if (const auto* withId = dynamic_cast<const juce::HostedAudioProcessorParameter*> (&parameter))
                return withId->getParameterID();

            return "parameter_" + juce::String (parameter.getParameterIndex());
        }
    }

    float normalisedFor (const juce::AudioProcessorParameter& parameter, float plainValue)
    {
        if (const auto* ranged = asRanged (parameter))
            return ranged->convertTo0to1 (plainValue);

        // Without a range of its own the parameter's plain scale is already 0 to 1, so a value of
        // 1.5 is only clamped to 1.
        return juce::jlimit (0.0f, 1.0f, plainValue);
    }

    float plainFor (const juce::AudioProcessorParameter& parameter, float normalisedValue)
    {
        if (const auto* ranged = asRanged (parameter))
            return ranged->convertFrom0to1 (normalisedValue);

        return normalisedValue;
    }

    std::vector<ParameterPort> describe (juce::AudioProcessor& processor)
    {
        std::vector<ParameterPort> ports;
        const auto* bypass = processor.getBypassParameter();

        for (auto* parameter : processor.getParameters())
        {
            if (parameter == bypass)
                continue;

            ParameterPort port;
            // Counts the ports made so far, not the list position: firstParameter is 9, so with
            // the bypass at position 1, parameters 0, 2 and 3 get ports 9, 10 and 11.
            port.index = firstParameter + (uint32_t) ports.size();
            port.parameterIndex = parameter->getParameterIndex();
            port.symbol = symbolOf (*parameter).toStdString();
            port.name = parameter->getName (1024).toStdString();
            port.minimum = plainFor (*parameter, 0.0f);
            port.maximum = plainFor (*parameter, 1.0f);
            port.defaultValue = plainFor (*parameter, parameter->getDefaultValue());
            port.kind = kindOf (*parameter);

            if (port.kind == ControlKind::enumeration)
                port.scalePoints = scalePointsOf (*parameter);

            ports.push_back (std::move (port));
        }

        return ports;
    }
}
