/*
 * Creates the knobs and switches from the knob table, binds them to the parameters, places them
 * and paints the panels behind them. paint and resized both cut the bounds with EditorFrame::cut,
 * which keeps panels and controls in line. The delay-time knob is the special case:
 * updateDelayTimeBinding gives it either a SliderAttachment for the free time or a
 * NoteValueAttachment for the note value, depending on the sync parameter. A change of sync gets
 * there through the toggle's onClick or through parameterChanged, and lastSyncState keeps a second
 * call for the same change from binding again.
 */
#include "editor/KnobPanels.h"

#include "editor/ProceduralDarkLookAndFeel.h"

namespace
{
    using EditorFrame::titleStripHeight;

    constexpr int knobLabelHeight = 14;
    constexpr int knobWidth = 72;
    constexpr int knobHeight = 76;
    // A label on top of its knob: 14 + 76 = 90, and 14 + 101 = 115 for the mix block below. The
    // placing functions centre these heights, so they have to match what is really placed.
    constexpr int knobBlockHeight = knobLabelHeight + knobHeight;
    constexpr int mixKnobWidth = 92;
    constexpr int mixKnobHeight = 101;
    constexpr int mixBlockHeight = knobLabelHeight + mixKnobHeight;
    constexpr int syncButtonSize = 18;
    constexpr int syncButtonLeftShift = 21;
    constexpr int syncButtonRaise = 16;
    constexpr int tempoEntryHeight = 33;
    constexpr int mixSwitchWidth = 72;
    constexpr int mixSwitchHeight = 20;
    constexpr float panelCornerSize = 6.0f;

    const juce::Colour panelTop { 0xff1a1612 };
    const juce::Colour panelOutline { 0xff3f3a34 };
    const juce::Colour panelTitle { 0xffc8c0b4 };

    void styleKnobLabel (juce::Label& label)
    {
        label.setFont (juce::Font (10.5f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, juce::Colour (Palette::mutedText));
        label.setMinimumHorizontalScale (1.0f);
    }

    // Gives a knob and its label everything that does not depend on the parameter's range; the
    // range comes later, with the attachment. The slider only refers to the look-and-feel and does
    // not own it, which is why the destructor takes it off again.
    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& labelText, KnobReadoutKind kind,
                    juce::LookAndFeel& lookAndFeel, juce::Component& parent, const juce::String& suffix)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setLookAndFeel (&lookAndFeel);
        applyKnobReadout (knob, kind, suffix);
        parent.addAndMakeVisible (knob);

        label.setText (labelText, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        // The label is plain text, so a press on it is not caught here.
        label.setInterceptsMouseClicks (false, false);
        styleKnobLabel (label);
        parent.addAndMakeVisible (label);
    }

    void placeKnobBlock (juce::Rectangle<int> column, int top, juce::Slider& knob, juce::Label& label)
    {
        label.setBounds (column.getX(), top, column.getWidth(), knobLabelHeight);
        knob.setBounds (column.getX() + column.getWidth() / 2 - knobWidth / 2, top + knobLabelHeight, knobWidth, knobHeight);
    }

    // Each label-and-knob block sits centred in its half of the column, below the title strip.
    void placeInKnobColumn (juce::Rectangle<int> column, bool upperHalf, juce::Slider& knob, juce::Label& label)
    {
        // The column is a copy, so trimming it leaves the caller's regions as they were.
        column.removeFromTop (titleStripHeight);
        const auto half = column.getHeight() / 2;
        // With 240 pixels below the title strip each half is 120 and the pad (120 - 90) / 2 = 15,
        // so the upper block starts 15 and the lower one 135 pixels below the strip.
        const auto pad = (half - knobBlockHeight) / 2;

        placeKnobBlock (column, column.getY() + (upperHalf ? 0 : half) + pad, knob, label);
    }

    // The output column holds one larger knob, centred below its title strip.
    void placeInMixColumn (juce::Rectangle<int> mix, juce::Slider& knob, juce::Label& label)
    {
        const auto titleHeight = juce::jmin (titleStripHeight, mix.getHeight());
        // With 215 pixels below the title the label starts (215 - 115) / 2 = 50 pixels down, and
        // the knob covers 64 to 165.
        const auto mixTop = mix.getY() + titleHeight + (mix.getHeight() - titleHeight - mixBlockHeight) / 2;
        label.setBounds (mix.getX(), mixTop, mix.getWidth(), knobLabelHeight);
        knob.setBounds (mix.getX() + mix.getWidth() / 2 - mixKnobWidth / 2, mixTop + knobLabelHeight, mixKnobWidth, mixKnobHeight);
    }

    // The switches of the mix column: Freeze in the space above the mix knob, Trails below it.
    void placeMixSwitches (juce::Rectangle<int> mix, const juce::Slider& mixKnob, const juce::Label& mixLabel,
                           juce::Button& above, juce::Button& below)
    {
        // Reads the bounds of the mix knob and its label, so these must have been placed already.
        // In the example of 215 pixels below the title, 50 are free above the label and 50 below
        // the knob, and each switch, 20 high, gets 15 on either side.
        const auto centreX = mix.getCentreX() - mixSwitchWidth / 2;
        const auto spaceAboveTop = mix.getY() + juce::jmin (titleStripHeight, mix.getHeight());
        const auto spaceAbove = mixLabel.getY() - spaceAboveTop;
        const auto spaceBelow = mix.getBottom() - mixKnob.getBottom();
        above.setBounds (centreX, spaceAboveTop + (spaceAbove - mixSwitchHeight) / 2, mixSwitchWidth, mixSwitchHeight);
        below.setBounds (centreX, mixKnob.getBottom() + (spaceBelow - mixSwitchHeight) / 2, mixSwitchWidth, mixSwitchHeight);
    }

    juce::String subdivisionNameFor (double knobValue)
    {
        return Subdivisions::getSubdivisionNames()[NoteValueAttachment::choiceAt (knobValue)];
    }

    // Unknown note text falls back to a quarter note rather than failing.
    double subdivisionPositionFor (const juce::String& text)
    {
        // The text has to match a whole name, apart from spaces around it, and upper and lower
        // case count as different.
        const auto index = Subdivisions::getSubdivisionNames().indexOf (text.trim());
        return NoteValueAttachment::positionOf (index >= 0 ? index : Subdivisions::defaultIndex);
    }

    void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        const auto panel = area.toFloat();

        juce::Path shape;
        shape.addRoundedRectangle (panel, panelCornerSize);
        // The shadow is drawn first so that the panel's fill covers the part of it that lies under
        // the panel.
        juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 9, { 0, 3 }).drawForPath (g, shape);

        g.setGradientFill (juce::ColourGradient (panelTop, panel.getX(), panel.getY(),
                                                 juce::Colour (Palette::panel), panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, panelCornerSize);

        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.drawLine (panel.getX() + 7.0f, panel.getY() + 1.2f, panel.getRight() - 7.0f, panel.getY() + 1.2f, 1.0f);

        g.setColour (panelOutline);
        // Moved in by half a pixel so that the one-pixel stroke falls on whole pixels and stays
        // inside the panel. The sizes are held at 0 or more for an area too small to have an
        // inside.
        g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f,
                                juce::jmax (panel.getWidth() - 1.0f, 0.0f), juce::jmax (panel.getHeight() - 1.0f, 0.0f),
                                panelCornerSize, 1.0f);

        const auto titleHeight = juce::jmin (titleStripHeight, area.getHeight());
        g.setColour (panelTitle);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText (title, juce::Rectangle<int> (area.getX() + 6, area.getY(), juce::jmax (area.getWidth() - 12, 0), titleHeight),
                    juce::Justification::centred, true);

        g.setColour (juce::Colour (Palette::outlineGrey).withAlpha (0.85f));
        // The rule takes the last pixel row of the title strip, so it needs no room from the knobs
        // below.
        g.fillRect (area.getX() + 8, area.getY() + titleHeight - 1, area.getWidth() - 16, 1);
    }
}

//==============================================================================
KnobPanels::KnobPanels (juce::AudioProcessorValueTreeState& parametersToUse, juce::LookAndFeel& knobLookAndFeel,
                        TempoEntry& tempoEntryToPlace)
    : parameters (parametersToUse),
      tempoEntry (tempoEntryToPlace)
{
    setInterceptsMouseClicks (false, true);

    // Paired with the removal in the destructor; the listener list holds a plain pointer to this
    // object.
    parameters.addParameterListener (ParameterIds::sync, this);

    syncButton.setButtonText ("s");
    syncButton.setTooltip (Parameters::spec (ParameterIds::sync).editorLabel);
    addAndMakeVisible (syncButton);
    // Made before onClick is set, so the attachment's first update of the toggle cannot run the
    // handler while the knobs are not set up yet. The call at the end of the constructor does the
    // first binding instead.
    syncAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::sync, syncButton);

    // The attachment clicks the toggle whenever "sync" changes, from whatever thread it was
    // changed on; this is the path that rebinds the knob for changes made off the message thread.
    syncButton.onClick = [this] {
        updateDelayTimeBinding();
        resized();
    };

    const std::pair<ChromeTextButton*, const char*> switches[] {
        { &freezeButton, ParameterIds::freeze },
        { &trailsButton, ParameterIds::trails },
    };

    for (const auto& [button, parameterId] : switches)
    {
        button->setButtonText (Parameters::spec (parameterId).editorLabel);
        addAndMakeVisible (*button);
    }

    freezeButton.setTooltip ("Freeze: what is in the loop repeats for ever, and nothing new goes in");
    trailsButton.setTooltip ("Trails: the host's bypass lets the repeats ring out");
    freezeAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::freeze, freezeButton);
    trailsAttachment = std::make_unique<ButtonAttachment> (parameters, ParameterIds::trails, trailsButton);

    // Added without being made visible; whether it shows is settled by refreshVisibility, which
    // refreshDelayTimeReadout calls.
    addChildComponent (tempoEntry);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = KnobTable::knobs[i];
        auto& knob = knobs[i];
        setupKnob (knob.slider, knob.label, Parameters::spec (spec.parameterId).editorLabel, spec.readoutKind,
                   knobLookAndFeel, *this, spec.suffix);

        // The mark travels as a property of the slider, under the name the look-and-feel defines.
        // In the table, feedback and grit have it.
        if (spec.dangerZone)
            knob.slider.getProperties().set (ProceduralDarkLookAndFeel::dangerZoneProperty, true);

        // delayTimeKnob refers to a slider inside this same array, so comparing addresses finds
        // it. Its own attachment stays null: a second one beside those that updateDelayTimeBinding
        // makes would tie the knob to the free time even with sync on.
        if (&knob.slider == &delayTimeKnob)
            continue;

        knob.attachment = std::make_unique<SliderAttachment> (parameters, spec.parameterId, knob.slider);

        // The attachment installs the parameter's own text. Percentages and times read better
        // in their readout format, so that goes back on top; the hertz knobs keep the
        // parameter's text, which already has the decimals its step allows.
        if (spec.readoutKind != KnobReadoutKind::decimal6)
            applyKnobReadout (knob.slider, spec.readoutKind, spec.suffix);
    }

    // Neither attachment exists yet, so this binds the knob even when sync is off and already
    // equals the initial lastSyncState.
    updateDelayTimeBinding();
}

KnobPanels::~KnobPanels()
{
    // Taken off first, so that no change of sync is delivered to a panel that is being torn down.
    // The attachments are declared after the controls they serve and so are destroyed before them.
    parameters.removeParameterListener (ParameterIds::sync, this);

    for (auto& knob : knobs)
        knob.slider.setLookAndFeel (nullptr);
}

//==============================================================================
void KnobPanels::paint (juce::Graphics& g)
{
    const auto regions = EditorFrame::cut (getLocalBounds());

    for (size_t i = 0; i < regions.columns.size(); ++i)
        drawSectionPanel (g, regions.columns[i], KnobTable::sectionTitles[i]);

    drawSectionPanel (g, regions.mixColumn, KnobTable::mixTitle);
}

void KnobPanels::resized()
{
    const auto regions = EditorFrame::cut (getLocalBounds());

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = KnobTable::knobs[i];
        auto& knob = knobs[i];

        // mixColumn is the number just past the last knob column and the mix area is kept apart
        // from the columns, so this is tested before the number is used as an index.
        if (spec.column == KnobTable::mixColumn)
            placeInMixColumn (regions.mixColumn, knob.slider, knob.label);
        else
            placeInKnobColumn (regions.columns[(size_t) spec.column], spec.place == KnobTable::Place::upper, knob.slider, knob.label);
    }

    // Comes after the loop because the switches are placed from the bounds the mix knob and its
    // label have just been given.
    const auto& mixKnob = knobs[KnobTable::indexOf (ParameterIds::dryWet)];
    placeMixSwitches (regions.mixColumn, mixKnob.slider, mixKnob.label, freezeButton, trailsButton);

    const auto delayKnob = delayTimeKnob.getBounds();
    const auto firstColumn = regions.columns[0];
    // Worked out from the delay-time knob's new bounds. In a column from 0 to 150 the knob covers
    // 39 to 111, so the toggle starts at 111 + 39 / 2 - 21 = 109, two pixels over the knob. It
    // spans 22 to 40 pixels below the knob's top, and the tempo entry starts at 43.
    syncButton.setBounds (delayKnob.getRight() + (firstColumn.getRight() - delayKnob.getRight()) / 2 - syncButtonLeftShift,
                          delayKnob.getY() + delayKnob.getHeight() / 2 - syncButtonRaise,
                          syncButtonSize, syncButtonSize);

    // The tempo sits beside the note value, under the toggle, inside the column's outline.
    tempoEntry.setBounds (delayKnob.getRight(), delayKnob.getBottom() - tempoEntryHeight,
                          firstColumn.getRight() - 1 - delayKnob.getRight(), tempoEntryHeight);

    // The toggle overlaps the delay-time knob by a little and must stay clickable there.
    syncButton.toFront (false);
}

//==============================================================================
void KnobPanels::parameterChanged (const juce::String& parameterId, float)
{
    // Host automation may arrive on the audio thread; components are only touched here on
    // the message thread, and the toggle's attachment brings every other change over.
    if (parameterId != ParameterIds::sync || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    // On the message thread the toggle's click may arrive for the same change as well; whichever
    // comes second finds the knob already bound and only refreshes its text.
    updateDelayTimeBinding();
    resized();
}

// Reads the parameter's current value rather than the toggle's state, so the answer holds even
// before the button has caught up. A state without the parameter counts as sync off.
bool KnobPanels::isSyncOn (juce::AudioProcessorValueTreeState& state)
{
    const auto* sync = state.getRawParameterValue (ParameterIds::sync);
    return sync != nullptr && sync->load() > 0.5f;
}

void KnobPanels::updateDelayTimeBinding()
{
    const auto syncOn = isSyncOn (parameters);

    // The attachment test matters as much as the state: with no attachment the knob is bound to
    // nothing, and a matching lastSyncState must not stop it from being bound.
    if (syncOn == lastSyncState && (delayTimeAttachment != nullptr || subdivisionAttachment != nullptr))
    {
        refreshDelayTimeReadout();
        return;
    }

    // Unbind before changing the range, so that clamping the knob to the new range never
    // writes into the parameter it served until now.
    delayTimeAttachment.reset();
    subdivisionAttachment.reset();

    if (syncOn)
    {
        delayTimeKnob.setNumDecimalPlacesToDisplay (0);

        // If the parameter is not found, the knob stays unbound, and the next call tries again
        // because both attachments are null.
        if (auto* subdivision = parameters.getParameter (ParameterIds::subdivision))
            subdivisionAttachment = std::make_unique<NoteValueAttachment> (*subdivision, delayTimeKnob);
    }
    else
    {
        const auto range = parameters.getParameterRange (ParameterIds::delayTime);
        delayTimeKnob.setRange (range.start, range.end, range.interval);
        delayTimeKnob.setSkewFactor (range.skew, false);
        // The empty suffix replaces whatever an earlier call had set.
        applyKnobReadout (delayTimeKnob, KnobReadoutKind::milliseconds, {});
        delayTimeAttachment = std::make_unique<SliderAttachment> (parameters, ParameterIds::delayTime, delayTimeKnob);
    }

    lastSyncState = syncOn;
    // Has to follow the new attachment, because a SliderAttachment puts the parameter's own text
    // functions on the knob and these must be replaced.
    refreshDelayTimeReadout();
}

// Installs the two text conversions and redraws the value. With sync off a knob value of 1500
// reads "1.500 s"; with sync on the value is a position in the list of note values and reads as
// that note's name.
void KnobPanels::refreshDelayTimeReadout()
{
    // Both conversions ask for the sync state themselves, so a text never depends on which
    // attachment happened to be made last.
    delayTimeKnob.textFromValueFunction = [this] (double value) {
        return isSyncOn (parameters) ? subdivisionNameFor (value) : millisecondsToReadoutText (value);
    };
    delayTimeKnob.valueFromTextFunction = [this] (const juce::String& text) {
        return isSyncOn (parameters) ? subdivisionPositionFor (text) : readoutTextToMilliseconds (text);
    };
    // Setting new conversion functions does not change the text already shown, so it is asked for
    // again here.
    delayTimeKnob.updateText();

    // The tempo in use shows beside the note value.
    tempoEntry.refreshVisibility();
}
