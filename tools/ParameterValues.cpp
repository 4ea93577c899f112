/*
 * Turns text a user writes into a parameter's normalised value and describes which texts are
 * accepted. What kind of parameter it is gets inferred by asking for its texts: if those at both
 * ends are numbers it is a numeric range, otherwise it is a short list of steps or is left to its
 * own text conversion. User text with a unit is first converted to the parameter's own unit and
 * then takes the same path as a plain number. Refusals are thrown as HostError, with messages
 * built from the same texts.
 */
#include "ParameterValues.h"

#include "HostError.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
    // Parameters with more steps than this are ranges, whatever their texts look like.
    constexpr int maximumListedSteps = 128;

    constexpr int maximumTextLength = 1024;

    struct NumericRange
    {
        double start, end;
    };

    // Probes the texts at 0 and 1: "0.10" and "8000.00" make a range, while "Off" and "On" do not.
    // A choice whose first and last texts are both plain numbers therefore counts as a range too.
    // The ends are sorted, so a parameter whose values fall as it rises still gets start <= end.
    std::optional<NumericRange> numericRangeOf (const juce::AudioProcessorParameter& parameter)
    {
        const auto start = ParameterValues::parseNumber (ParameterValues::textFor (parameter, 0.0f));
        const auto end = ParameterValues::parseNumber (ParameterValues::textFor (parameter, 1.0f));

        if (! start.has_value() || ! end.has_value())
            return std::nullopt;

        return NumericRange { juce::jmin (*start, *end), juce::jmax (*start, *end) };
    }

    // Returns 0 for a parameter that cannot be listed. Any other result is at least 2, which keeps
    // the division in normalisedForStep away from zero.
    int listedStepCount (const juce::AudioProcessorParameter& parameter)
    {
        const auto steps = parameter.getNumSteps();
        return parameter.isDiscrete() && steps >= 2 && steps <= maximumListedSteps ? steps : 0;
    }

    // Steps are spread evenly with both ends included: step 2 of 5 is 2 / 4 = 0.5.
    float normalisedForStep (int step, int numSteps)
    {
        return (float) step / (float) (numSteps - 1);
    }

    // A text's position in the array is its step index; normalisedFromListedValue relies on that
    // to turn a match back into a value.
    juce::StringArray valueTexts (const juce::AudioProcessorParameter& parameter, int numSteps)
    {
        juce::StringArray texts;

        for (int step = 0; step < numSteps; ++step)
            texts.add (ParameterValues::textFor (parameter, normalisedForStep (step, numSteps)));

        return texts;
    }

    juce::String formatRange (const juce::AudioProcessorParameter& parameter)
    {
        const auto label = parameter.getLabel();
        return ParameterValues::textFor (parameter, 0.0f) + " .. " + ParameterValues::textFor (parameter, 1.0f)
               + (label.isNotEmpty() ? " " + label : juce::String());
    }

    // shownAs: the value as the user wrote it, for the message, where text is it in the
    // parameter's own unit, whose symbol the range is then given in.
    float normalisedFromNumber (const juce::AudioProcessorParameter& parameter, const NumericRange& range,
                                const juce::String& text, const juce::String& shownAs, const juce::String& unitSymbol = {})
    {
        const auto value = ParameterValues::parseNumber (text);

        if (! value.has_value())
            throw HostError ("\"" + text + "\" is not a number");

        // The range's end points are rounded to the parameter's display precision.
        const auto tolerance = 1.0e-6 * juce::jmax (1.0, std::abs (range.start), std::abs (range.end));

        // For 0.10 .. 8000.00 the tolerance is 0.008, so 8000.005 passes and 8000.01 is refused.
        // The unit symbol is added only when the parameter has no label, because formatRange
        // already appends the label.
        if (*value < range.start - tolerance || *value > range.end + tolerance)
            throw HostError (shownAs + " is outside the range " + formatRange (parameter)
                             + (parameter.getLabel().isEmpty() && unitSymbol.isNotEmpty() ? " " + unitSymbol : juce::String()));

        // A number let in by the tolerance may convert to slightly beyond an end, so the result is
        // clamped to the normalised range.
        return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text.trim()));
    }

    float normalisedFromListedValue (const juce::AudioProcessorParameter& parameter, int numSteps,
                                     const juce::String& text)
    {
        // Texts are tried before indexes, so a text that itself looks like a number wins over the
        // step with that index. Case is ignored, and of equal texts the first step is taken.
        const auto texts = valueTexts (parameter, numSteps);
        const auto matchingText = texts.indexOf (text.trim(), true);

        if (matchingText >= 0)
            return normalisedForStep (matchingText, numSteps);

        // With three steps, "1" gives 1 / 2 = 0.5, while "1.5", "-1" and "3" fall through to the
        // error.
        if (const auto index = ParameterValues::parseNumber (text))
            if (*index == std::floor (*index) && *index >= 0.0 && *index < numSteps)
                return normalisedForStep ((int) *index, numSteps);

        throw HostError ("\"" + text + "\" is not one of " + texts.joinIntoString (" | ")
                         + " (or their index 0 to " + juce::String (numSteps - 1) + ")");
    }
}

namespace
{
    struct Quantity
    {
        double number;
        juce::String unit; // lower case, as written after the number; empty when none
    };

    // Splits after the last digit or point: "1.2 kHz" becomes 1.2 and "khz". "Off" has no digit
    // and "1/4" has no plain number before the split, so both give nullopt and are handled as
    // plain text.
    std::optional<Quantity> quantityIn (const juce::String& text)
    {
        const auto trimmed = text.trim();
        const auto unitStart = trimmed.lastIndexOfAnyOf ("0123456789.") + 1;
        const auto number = ParameterValues::parseNumber (trimmed.substring (0, unitStart));

        if (unitStart == 0 || ! number.has_value())
            return std::nullopt;

        return Quantity { *number, trimmed.substring (unitStart).trim().toLowerCase() };
    }

    // The factor that turns a number written in this unit into the parameter's own unit.
    std::optional<double> scaleFor (ControlNames::Unit unit, const juce::String& written)
    {
        using Unit = ControlNames::Unit;

        struct Scale
        {
            Unit unit;
            const char* written;
            double factor;
        };

        // A pair that is not listed is refused. Units are in lower case to match what quantityIn
        // returns. The percentage row only marks "%" as accepted, since normalisedFromUserText
        // sends fractions to normalisedFromPercentage without using the factor.
        static constexpr Scale scales[] {
            { Unit::milliseconds, "ms", 1.0 },
            { Unit::milliseconds, "s", 1000.0 },
            { Unit::seconds, "s", 1.0 },
            { Unit::seconds, "ms", 0.001 },
            { Unit::hertz, "hz", 1.0 },
            { Unit::hertz, "khz", 1000.0 },
            { Unit::fraction, "%", 0.01 },
            { Unit::beatsPerMinute, "bpm", 1.0 },
        };

        for (const auto& scale : scales)
            if (scale.unit == unit && written == scale.written)
                return scale.factor;

        return std::nullopt;
    }
}

namespace
{
    juce::String percentText (double fraction)
    {
        return juce::String (juce::roundToInt (fraction * 100.0)) + "%";
    }

    // A percentage is judged in percent, as the editor shows it. "100%" means as much as the
    // control goes, as on the editor's knob, even where its top is a little below that.
    float normalisedFromPercentage (const juce::AudioProcessorParameter& parameter, double percent, const juce::String& text)
    {
        const auto range = numericRangeOf (parameter);
        const auto fraction = percent / 100.0;

        // Without a numeric range there is nothing to check against, so 40% goes on as the text
        // "0.400000".
        if (! range.has_value())
            return ParameterValues::normalisedFromPlainText (parameter, juce::String (fraction, 6));

        // With a top of 0.95, 100% passes this check and is lowered to 0.95 by the jmin below,
        // while 101% is refused and the message gives the top as 95%.
        if (fraction < range->start || fraction > juce::jmax (1.0, range->end))
            throw HostError (text.trim() + " is outside the range " + percentText (range->start) + " .. " + percentText (range->end));

        return ParameterValues::normalisedFromPlainText (parameter, juce::String (juce::jmin (fraction, range->end), 6));
    }
}

namespace ParameterValues
{
    float normalisedFromUserText (const juce::AudioProcessorParameter& parameter, ControlNames::Unit unit,
                                  const juce::String& text)
    {
        const auto quantity = quantityIn (text);

        // Text without a unit, or for a control with no known unit, is taken as already being in
        // the parameter's own terms; this is also how switch and choice texts get through.
        if (unit == ControlNames::Unit::none || ! quantity.has_value() || quantity->unit.isEmpty())
        {
            try
            {
                return normalisedFromPlainText (parameter, text);
            }
            catch (const HostError& error)
            {
                // Writing 40 for a control that runs from 0 to 1 fails as out of range, so the
                // message suggests 40%. A failed number of 1 or less is passed on unchanged.
                if (unit == ControlNames::Unit::fraction && quantity.has_value() && quantity->number > 1.0)
                    throw HostError (juce::String (error.what()) + " (write " + text.trim() + "% for a percentage)");

                throw;
            }
        }

        const auto factor = scaleFor (unit, quantity->unit);

        if (! factor.has_value())
            throw HostError ("\"" + text + "\" is not in the unit of this control ("
                             + ControlNames::symbolFor (unit) + ")");

        if (unit == ControlNames::Unit::fraction)
            return normalisedFromPercentage (parameter, quantity->number, text);

        // "1.2 s" for a control in milliseconds becomes "1200.000000". It goes back to text
        // because the parameter converts from text; the user's own spelling is passed along for
        // the error message.
        const auto inOwnUnit = juce::String (quantity->number * *factor, 6);

        if (const auto range = numericRangeOf (parameter))
            return normalisedFromNumber (parameter, *range, inOwnUnit, text.trim(), ControlNames::symbolFor (unit));

        return normalisedFromPlainText (parameter, inOwnUnit);
    }

    std::optional<double> parseNumber (const juce::String& text)
    {
        const auto trimmed = text.trim().toStdString();

        if (trimmed.empty())
            return std::nullopt;

        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it, so an earlier failure would
        // otherwise be taken for this one.
        errno = 0;
        const auto value = std::strtod (trimmed.c_str(), &end);

        // The end pointer must reach the end of the text, which refuses "12abc"; isfinite refuses
        // "inf" and "nan", which strtod accepts.
        if (errno != 0 || end != trimmed.c_str() + trimmed.size() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    juce::String textFor (const juce::AudioProcessorParameter& parameter, float normalisedValue)
    {
        return parameter.getText (normalisedValue, maximumTextLength);
    }

    // The order matters: a stepped parameter with numeric ends is matched by number, not by step
    // index. Only what is neither a range nor a short list is left to the parameter's own reading
    // of the text.
    float normalisedFromPlainText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
    {
        if (const auto range = numericRangeOf (parameter))
            return normalisedFromNumber (parameter, *range, text, text);

        if (const auto numSteps = listedStepCount (parameter); numSteps > 0)
            return normalisedFromListedValue (parameter, numSteps, text);

        return juce::jlimit (0.0f, 1.0f, parameter.getValueForText (text.trim()));
    }

    // Tests in the same order as normalisedFromPlainText, so the description fits the values that
    // function accepts.
    juce::String describeRange (const juce::AudioProcessorParameter& parameter)
    {
        if (numericRangeOf (parameter).has_value())
            return formatRange (parameter);

        if (const auto numSteps = listedStepCount (parameter); numSteps > 0)
            return valueTexts (parameter, numSteps).joinIntoString (" | ");

        return textFor (parameter, 0.0f) + " .. " + textFor (parameter, 1.0f);
    }
}
