/*
 * Ties a tap button and an editable readout to one tempo parameter. Taps and typed text both go
 * out through the parameter attachment, and its callback writes the resulting value back to the
 * readout, so the label shows what the parameter holds. A timer polls for visibility and closes
 * the gesture once tapping has stopped.
 */
#include "editor/TempoEntry.h"

#include "editor/ProceduralDarkLookAndFeel.h"

namespace
{
    constexpr int tapButtonWidth = 32;
    constexpr int tapButtonHeight = 14;
    constexpr int readoutHeight = 15;
    constexpr float readoutFontHeight = 9.0f;

    // Often enough that a host's tempo appearing or going away shows at once to the eye.
    constexpr int pollsPerSecond = 4;
}

TempoEntry::TempoEntry (juce::RangedAudioParameter& bpm, std::function<bool()> isWantedNow)
    : isWanted (std::move (isWantedNow)),
      attachment (bpm, [this] (float value) { showTempo (value); })
{
    tapButton.setButtonText ("TAP");
    tapButton.setTooltip ("Tap Tempo");
    tapButton.onClick = [this] { tapNow(); };
    addAndMakeVisible (tapButton);

    tempoLabel.setFont (juce::Font (readoutFontHeight, juce::Font::plain));
    tempoLabel.setJustificationType (juce::Justification::centred);
    tempoLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::gold));
    tempoLabel.setColour (juce::Label::backgroundWhenEditingColourId, juce::Colour (Palette::panel));
    tempoLabel.setColour (juce::Label::textWhenEditingColourId, juce::Colour (Palette::gold));
    tempoLabel.setColour (juce::Label::outlineWhenEditingColourId, juce::Colour (Palette::deepAmber));
    tempoLabel.setColour (juce::TextEditor::highlightColourId, juce::Colour (Palette::deepAmber).withAlpha (0.4f));
    tempoLabel.setTooltip ("Tempo: click to type");
    // A single or double click opens the editor; the final false keeps typed text when focus is
    // lost.
    tempoLabel.setEditable (true, true, false);
    tempoLabel.onTextChange = [this] { typeTempo (tempoLabel.getText()); };
    addAndMakeVisible (tempoLabel);

    // Creating the attachment does not report the current value, so the readout is filled here.
    attachment.sendInitialUpdate();
    refreshVisibility();
    // The timer also runs while the entry is hidden; without it nothing here would bring the entry
    // back.
    startTimerHz (pollsPerSecond);
}

TempoEntry::~TempoEntry()
{
    // A gesture begun must be ended, even when the editor closes in the middle of a run of taps.
    if (tapGestureOpen)
        attachment.endGesture();
}

void TempoEntry::resized()
{
    auto area = getLocalBounds();
    // The readout takes its height first and the button gets what is left: at a height of 20 the
    // button is 5 high.
    tempoLabel.setBounds (area.removeFromBottom (readoutHeight));
    tapButton.setBounds (area.getX() + (area.getWidth() - tapButtonWidth) / 2, area.getY(), tapButtonWidth,
                         juce::jmin (tapButtonHeight, area.getHeight()));
}

void TempoEntry::refreshVisibility()
{
    setVisible (isWanted());
}

//==============================================================================
void TempoEntry::tap (double timeSeconds)
{
    // Must come before the new tap is counted. That tap restarts the count, after which the pause
    // could no longer be seen and two runs would share one gesture.
    finishTappingIfIdle (timeSeconds);
    const auto tempo = taps.tap (timeSeconds);

    if (! tempo.has_value())
        return;

    if (! tapGestureOpen)
    {
        attachment.beginGesture();
        tapGestureOpen = true;
    }

    attachment.setValueAsPartOfGesture ((float) *tempo);
}

void TempoEntry::tapNow()
{
    tap (now());
}

void TempoEntry::finishTappingIfIdle (double timeSeconds)
{
    if (tapGestureOpen && ! taps.isCounting (timeSeconds))
    {
        attachment.endGesture();
        tapGestureOpen = false;
    }
}

void TempoEntry::typeTempo (const juce::String& text)
{
    if (const auto tempo = parseTempo (text))
        attachment.setValueAsCompleteGesture (*tempo);

    // Shows the tempo in use: the one typed as the parameter took it, or the old one.
    attachment.sendInitialUpdate();
}

void TempoEntry::startTyping()
{
    tempoLabel.showEditor();
}

juce::String TempoEntry::readoutText() const
{
    return tempoLabel.getText();
}

//==============================================================================
std::optional<float> TempoEntry::parseTempo (const juce::String& text)
{
    const auto number = text.retainCharacters ("0123456789.");

    // Without a digit, a lone "." would be read as a tempo of zero.
    if (! number.containsAnyOf ("0123456789"))
        return std::nullopt;

    return number.getFloatValue();
}

juce::String TempoEntry::formatTempo (float beatsPerMinute)
{
    // One decimal, dropped when it is zero: 92.46 gives "92.5 BPM" and 120 gives "120 BPM".
    auto text = juce::String (beatsPerMinute, 1);

    if (text.endsWith (".0"))
        text = text.dropLastCharacters (2);

    return text + " BPM";
}

void TempoEntry::showTempo (float beatsPerMinute)
{
    // Sending no notification keeps a parameter change from coming back through onTextChange as if
    // it had been typed.
    tempoLabel.setText (formatTempo (beatsPerMinute), juce::dontSendNotification);
}

double TempoEntry::now()
{
    return juce::Time::getMillisecondCounterHiRes() / 1000.0;
}

void TempoEntry::timerCallback()
{
    refreshVisibility();
    finishTappingIfIdle (now());
}
