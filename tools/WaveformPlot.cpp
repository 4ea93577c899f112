#include "WaveformPlot.h"

#include "HostError.h"

#include <cmath>

namespace
{
    constexpr int imageWidth = 1200;
    constexpr int imageHeight = 640;
    constexpr int leftMargin = 64;
    constexpr int rightMargin = 24;
    constexpr int topMargin = 16;
    constexpr int axisHeight = 48;
    constexpr int panelGap = 16;
    constexpr int targetTickCount = 10;

    const juce::Colour background { 0xff15171b };
    const juce::Colour panelBackground { 0xff1d2026 };
    const juce::Colour gridColour { 0xff2d323b };
    const juce::Colour textColour { 0xffc9ced6 };
    const juce::Colour inputColours[] { juce::Colour (0xff78aee6), juce::Colour (0xff4f7fb3) };
    const juce::Colour outputColours[] { juce::Colour (0xffe9a43a), juce::Colour (0xffb3772a) };

    struct TimeAxis
    {
        double seconds;
        juce::Rectangle<int> span; // horizontal extent shared by both panels

        float xFor (double time) const
        {
            return (float) span.getX() + (float) (time / seconds) * (float) span.getWidth();
        }
    };

    double tickStep (double seconds)
    {
        const auto rough = seconds / targetTickCount;
        const auto magnitude = std::pow (10.0, std::floor (std::log10 (rough)));

        for (const auto multiple : { 1.0, 2.0, 5.0 })
            if (multiple * magnitude >= rough)
                return multiple * magnitude;

        return 10.0 * magnitude;
    }

    void drawTimeGrid (juce::Graphics& g, const TimeAxis& axis, juce::Rectangle<int> panel)
    {
        g.setColour (gridColour);
        const auto step = tickStep (axis.seconds);

        for (double time = 0.0; time <= axis.seconds + step * 1.0e-6; time += step)
            g.drawVerticalLine (juce::roundToInt (axis.xFor (time)), (float) panel.getY(), (float) panel.getBottom());
    }

    void drawTimeLabels (juce::Graphics& g, const TimeAxis& axis, int top)
    {
        const auto step = tickStep (axis.seconds);
        const auto decimals = juce::jmax (0, (int) -std::floor (std::log10 (step)));

        g.setColour (textColour);
        g.setFont (juce::Font (14.0f));

        for (double time = 0.0; time <= axis.seconds + step * 1.0e-6; time += step)
        {
            const auto x = juce::roundToInt (axis.xFor (time));
            g.drawVerticalLine (x, (float) top, (float) top + 5.0f);
            g.drawText (juce::String (time, decimals), x - 40, top + 6, 80, 18, juce::Justification::centred);
        }

        g.drawText ("time (s)", axis.span.getX(), top + 24, axis.span.getWidth(), 18, juce::Justification::centred);
    }

    void drawAmplitudeLabels (juce::Graphics& g, juce::Rectangle<int> panel)
    {
        g.setColour (gridColour);
        g.drawHorizontalLine (panel.getCentreY(), (float) panel.getX(), (float) panel.getRight());

        g.setColour (textColour);
        g.setFont (juce::Font (13.0f));
        const auto labelArea = juce::Rectangle<int> (0, 0, leftMargin - 8, 16);

        g.drawText ("+1", labelArea.withY (panel.getY()), juce::Justification::centredRight);
        g.drawText ("0", labelArea.withCentre ({ labelArea.getCentreX(), panel.getCentreY() }), juce::Justification::centredRight);
        g.drawText ("-1", labelArea.withBottomY (panel.getBottom()), juce::Justification::centredRight);
    }

    // One vertical line per pixel column from the lowest to the highest sample under it.
    void drawWaveform (juce::Graphics& g, const juce::AudioBuffer<float>& audio, double sampleRate,
                       const TimeAxis& axis, juce::Rectangle<int> panel, const juce::Colour (&colours)[2])
    {
        const auto samplesPerPixel = axis.seconds * sampleRate / axis.span.getWidth();
        const auto halfHeight = (float) panel.getHeight() * 0.5f;
        const auto centre = (float) panel.getCentreY();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            g.setColour (colours[juce::jmin (channel, 1)].withAlpha (audio.getNumChannels() > 1 ? 0.75f : 1.0f));

            for (int column = 0; column < axis.span.getWidth(); ++column)
            {
                const auto first = (int) (column * samplesPerPixel);
                const auto last = juce::jmin (audio.getNumSamples(), juce::jmax (first + 1, (int) ((column + 1) * samplesPerPixel)));

                if (first >= audio.getNumSamples())
                    break;

                const auto range = juce::FloatVectorOperations::findMinAndMax (audio.getReadPointer (channel, first), last - first);
                const auto top = centre - juce::jlimit (-1.0f, 1.0f, range.getEnd()) * halfHeight;
                const auto bottom = centre - juce::jlimit (-1.0f, 1.0f, range.getStart()) * halfHeight;

                g.fillRect ((float) (axis.span.getX() + column), top, 1.0f, juce::jmax (1.0f, bottom - top));
            }
        }
    }

    void drawPanel (juce::Graphics& g, const juce::String& title, const juce::AudioBuffer<float>& audio,
                    double sampleRate, const TimeAxis& axis, juce::Rectangle<int> panel,
                    const juce::Colour (&colours)[2])
    {
        g.setColour (panelBackground);
        g.fillRect (panel);
        drawTimeGrid (g, axis, panel);
        drawAmplitudeLabels (g, panel);
        drawWaveform (g, audio, sampleRate, axis, panel, colours);

        g.setColour (textColour);
        g.setFont (juce::Font (15.0f, juce::Font::bold));
        g.drawText (title, panel.reduced (8, 4), juce::Justification::topLeft);
    }
}

namespace WaveformPlot
{
    juce::Image draw (const juce::AudioBuffer<float>& input, const juce::AudioBuffer<float>& output, double sampleRate)
    {
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        g.fillAll (background);

        const auto longest = juce::jmax (1, input.getNumSamples(), output.getNumSamples());
        const auto plotArea = juce::Rectangle<int> (leftMargin, topMargin,
                                                    imageWidth - leftMargin - rightMargin,
                                                    imageHeight - topMargin - axisHeight);
        const TimeAxis axis { longest / sampleRate, plotArea };

        auto panels = plotArea;
        const auto panelHeight = (plotArea.getHeight() - panelGap) / 2;
        const auto inputPanel = panels.removeFromTop (panelHeight);
        const auto outputPanel = panels.removeFromBottom (panelHeight);

        drawPanel (g, "Input", input, sampleRate, axis, inputPanel, inputColours);
        drawPanel (g, "Output", output, sampleRate, axis, outputPanel, outputColours);
        drawTimeLabels (g, axis, outputPanel.getBottom());
        return image;
    }

    void writePng (const juce::Image& image, const juce::File& file)
    {
        juce::FileOutputStream stream (file);

        if (! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
            || ! juce::PNGImageFormat().writeImageToStream (image, stream))
            throw HostError ("cannot write " + file.getFullPathName());

        stream.flush();

        if (stream.getStatus().failed())
            throw HostError ("could not write all of " + file.getFullPathName());
    }
}
