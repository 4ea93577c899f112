/*
 * Builds the band's buttons and labels, lays them out, paints the band with its logo, and turns
 * clicks into calls of the std::function members, each tested first so that an unset one is
 * skipped. Nothing here changes the preset or the active set itself: the owner acts on a click and
 * reports back through showPreset, showNotice and showActiveSet. showPreset empties the notice, so
 * a notice that belongs to a new preset has to be shown after it.
 */
#include "editor/HeaderBar.h"

#include "BinaryData.h"
#include "editor/EditorFrame.h"
#include "editor/ProceduralDarkLookAndFeel.h"

namespace
{
    constexpr int barInsetX = 8;
    constexpr int barInsetY = 4;
    constexpr int rowHeight = 22;
    constexpr int buttonGap = 8;
    // Holds SAVE, the gap and the folder button exactly: 52 + 8 + 30 = 90. If one of them grows,
    // this must grow too, or SAVE, which is cut last, comes out narrower.
    constexpr int rightGroupWidth = 90;
    constexpr int folderButtonWidth = 30;
    constexpr int saveButtonWidth = 52;
    constexpr int arrowButtonWidth = 26;
    // Both arrows with the name between them: 180 - 2 * 26 - 2 * 4 leaves 120 pixels for the name.
    constexpr int arrowGroupWidth = 180;
    constexpr int nameGap = 4;
    constexpr int setButtonWidth = 20;
    constexpr int setButtonGap = 2;
    constexpr int noticeGap = 12;
    constexpr float noticeFontHeight = 12.0f;

    constexpr int productLogoLeft = 15;
    constexpr int productLogoMargin = 12;

    const juce::Colour bandTop { 0xff0a0908 };

    using Set = ABComparison::Set;
}

HeaderBar::HeaderBar()
    : productLogo (EditorFrame::createLogo (BinaryData::logo_svg, BinaryData::logo_svgSize))
{
    setInterceptsMouseClicks (false, true);

    for (const auto& [button, set] : { std::pair { &setAButton, Set::a }, std::pair { &setBButton, Set::b } })
    {
        button->setButtonText (set == Set::a ? "A" : "B");
        button->setTooltip (set == Set::a ? "Settings A" : "Settings B");
        // A click leaves the toggle state alone; showActiveSet sets it on both buttons together.
        button->setClickingTogglesState (false);
        // The init capture gives the lambda its own copy of the set; a structured binding cannot
        // be captured by its plain name before C++20.
        button->onClick = [this, set = set] {
            if (onSetChosen != nullptr)
                onSetChosen (set);
        };
        addAndMakeVisible (button);
    }

    prevPresetButton.setButtonText ("<");
    nextPresetButton.setButtonText (">");
    savePresetButton.setButtonText ("SAVE");
    presetFolderButton.setButtonText ("...");

    prevPresetButton.onClick = [this] {
        if (onStep != nullptr)
            onStep (false);
    };
    nextPresetButton.onClick = [this] {
        if (onStep != nullptr)
            onStep (true);
    };
    savePresetButton.onClick = [this] {
        if (onSave != nullptr)
            onSave();
    };
    presetFolderButton.onClick = [this] {
        if (onChooseFolder != nullptr)
            onChooseFolder();
    };

    presetNameLabel.setJustificationType (juce::Justification::centred);
    presetNameLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::gold));
    presetNameLabel.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // The label receives its own clicks, so the bar listens in on it to get them in mouseDown.
    presetNameLabel.addMouseListener (this, false);

    noticeLabel.setJustificationType (juce::Justification::centredLeft);
    noticeLabel.setColour (juce::Label::textColourId, juce::Colour (Palette::amber));
    noticeLabel.setFont (juce::Font (noticeFontHeight));
    noticeLabel.setMinimumHorizontalScale (1.0f);

    for (auto* component : std::initializer_list<juce::Component*> { &prevPresetButton, &nextPresetButton, &savePresetButton,
                                                                     &presetFolderButton, &presetNameLabel, &noticeLabel })
        addAndMakeVisible (component);
}

HeaderBar::~HeaderBar()
{
    // The label is a member and is still alive here, so the listener is withdrawn before either
    // object goes.
    presetNameLabel.removeMouseListener (this);
}

void HeaderBar::paint (juce::Graphics& g)
{
    const auto band = getLocalBounds();
    g.setGradientFill (juce::ColourGradient (bandTop, 0.0f, (float) band.getY(),
                                             juce::Colour (Palette::ink), 0.0f, (float) band.getBottom(), false));
    g.fillRect (band);

    g.setColour (juce::Colour (Palette::amber).withAlpha (0.3f));
    g.drawHorizontalLine (band.getBottom() - 1, 0.0f, (float) band.getWidth());

    if (productLogo != nullptr)
    {
        const auto logoHeight = band.getHeight() - productLogoMargin;
        // Centres the logo on the band: in a band 40 high it is 40 - 12 = 28 high and starts at 20
        // - 14 = 6.
        const auto logoTop = (float) (band.getY() + band.getHeight() / 2) - (float) logoHeight / 2.0f;
        productLogo->drawWithin (g, { (float) productLogoLeft, logoTop, (float) EditorFrame::logoWidthForHeight (*productLogo, logoHeight), (float) logoHeight },
                                 juce::RectanglePlacement::centred, 1.0f);
    }
}

void HeaderBar::resized()
{
    const auto bar = getLocalBounds().reduced (barInsetX, barInsetY);
    auto row = bar.withTrimmedTop ((bar.getHeight() - rowHeight) / 2).withHeight (rowHeight);

    // Everything on the right is cut from the row's right edge inwards, so the order of these cuts
    // is the order on screen from right to left: folder, SAVE, B, A.
    auto rightGroup = row.removeFromRight (rightGroupWidth);
    presetFolderButton.setBounds (rightGroup.removeFromRight (folderButtonWidth));
    rightGroup.removeFromRight (buttonGap);
    savePresetButton.setBounds (rightGroup.removeFromRight (saveButtonWidth));

    row.removeFromRight (buttonGap);
    setBButton.setBounds (row.removeFromRight (setButtonWidth));
    row.removeFromRight (setButtonGap);
    setAButton.setBounds (row.removeFromRight (setButtonWidth));

    // The arrows and the name between them are centred on the window, not on the bar.
    const auto arrowGroupLeft = (getWidth() - arrowGroupWidth) / 2;
    prevPresetButton.setBounds (arrowGroupLeft, row.getY(), arrowButtonWidth, rowHeight);
    nextPresetButton.setBounds (arrowGroupLeft + arrowGroupWidth - arrowButtonWidth, row.getY(), arrowButtonWidth, rowHeight);

    // In a bar 1080 wide the arrows start at 450 and 604, so the name runs from 480 to 600.
    const auto nameLeft = prevPresetButton.getRight() + nameGap;
    presetNameLabel.setBounds (nameLeft, bar.getY(), juce::jmax (0, nextPresetButton.getX() - nameGap - nameLeft), bar.getHeight());

    // The notice gets what is left between the right arrow and A. In a bar 1080 wide that is 642
    // to 920; in a narrow one the width stops at 0 instead of going negative.
    const auto noticeLeft = nextPresetButton.getRight() + noticeGap;
    noticeLabel.setBounds (noticeLeft, bar.getY(), juce::jmax (0, setAButton.getX() - noticeGap - noticeLeft), bar.getHeight());
}

void HeaderBar::showPreset (const juce::String& name, bool canStep)
{
    prevPresetButton.setEnabled (canStep);
    nextPresetButton.setEnabled (canStep);

    presetNameLabel.setFont (juce::Font (14.0f, juce::Font::bold));
    presetNameLabel.setText (name, juce::dontSendNotification);
    presetNameLabel.setTooltip (name);
    showNotice ({});
}

void HeaderBar::showNotice (const juce::String& text)
{
    noticeLabel.setText (text, juce::dontSendNotification);
    noticeLabel.setTooltip (text);
}

void HeaderBar::showActiveSet (ABComparison::Set set)
{
    // Without dontSendNotification this would run onClick and report a choice that nobody made.
    setAButton.setToggleState (set == Set::a, juce::dontSendNotification);
    setBButton.setToggleState (set == Set::b, juce::dontSendNotification);
}

void HeaderBar::mouseDown (const juce::MouseEvent& event)
{
    // Only a press on the name that is not a popup-menu click opens the preset menu.
    if (event.eventComponent == &presetNameLabel && ! event.mods.isPopupMenu() && onPresetMenu != nullptr)
        onPresetMenu();
}
