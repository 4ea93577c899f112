/*
 * Draws two signals as waveform panels and saves the picture. Peaks condenses each signal to at
 * most mostStretches minimum and maximum pairs per channel while its blocks arrive, so the samples
 * themselves are not kept. Once both signals are complete, draw maps them onto one TimeAxis, as
 * long as the longer of the two, and asks rangeOf for the extent under each pixel column. The
 * extension check and the writer share pictureFormatFor, so they agree on which formats exist.
 */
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

    // Compares in lower case, so ".PNG" works too; null means an unsupported extension and leaves
    // the error message to the caller.
    std::unique_ptr<juce::ImageFileFormat> pictureFormatFor (const juce::File& file)
    {
        const auto extension = file.getFileExtension().toLowerCase();

        if (extension == ".png")
            return std::make_unique<juce::PNGImageFormat>();

        if (extension == ".jpg" || extension == ".jpeg")
            return std::make_unique<juce::JPEGImageFormat>();

        return nullptr;
    }

    // Several stretches per pixel column of the widest picture, so that a column's edges
    // fall close to the stretches' edges.
    constexpr size_t mostStretches = 8192;

    const juce::Colour background { 0xff15171b };
    const juce::Colour panelBackground { 0xff1d2026 };
    const juce::Colour gridColour { 0xff2d323b };
    const juce::Colour textColour { 0xffc9ced6 };
    // In each pair the first colour is for channel 0 and the second for every later channel.
    const juce::Colour inputColours[] { juce::Colour (0xff78aee6), juce::Colour (0xff4f7fb3) };
    const juce::Colour outputColours[] { juce::Colour (0xffe9a43a), juce::Colour (0xffb3772a) };

    struct TimeAxis
    {
        // Must be above zero, since xFor divides by it and tickStep takes its logarithm.
        double seconds;
        juce::Rectangle<int> span; // horizontal extent shared by both panels

        float xFor (double time) const
        {
            return (float) span.getX() + (float) (time / seconds) * (float) span.getWidth();
        }
    };

    // Rounds the ideal spacing up to 1, 2 or 5 times a power of ten, so there are at most about
    // targetTickCount intervals. For 3 seconds the rough step is 0.3 and the magnitude 0.1; 0.1
    // and 0.2 are too small, so the step is 0.5. A rough step of 0.7 passes all three and becomes
    // 1.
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

        // The small allowance keeps a tick that falls exactly on the end, which accumulated
        // rounding could otherwise push just past it.
        for (double time = 0.0; time <= axis.seconds + step * 1.0e-6; time += step)
            g.drawVerticalLine (juce::roundToInt (axis.xFor (time)), (float) panel.getY(), (float) panel.getBottom());
    }

    void drawTimeLabels (juce::Graphics& g, const TimeAxis& axis, int top)
    {
        const auto step = tickStep (axis.seconds);
        // Just enough digits to tell neighbouring ticks apart: a step of 0.5 gives one decimal,
        // 0.05 gives two, and 2 or 20 give none.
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
    void drawWaveform (juce::Graphics& g, const WaveformPlot::Peaks& audio, double sampleRate,
                       const TimeAxis& axis, juce::Rectangle<int> panel, const juce::Colour (&colours)[2])
    {
        const auto samplesPerPixel = axis.seconds * sampleRate / axis.span.getWidth();
        const auto halfHeight = (float) panel.getHeight() * 0.5f;
        const auto centre = (float) panel.getCentreY();

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
        {
            // With several channels the colour is slightly transparent, so a later channel does
            // not hide the one beneath it.
            g.setColour (colours[juce::jmin (channel, 1)].withAlpha (audio.getNumChannels() > 1 ? 0.75f : 1.0f));

            for (int column = 0; column < axis.span.getWidth(); ++column)
            {
                const auto first = (juce::int64) (column * samplesPerPixel);
                // A column always covers at least one sample, even when the signal has fewer
                // samples than the panel has pixels; neighbouring columns then show the same
                // sample. The upper limit keeps the last column inside the signal.
                const auto last = juce::jmin (audio.getLength(), juce::jmax (first + 1, (juce::int64) ((column + 1) * samplesPerPixel)));

                // The axis fits the longer signal, so the shorter one ends early and leaves the
                // rest of its panel empty.
                if (first >= audio.getLength())
                    break;

                const auto range = audio.rangeOf (channel, first, last);
                // Image y grows downwards, so the highest sample gives the top edge. Samples
                // beyond full scale are held at the panel's border instead of running into the
                // other panel.
                const auto top = centre - juce::jlimit (-1.0f, 1.0f, range.getEnd()) * halfHeight;
                const auto bottom = centre - juce::jlimit (-1.0f, 1.0f, range.getStart()) * halfHeight;

                // The minimum height of one pixel keeps silence visible as a thin line.
                g.fillRect ((float) (axis.span.getX() + column), top, 1.0f, juce::jmax (1.0f, bottom - top));
            }
        }
    }

    void drawPanel (juce::Graphics& g, const juce::String& title, const WaveformPlot::Peaks& audio,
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
    Peaks::Peaks (int numChannels)
        : stretches ((size_t) numChannels)
    {
        // The number of stretches never exceeds this, so a channel's vector does not reallocate as
        // the signal grows.
        for (auto& channel : stretches)
            channel.reserve (mostStretches);
    }

    // The block needs at least as many channels as this object and at least numSamples samples.
    // The length counts samples per channel, so it advances only after all channels have taken the
    // current one.
    void Peaks::add (const juce::AudioBuffer<float>& block, int numSamples)
    {
        for (int i = 0; i < numSamples; ++i, ++length)
        {
            // Makes room before the index is computed: sample 8192 at one sample per stretch would
            // need index 8192, but after merging it goes to index 4096, the first free one.
            if ((size_t) (length / samplesPerStretch) >= mostStretches)
                halveResolution();

            const auto index = (size_t) (length / samplesPerStretch);

            for (size_t channel = 0; channel < stretches.size(); ++channel)
            {
                const auto sample = block.getSample ((int) channel, i);
                auto& stretch = stretches[channel];

                if (index == stretch.size())
                    stretch.emplace_back (sample, sample);
                else
                    stretch[index] = stretch[index].getUnionWith (sample);
            }
        }
    }

    // Merges neighbouring pairs in place, which works because the write position i / 2 never
    // overtakes the pair being read. A stretch left without a partner is carried over unchanged.
    // Every channel must shrink together, since they share samplesPerStretch.
    void Peaks::halveResolution()
    {
        for (auto& stretch : stretches)
        {
            for (size_t i = 0; i < stretch.size(); i += 2)
                stretch[i / 2] = i + 1 < stretch.size() ? stretch[i].getUnionWith (stretch[i + 1]) : stretch[i];

            stretch.resize ((stretch.size() + 1) / 2);
        }

        samplesPerStretch *= 2;
    }

    // Needs first below last and first inside the signal. Whole stretches are joined, so the
    // result can include a few samples on either side: with 4 samples per stretch, 6 up to 13
    // reads stretches 1 to 3, which hold samples 4 to 15.
    juce::Range<float> Peaks::rangeOf (int channel, juce::int64 first, juce::int64 last) const
    {
        const auto& stretch = stretches[(size_t) channel];
        const auto end = juce::jmin (stretch.size(), (size_t) ((last - 1) / samplesPerStretch + 1));
        auto range = stretch[(size_t) (first / samplesPerStretch)];

        for (auto i = (size_t) (first / samplesPerStretch) + 1; i < end; ++i)
            range = range.getUnionWith (stretch[i]);

        return range;
    }

    juce::Image draw (const Peaks& input, const Peaks& output, double sampleRate)
    {
        juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, true);
        juce::Graphics g (image);
        g.fillAll (background);

        // At least one sample is assumed, so two empty signals still give an axis of non-zero
        // length.
        const auto longest = juce::jmax ((juce::int64) 1, input.getLength(), output.getLength());
        const auto plotArea = juce::Rectangle<int> (leftMargin, topMargin,
                                                    imageWidth - leftMargin - rightMargin,
                                                    imageHeight - topMargin - axisHeight);
        const TimeAxis axis { (double) longest / sampleRate, plotArea };

        auto panels = plotArea;
        // The plot area is 576 pixels high, so each panel gets 280 and the 16 between them stay as
        // the gap.
        const auto panelHeight = (plotArea.getHeight() - panelGap) / 2;
        const auto inputPanel = panels.removeFromTop (panelHeight);
        const auto outputPanel = panels.removeFromBottom (panelHeight);

        drawPanel (g, "Input", input, sampleRate, axis, inputPanel, inputColours);
        drawPanel (g, "Output", output, sampleRate, axis, outputPanel, outputColours);
        drawTimeLabels (g, axis, outputPanel.getBottom());
        return image;
    }

    void checkPictureFormat (const juce::File& file)
    {
        if (pictureFormatFor (file) == nullptr)
            throw HostError ("cannot draw " + file.getFullPathName() + ": the --plot file's extension picks its format, and "
                             + (file.getFileExtension().isEmpty() ? juce::String ("it has none")
                                                                  : "\"" + file.getFileExtension() + "\" is not one")
                             + " this tool draws (.png, .jpg, .jpeg)");
    }

    void writePicture (const juce::Image& image, const juce::File& file, const juce::File& shownAs)
    {
        const auto format = pictureFormatFor (shownAs);
        juce::FileOutputStream stream (file);

        // An existing file is opened for appending, so the stream goes back to the start and drops
        // the old content before the picture is written.
        if (format == nullptr || ! stream.openedOk() || ! stream.setPosition (0) || ! stream.truncate().wasOk()
            || ! format->writeImageToStream (image, stream))
            throw HostError ("cannot write " + shownAs.getFullPathName() + ": " + stream.getStatus().getErrorMessage());

        // The stream buffers its data, so a failure such as a full disk may show in the status
        // only after this flush.
        stream.flush();

        if (stream.getStatus().failed())
            throw HostError ("cannot write " + shownAs.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
    }
}
