#include "PluginEditor.h"

#include "BinaryData.h"
#include "state/FactoryPresetList.h"
#include "state/Parameters.h"

namespace
{
    constexpr int editorWidth = EditorZoom::designWidth;
    constexpr int editorHeight = EditorZoom::designHeight;

    constexpr int outerMargin = 8;
    constexpr int headerHeight = 48;
    constexpr int footerHeight = 30;
    constexpr int bodyInset = 10;
    constexpr int mixColumnWidth = 124;
    constexpr int columnGap = 6;
    constexpr int knobColumnCount = 6;
    constexpr int titleStripHeight = 22;

    constexpr int knobLabelHeight = 14;
    constexpr int knobWidth = 72;
    constexpr int knobHeight = 76;
    constexpr int knobBlockHeight = knobLabelHeight + knobHeight;
    constexpr int mixKnobWidth = 92;
    constexpr int mixKnobHeight = 101;
    constexpr int mixBlockHeight = knobLabelHeight + mixKnobHeight;
    constexpr int syncButtonSize = 18;
    constexpr int syncButtonLeftShift = 21;
    constexpr int syncButtonRaise = 16;

    constexpr int presetBarInsetX = 8;
    constexpr int presetBarInsetY = 4;
    constexpr int presetRowHeight = 22;
    constexpr int presetButtonGap = 8;
    constexpr int presetRightGroupWidth = 90;
    constexpr int folderButtonWidth = 30;
    constexpr int saveButtonWidth = 52;
    constexpr int arrowButtonWidth = 26;
    constexpr int arrowGroupWidth = 180;
    constexpr int presetLabelGap = 4;
    constexpr int setButtonWidth = 20;
    constexpr int setButtonGap = 2;
    constexpr int tempoEntryHeight = 33;

    constexpr int productLogoLeft = 15;
    constexpr int productLogoMargin = 12;
    constexpr int makerLogoHeight = 18;
    constexpr int captionWidth = 320;
    constexpr float panelCornerSize = 6.0f;

    // Colours of the window itself; the shared ones come from the palette.
    const juce::Colour backdropTop { 0xff0a0908 };
    const juce::Colour backdropBottom { 0xff100e0c };
    const juce::Colour glow { 0xff1a1410 };
    const juce::Colour panelTop { 0xff1a1612 };
    const juce::Colour panelOutline { 0xff3f3a34 };
    const juce::Colour panelTitle { 0xffc8c0b4 };
    const juce::Colour captionGrey { 0xff6a6560 };

    const juce::String unnamedPreset { "New Preset" };
    const juce::String caption { "BRACKWATER  //  FERNHOLLOW DELAY" };

    constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                    | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting;
    constexpr int folderDialogFlags = juce::FileBrowserComponent::openMode
                                      | juce::FileBrowserComponent::canSelectDirectories;

    const juce::KeyPress undoKey ('z', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress redoKey ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    const juce::KeyPress otherRedoKey ('y', juce::ModifierKeys::commandModifier, 0);
    const juce::KeyPress tapKey ('t', juce::ModifierKeys::noModifiers, 0);

    using Set = ABComparison::Set;

    // A menu stays open on its own; its actions do nothing once the window has gone.
    template <typename Action>
    std::function<void()> whileOpen (BrackwaterAudioProcessorEditor& editor, Action action)
    {
        return [window = juce::Component::SafePointer<BrackwaterAudioProcessorEditor> (&editor), action] {
            if (window != nullptr)
                action (*window);
        };
    }

    juce::PopupMenu::Item menuItem (const juce::String& text, bool enabled, std::function<void()> action,
                                    const juce::KeyPress& shortcut = {})
    {
        juce::PopupMenu::Item item (text);
        item.setEnabled (enabled);
        item.setAction (std::move (action));

        if (shortcut.isValid())
            item.shortcutKeyDescription = shortcut.getTextDescription();

        return item;
    }

    juce::String zoomText (float zoom)
    {
        return juce::String (juce::roundToInt (zoom * 100.0f)) + " %";
    }

    //==============================================================================
    // The window's regions. Layout and painting cut them alike, so every panel lies
    // behind the knobs of its column whatever the window's size.
    struct EditorFrame
    {
        juce::Rectangle<int> header, footer, mixColumn;
        std::array<juce::Rectangle<int>, knobColumnCount> columns;
    };

    EditorFrame cutFrame (juce::Rectangle<int> area)
    {
        EditorFrame frame;
        area.removeFromTop (outerMargin);
        frame.header = area.removeFromTop (headerHeight);
        area.removeFromTop (outerMargin);
        frame.footer = area.removeFromBottom (footerHeight);

        auto body = area.reduced (bodyInset, 0);
        frame.mixColumn = body.removeFromRight (mixColumnWidth);
        body.removeFromRight (columnGap);

        const auto columnWidth = juce::jmax (0, (body.getWidth() - (knobColumnCount - 1) * columnGap) / knobColumnCount);

        for (auto& column : frame.columns)
        {
            column = body.removeFromLeft (columnWidth);
            body.removeFromLeft (columnGap);
        }

        return frame;
    }

    //==============================================================================
    std::unique_ptr<juce::Drawable> createLogo (const char* svgText, int svgSize)
    {
        if (const auto svg = juce::parseXML (juce::String::fromUTF8 (svgText, svgSize)))
            return juce::Drawable::createFromSVG (*svg);

        return {};
    }

    // A logo drawn at a fixed height keeps the proportions of its own artwork.
    int logoWidthForHeight (const juce::Drawable& logo, int height)
    {
        const auto bounds = logo.getDrawableBounds();

        if (bounds.getHeight() <= 0.0f)
            return 0;

        return juce::roundToInt ((float) height * bounds.getWidth() / bounds.getHeight());
    }

    //==============================================================================
    void styleKnobLabel (juce::Label& label)
    {
        label.setFont (juce::Font (10.5f, juce::Font::bold));
        label.setColour (juce::Label::textColourId, juce::Colour (Palette::mutedText));
        label.setMinimumHorizontalScale (1.0f);
    }

    void setupKnob (juce::Slider& knob, juce::Label& label, const juce::String& labelText, KnobReadoutKind kind,
                    juce::LookAndFeel& lookAndFeel, juce::Component& parent, const juce::String& suffix)
    {
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setLookAndFeel (&lookAndFeel);
        applyKnobReadout (knob, kind, suffix);
        parent.addAndMakeVisible (knob);

        label.setText (labelText, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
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
        column.removeFromTop (titleStripHeight);
        const auto half = column.getHeight() / 2;
        const auto pad = (half - knobBlockHeight) / 2;

        placeKnobBlock (column, column.getY() + (upperHalf ? 0 : half) + pad, knob, label);
    }

    // The output column holds one larger knob, centred below its title strip.
    void placeInMixColumn (juce::Rectangle<int> mix, juce::Slider& knob, juce::Label& label)
    {
        const auto titleHeight = juce::jmin (titleStripHeight, mix.getHeight());
        const auto mixTop = mix.getY() + titleHeight + (mix.getHeight() - titleHeight - mixBlockHeight) / 2;
        label.setBounds (mix.getX(), mixTop, mix.getWidth(), knobLabelHeight);
        knob.setBounds (mix.getX() + mix.getWidth() / 2 - mixKnobWidth / 2, mixTop + knobLabelHeight, mixKnobWidth, mixKnobHeight);
    }

    //==============================================================================
    juce::String subdivisionNameFor (double knobValue)
    {
        const auto& names = Subdivisions::getSubdivisionNames();
        return names[juce::jlimit (0, names.size() - 1, juce::roundToInt (knobValue))];
    }

    // Unknown note text falls back to a quarter note rather than failing.
    double subdivisionIndexFor (const juce::String& text)
    {
        const auto index = Subdivisions::getSubdivisionNames().indexOf (text.trim());
        return index >= 0 ? index : Subdivisions::defaultIndex;
    }

    //==============================================================================
    void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto x = (float) area.getX();
        const auto y = (float) area.getY();
        const auto w = (float) area.getWidth();
        const auto h = (float) area.getHeight();

        g.setGradientFill (juce::ColourGradient (backdropTop, x, y, backdropBottom, x, y + h, false));
        g.fillRect (area);

        g.setGradientFill (juce::ColourGradient (glow.withAlpha (0.4f), x + w / 2.0f, 0.32f * h,
                                                 juce::Colours::transparentBlack, x + w / 2.0f, y + h, true));
        g.fillRect (area);

        g.setColour (juce::Colours::white.withAlpha (0.012f));

        for (auto row = area.getY(); row < area.getBottom(); row += 3)
            g.drawHorizontalLine (row, x, x + w);

        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, x + w / 2.0f, y + h / 2.0f,
                                                 juce::Colours::black.withAlpha (0.55f), x, y + h, true));
        g.fillRect (area);
    }

    void paintHeaderBand (juce::Graphics& g, juce::Rectangle<int> header, int windowWidth)
    {
        g.setGradientFill (juce::ColourGradient (backdropTop, 0.0f, (float) header.getY(),
                                                 juce::Colour (Palette::ink), 0.0f, (float) header.getBottom(), false));
        g.fillRect (header);

        g.setColour (juce::Colour (Palette::amber).withAlpha (0.3f));
        g.drawHorizontalLine (header.getBottom() - 1, 0.0f, (float) windowWidth);
    }

    void drawSectionPanel (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title)
    {
        const auto panel = area.toFloat();

        juce::Path shape;
        shape.addRoundedRectangle (panel, panelCornerSize);
        juce::DropShadow (juce::Colours::black.withAlpha (0.5f), 9, { 0, 3 }).drawForPath (g, shape);

        g.setGradientFill (juce::ColourGradient (panelTop, panel.getX(), panel.getY(),
                                                 juce::Colour (Palette::panel), panel.getX(), panel.getBottom(), false));
        g.fillRoundedRectangle (panel, panelCornerSize);

        g.setColour (juce::Colours::white.withAlpha (0.045f));
        g.drawLine (panel.getX() + 7.0f, panel.getY() + 1.2f, panel.getRight() - 7.0f, panel.getY() + 1.2f, 1.0f);

        g.setColour (panelOutline);
        g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f,
                                juce::jmax (panel.getWidth() - 1.0f, 0.0f), juce::jmax (panel.getHeight() - 1.0f, 0.0f),
                                panelCornerSize, 1.0f);

        const auto titleHeight = juce::jmin (titleStripHeight, area.getHeight());
        g.setColour (panelTitle);
        g.setFont (juce::Font (9.5f, juce::Font::bold));
        g.drawText (title, juce::Rectangle<int> (area.getX() + 6, area.getY(), juce::jmax (area.getWidth() - 12, 0), titleHeight),
                    juce::Justification::centred, true);

        g.setColour (juce::Colour (Palette::outlineGrey).withAlpha (0.85f));
        g.fillRect (area.getX() + 8, area.getY() + titleHeight - 1, area.getWidth() - 16, 1);
    }

    void paintFooter (juce::Graphics& g, juce::Rectangle<int> footer, int windowWidth)
    {
        g.setColour (juce::Colour (Palette::outlineGrey).withAlpha (0.6f));
        g.drawHorizontalLine (footer.getY(), (float) bodyInset, (float) (windowWidth - bodyInset));

        g.setColour (captionGrey);
        g.setFont (juce::Font (11.0f, juce::Font::plain));
        g.drawText (caption, juce::Rectangle<int> (bodyInset, footer.getY(), captionWidth, footer.getHeight()),
                    juce::Justification::centredLeft, false);
    }

    const std::array<juce::String, knobColumnCount>& sectionTitles()
    {
        static const std::array<juce::String, knobColumnCount> titles {
            "LOOP GENERATION", "FREQUENCY", "CHARACTER", "REFLECTION", "DRIFT", "SUPPRESSION"
        };
        return titles;
    }
}

//==============================================================================
BrackwaterAudioProcessorEditor::BrackwaterAudioProcessorEditor (BrackwaterAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      zoomConstrainer ([this] (float draggedZoom) { applyZoom (draggedZoom); },
                       [this] { EditorZoom::store (processor.presetLibrary, zoom); }),
      tempoEntry (*processor.apvts.getParameter (ParameterIds::bpm), [this] { return isTempoEntryWanted(); })
{
    setSize (editorWidth, editorHeight);

    productLogo = createLogo (BinaryData::logo_svg, BinaryData::logo_svgSize);
    makerLogo = createLogo (BinaryData::LumivaneLogo_svg, BinaryData::LumivaneLogo_svgSize);

    processor.apvts.addParameterListener (ParameterIds::sync, this);
    processor.hostSettingsChanges.addChangeListener (this);

    syncButton.setButtonText ("s");
    syncButton.setTooltip (Parameters::spec (ParameterIds::sync).editorLabel);
    addAndMakeVisible (syncButton);
    syncAttachment = std::make_unique<ButtonAttachment> (processor.apvts, ParameterIds::sync, syncButton);

    // The attachment clicks the toggle whenever "sync" changes, from whatever thread it was
    // changed on; this is the path that rebinds the knob for changes made off the message thread.
    syncButton.onClick = [this] {
        updateDelayTimeBinding();
        resized();
    };

    prevPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");
    savePresetButton.setButtonText ("SAVE");
    presetFolderButton.setButtonText ("...");
    presetNameLabel.setJustificationType (juce::Justification::centred);
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::gold));

    for (auto* component : std::initializer_list<juce::Component*> { &prevPresetButton, &nextPresetButton, &savePresetButton,
                                                                     &presetFolderButton, &presetNameLabel })
        addAndMakeVisible (component);

    prevPresetButton.onClick = [this] { stepThroughPresets (false); };
    nextPresetButton.onClick = [this] { stepThroughPresets (true); };
    savePresetButton.onClick = [this] { openSaveDialog(); };
    presetFolderButton.onClick = [this] { openFolderDialog(); };

    presetNameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    presetNameLabel.addMouseListener (this, false);

    for (const auto& [button, set] : { std::pair { &setAButton, Set::a }, std::pair { &setBButton, Set::b } })
    {
        button->setButtonText (set == Set::a ? "A" : "B");
        button->setTooltip (set == Set::a ? "Settings A" : "Settings B");
        button->setClickingTogglesState (false);
        button->onClick = [this, set = set] { switchToSet (set); };
        addAndMakeVisible (button);
    }

    addChildComponent (tempoEntry);
    tempoEntry.refreshVisibility();

    zoomCorner.setAlwaysOnTop (true);
    addAndMakeVisible (zoomCorner);

    // Clicking anywhere in the window gives it the keys, for undo and redo.
    setWantsKeyboardFocus (true);

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = knobSpecs[i];
        auto& knob = knobs[i];
        setupKnob (knob.slider, knob.label, Parameters::spec (spec.parameterId).editorLabel, spec.readoutKind,
                   lookAndFeel, *this, spec.suffix);

        if (spec.dangerZone)
            knob.slider.getProperties().set (ProceduralDarkLookAndFeel::dangerZoneProperty, true);

        if (&knob.slider == &delayTimeKnob)
            continue;

        knob.attachment = std::make_unique<SliderAttachment> (processor.apvts, spec.parameterId, knob.slider);

        // The attachment installs the parameter's own text. Percentages and times read better
        // in their readout format, so that goes back on top; the hertz knobs keep the
        // parameter's text, which already has the decimals its step allows.
        if (spec.readoutKind != KnobReadoutKind::decimal6)
            applyKnobReadout (knob.slider, spec.readoutKind, spec.suffix);
    }

    updateDelayTimeBinding();
    refreshPresetBar();
    refreshComparisonSwitch();

    // The first layout ran inside setSize, before any control had been added, so nothing
    // could be brought to the front then; without this pass the sync toggle would lie
    // under the delay-time knob it overlaps.
    resized();

    applyZoom (EditorZoom::stored (processor.presetLibrary));
}

BrackwaterAudioProcessorEditor::~BrackwaterAudioProcessorEditor()
{
    processor.apvts.removeParameterListener (ParameterIds::sync, this);
    processor.hostSettingsChanges.removeChangeListener (this);
    presetNameLabel.removeMouseListener (this);

    for (auto& knob : knobs)
        knob.slider.setLookAndFeel (nullptr);
}

//==============================================================================
void BrackwaterAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Painted in layout coordinates and scaled onto the window, so every shape is drawn at
    // the window's resolution.
    const auto bounds = EditorZoom::layoutBounds (getLocalBounds(), zoom);
    g.addTransform (EditorZoom::layoutToWindow (getLocalBounds(), bounds));
    const auto width = bounds.getWidth();

    paintBackdrop (g, bounds);

    const auto frame = cutFrame (bounds);
    paintHeaderBand (g, frame.header, width);

    if (productLogo != nullptr)
    {
        const auto logoHeight = frame.header.getHeight() - productLogoMargin;
        const auto logoTop = (float) (frame.header.getY() + frame.header.getHeight() / 2) - (float) logoHeight / 2.0f;
        productLogo->drawWithin (g, { (float) productLogoLeft, logoTop, (float) logoWidthForHeight (*productLogo, logoHeight), (float) logoHeight },
                                 juce::RectanglePlacement::centred, 1.0f);
    }

    for (size_t i = 0; i < frame.columns.size(); ++i)
        drawSectionPanel (g, frame.columns[i], sectionTitles()[i]);

    drawSectionPanel (g, frame.mixColumn, "MIX");

    paintFooter (g, frame.footer, width);

    if (makerLogo != nullptr)
    {
        const auto logoWidth = logoWidthForHeight (*makerLogo, makerLogoHeight);
        const auto logoRight = bodyInset + juce::jmax (width - 2 * bodyInset, 0);
        makerLogo->drawWithin (g, { (float) (logoRight - logoWidth), (float) (frame.footer.getY() + frame.footer.getHeight() / 2 - makerLogoHeight / 2), (float) logoWidth, (float) makerLogoHeight },
                               juce::RectanglePlacement::centred, 1.0f);
    }
}

void BrackwaterAudioProcessorEditor::resized()
{
    const auto layout = EditorZoom::layoutBounds (getLocalBounds(), zoom);
    layOut (layout);

    const auto toWindow = EditorZoom::layoutToWindow (getLocalBounds(), layout);

    for (auto* child : getChildren())
        if (child != &zoomCorner)
            child->setTransform (toWindow);

    // The handle is not scaled: it stays a small corner of the window at every size.
    zoomCorner.setBounds (getLocalBounds().removeFromRight (ZoomCorner::size).removeFromBottom (ZoomCorner::size));
}

void BrackwaterAudioProcessorEditor::layOut (juce::Rectangle<int> bounds)
{
    const auto frame = cutFrame (bounds);

    const auto bar = frame.header.reduced (presetBarInsetX, presetBarInsetY);
    auto row = bar.withTrimmedTop ((bar.getHeight() - presetRowHeight) / 2).withHeight (presetRowHeight);

    auto rightGroup = row.removeFromRight (presetRightGroupWidth);
    presetFolderButton.setBounds (rightGroup.removeFromRight (folderButtonWidth));
    rightGroup.removeFromRight (presetButtonGap);
    savePresetButton.setBounds (rightGroup.removeFromRight (saveButtonWidth));

    row.removeFromRight (presetButtonGap);
    setBButton.setBounds (row.removeFromRight (setButtonWidth));
    row.removeFromRight (setButtonGap);
    setAButton.setBounds (row.removeFromRight (setButtonWidth));

    // The arrows and the name between them are centred on the window, not on the bar.
    const auto arrowGroupLeft = (bounds.getWidth() - arrowGroupWidth) / 2;
    prevPresetButton.setBounds (arrowGroupLeft, row.getY(), arrowButtonWidth, presetRowHeight);
    nextPresetButton.setBounds (arrowGroupLeft + arrowGroupWidth - arrowButtonWidth, row.getY(), arrowButtonWidth, presetRowHeight);

    const auto nameLeft = prevPresetButton.getRight() + presetLabelGap;
    presetNameLabel.setBounds (nameLeft, bar.getY(),
                               juce::jmax (0, nextPresetButton.getX() - presetLabelGap - nameLeft), bar.getHeight());

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        const auto& spec = knobSpecs[i];
        auto& knob = knobs[i];

        if (spec.column == mixColumn)
            placeInMixColumn (frame.mixColumn, knob.slider, knob.label);
        else
            placeInKnobColumn (frame.columns[(size_t) spec.column], spec.place == Place::upper, knob.slider, knob.label);
    }

    const auto delayKnob = delayTimeKnob.getBounds();
    const auto firstColumn = frame.columns[0];
    syncButton.setBounds (delayKnob.getRight() + (firstColumn.getRight() - delayKnob.getRight()) / 2 - syncButtonLeftShift,
                          delayKnob.getY() + delayKnob.getHeight() / 2 - syncButtonRaise,
                          syncButtonSize, syncButtonSize);

    // The tempo sits beside the note value, under the toggle, inside the column's outline.
    tempoEntry.setBounds (delayKnob.getRight(), delayKnob.getBottom() - tempoEntryHeight,
                          firstColumn.getRight() - 1 - delayKnob.getRight(), tempoEntryHeight);

    for (auto* component : std::initializer_list<juce::Component*> { &prevPresetButton, &nextPresetButton, &savePresetButton,
                                                                     &presetFolderButton, &presetNameLabel, &syncButton })
        component->toFront (false);
}

//==============================================================================
void BrackwaterAudioProcessorEditor::parameterChanged (const juce::String& parameterId, float)
{
    // Host automation may arrive on the audio thread; components are only touched here on
    // the message thread, and the toggle's attachment brings every other change over.
    if (parameterId != ParameterIds::sync || ! juce::MessageManager::existsAndIsCurrentThread())
        return;

    updateDelayTimeBinding();
    resized();
}

// A preset chosen in the host's own menu, or a state the host restored. Listening to the
// broadcaster rather than to the processor itself keeps clear of JUCE's parameter notifications,
// which read the processor's listeners without its lock while a host thread automates.
void BrackwaterAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAfterSettingsChange();
}

bool BrackwaterAudioProcessorEditor::isSyncOn() const
{
    const auto* sync = processor.apvts.getRawParameterValue (ParameterIds::sync);
    return sync != nullptr && sync->load() > 0.5f;
}

void BrackwaterAudioProcessorEditor::updateDelayTimeBinding()
{
    const auto syncOn = isSyncOn();

    if (syncOn == lastSyncState && (delayTimeAttachment != nullptr || subdivisionAttachment != nullptr))
    {
        refreshDelayTimeReadout();
        return;
    }

    // Unbind before changing the range, so that clamping the knob to the new range never
    // writes into the parameter it served until now.
    delayTimeAttachment.reset();
    subdivisionAttachment.reset();

    const auto* parameterId = syncOn ? ParameterIds::subdivision : ParameterIds::delayTime;
    const auto range = processor.apvts.getParameterRange (parameterId);
    delayTimeKnob.setRange (range.start, range.end, range.interval);
    delayTimeKnob.setSkewFactor (range.skew, false);

    if (syncOn)
    {
        delayTimeKnob.setNumDecimalPlacesToDisplay (0);
        subdivisionAttachment = std::make_unique<SliderAttachment> (processor.apvts, parameterId, delayTimeKnob);
    }
    else
    {
        applyKnobReadout (delayTimeKnob, KnobReadoutKind::milliseconds, {});
        delayTimeAttachment = std::make_unique<SliderAttachment> (processor.apvts, parameterId, delayTimeKnob);
    }

    lastSyncState = syncOn;
    refreshDelayTimeReadout();
}

void BrackwaterAudioProcessorEditor::refreshDelayTimeReadout()
{
    // Both conversions ask for the sync state themselves, so a text never depends on which
    // attachment happened to be made last.
    delayTimeKnob.textFromValueFunction = [this] (double value) {
        return isSyncOn() ? subdivisionNameFor (value) : millisecondsToReadoutText (value);
    };
    delayTimeKnob.valueFromTextFunction = [this] (const juce::String& text) {
        return isSyncOn() ? subdivisionIndexFor (text) : readoutTextToMilliseconds (text);
    };
    delayTimeKnob.updateText();

    // The tempo in use shows beside the note value.
    tempoEntry.refreshVisibility();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::refreshPresetBar()
{
    auto& library = processor.presetLibrary;
    library.refreshPresetList();

    const auto hasPresets = ! library.getPresetNames().isEmpty();
    prevPresetButton.setEnabled (hasPresets);
    nextPresetButton.setEnabled (hasPresets);

    presetNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    presetNameLabel.setText (library.getCurrentPresetName(), juce::dontSendNotification);
}

void BrackwaterAudioProcessorEditor::stepThroughPresets (bool forwards)
{
    auto& library = processor.presetLibrary;
    auto loaded = true;
    performStep ([&] { loaded = forwards ? library.loadNextPreset() : library.loadPreviousPreset(); });

    // A failed step still moves the library onto the file it tried, so the next one goes past it.
    if (! loaded && ! library.getPresetNames().isEmpty())
        showDamagedPreset (library.getPresetNames()[library.getCurrentIndex()]);
}

void BrackwaterAudioProcessorEditor::loadUserPreset (const juce::String& name)
{
    auto& library = processor.presetLibrary;
    auto loaded = true;
    performStep ([&] { loaded = library.loadPreset (library.getPresetNames().indexOf (name)); });

    if (! loaded)
        showDamagedPreset (name);
}

void BrackwaterAudioProcessorEditor::showDamagedPreset (const juce::String& name)
{
    presetNameLabel.setText (name + " is damaged; settings kept", juce::dontSendNotification);
}

juce::File BrackwaterAudioProcessorEditor::proposedPresetFile() const
{
    auto name = processor.presetLibrary.getCurrentPresetName();

    if (name.isEmpty())
        name = unnamedPreset;

    return processor.presetLibrary.getPresetFolder().getChildFile (name).withFileExtension (presetFileExtension);
}

void BrackwaterAudioProcessorEditor::openSaveDialog()
{
    saveChooser = std::make_unique<juce::FileChooser> ("Save Brackwater Preset", proposedPresetFile(),
                                                       juce::String ("*") + presetFileExtension, true, false, nullptr);
    saveChooser->launchAsync (saveDialogFlags, [this] (const juce::FileChooser& chooser) {
        saveDialogFinished (chooser.getResult());
    });
}

void BrackwaterAudioProcessorEditor::openFolderDialog()
{
    folderChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder", processor.presetLibrary.getPresetFolder(),
                                                         juce::String(), true, false, nullptr);
    folderChooser->launchAsync (folderDialogFlags, [this] (const juce::FileChooser& chooser) {
        folderDialogFinished (chooser.getResult());
    });
}

// Only the chosen name reaches the library, which always saves into its own preset folder.
void BrackwaterAudioProcessorEditor::saveDialogFinished (const juce::File& chosenFile)
{
    if (chosenFile != juce::File())
    {
        processor.presetLibrary.savePreset (chosenFile.getFileNameWithoutExtension());
        refreshPresetBar();
    }

    saveChooser.reset();
}

void BrackwaterAudioProcessorEditor::folderDialogFinished (const juce::File& chosenFolder)
{
    if (chosenFolder != juce::File())
    {
        processor.presetLibrary.setPresetFolder (chosenFolder);
        refreshPresetBar();
    }

    folderChooser.reset();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::setZoom (float newZoom)
{
    applyZoom (newZoom);
    EditorZoom::store (processor.presetLibrary, zoom);
}

void BrackwaterAudioProcessorEditor::applyZoom (float newZoom)
{
    zoom = EditorZoom::limited (newZoom);
    const auto window = EditorZoom::windowBounds (zoom);

    if (getLocalBounds() == window)
        resized();
    else
        setSize (window.getWidth(), window.getHeight());
}

bool BrackwaterAudioProcessorEditor::isTempoEntryWanted() const
{
    return isSyncOn() && ! processor.isTempoFromHost();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::performStep (const std::function<void()>& action)
{
    processor.editHistory.perform (action);
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::undo()
{
    processor.editHistory.undo();
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::redo()
{
    processor.editHistory.redo();
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::switchToSet (ABComparison::Set set)
{
    processor.abComparison.switchTo (set);
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::copySet (ABComparison::Set from, ABComparison::Set to)
{
    processor.abComparison.copy (from, to);
    refreshAfterSettingsChange();
}

// The knobs and the sync toggle follow their parameters by themselves; the preset name,
// the A/B switch and the tempo entry are brought up to date here.
void BrackwaterAudioProcessorEditor::refreshAfterSettingsChange()
{
    refreshPresetBar();
    refreshComparisonSwitch();
    tempoEntry.refreshVisibility();
}

void BrackwaterAudioProcessorEditor::refreshComparisonSwitch()
{
    const auto active = processor.abComparison.active();
    setAButton.setToggleState (active == Set::a, juce::dontSendNotification);
    setBButton.setToggleState (active == Set::b, juce::dontSendNotification);
}

//==============================================================================
void BrackwaterAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &presetNameLabel)
    {
        if (! event.mods.isPopupMenu())
            showMenu (createPresetMenu(), juce::PopupMenu::Options().withTargetComponent (&presetNameLabel));

        return;
    }

    // Only the window's own background: a host may offer its menu on the knobs.
    if (event.eventComponent == this && event.mods.isPopupMenu())
        showMenu (createBackgroundMenu(), juce::PopupMenu::Options().withTargetComponent (this).withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 }));
}

bool BrackwaterAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key == undoKey)
        undo();
    else if (key == redoKey || key == otherRedoKey)
        redo();
    else if (key == tapKey && tempoEntry.isVisible())
        tempoEntry.tapNow();
    else
        return false;

    return true;
}

juce::PopupMenu BrackwaterAudioProcessorEditor::createBackgroundMenu()
{
    juce::PopupMenu zoomMenu;

    for (const auto step : EditorZoom::menuSteps)
        zoomMenu.addItem (zoomText (step), true, std::abs (zoom - step) < 0.001f,
                          whileOpen (*this, [step] (BrackwaterAudioProcessorEditor& e) { e.setZoom (step); }));

    const auto& history = processor.editHistory;
    const auto tempoWanted = isTempoEntryWanted();

    juce::PopupMenu menu;
    menu.addSubMenu ("Zoom", zoomMenu);
    menu.addSeparator();
    menu.addItem (menuItem ("Undo", history.canUndo(), whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.undo(); }), undoKey));
    menu.addItem (menuItem ("Redo", history.canRedo(), whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.redo(); }), redoKey));
    menu.addSeparator();
    menu.addItem (menuItem ("Copy A to B", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.copySet (Set::a, Set::b); })));
    menu.addItem (menuItem ("Copy B to A", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.copySet (Set::b, Set::a); })));
    menu.addSeparator();
    menu.addItem (menuItem ("Type Tempo...", tempoWanted, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.tempoEntry.startTyping(); })));
    menu.addItem (menuItem ("Tap Tempo", tempoWanted, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.tempoEntry.tapNow(); }), tapKey));
    menu.addSeparator();
    menu.addItem (menuItem ("Save Preset...", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.openSaveDialog(); })));
    menu.addItem (menuItem ("Choose Preset Folder...", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.openFolderDialog(); })));
    menu.addItem (menuItem ("Open Preset Folder", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) {
                                e.processor.presetLibrary.getPresetFolder().startAsProcess();
                            })));
    menu.addItem (menuItem ("Rescan Preset Folder", true, whileOpen (*this, [] (BrackwaterAudioProcessorEditor& e) { e.refreshPresetBar(); })));
    return menu;
}

// The factory presets, then the user's; the current preset is ticked once, in the user's
// folder when a preset there has its name.
juce::PopupMenu BrackwaterAudioProcessorEditor::createPresetMenu()
{
    auto& library = processor.presetLibrary;
    library.refreshPresetList();
    const auto current = library.getCurrentPresetName();
    const auto userPresets = library.getPresetNames();

    juce::PopupMenu menu;
    menu.addSectionHeader ("Factory");

    for (const auto& name : FactoryPresetList::names())
        menu.addItem (name, true, name == current && ! userPresets.contains (name), whileOpen (*this, [name] (BrackwaterAudioProcessorEditor& e) {
                          e.performStep ([&e, name] { FactoryPresetList::load (name, e.processor.apvts, e.processor.presetLibrary); });
                      }));

    menu.addSectionHeader ("User");

    if (userPresets.isEmpty())
        menu.addItem ("No presets in the folder", false, false, nullptr);

    for (const auto& name : userPresets)
        menu.addItem (name, true, name == current, whileOpen (*this, [name] (BrackwaterAudioProcessorEditor& e) {
                          e.loadUserPreset (name);
                      }));

    return menu;
}

void BrackwaterAudioProcessorEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (options);
}
