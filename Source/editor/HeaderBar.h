#pragma once

#include "editor/ChromeButtons.h"
#include "state/ABComparison.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The band across the top of the window: the product logo, the current preset's name (a click
// on it opens the preset menu) between the arrows that step through the preset folder, the A/B
// switch, SAVE and "...". It shows what it is told and reports clicks; the window decides what
// they do. Clicks on the band itself go through to the window.
class HeaderBar : public juce::Component
{
public:
    HeaderBar();
    ~HeaderBar() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    std::function<void (bool forwards)> onStep;
    std::function<void()> onSave;
    std::function<void()> onChooseFolder;
    std::function<void()> onPresetMenu;
    std::function<void (ABComparison::Set)> onSetChosen;

    // The arrows are enabled only when there is a preset to step to.
    void showPreset (const juce::String& name, bool canStep);

    // What the last preset action had to say (a damaged file, a changed value, a failed
    // save), beside the name, until the next preset is shown. The whole text is also the
    // notice's tooltip, for one too long for its two lines.
    void showNotice (const juce::String& text);
    juce::String getNotice() const { return noticeLabel.getText(); }

    void showActiveSet (ABComparison::Set set);

    // The preset menu opens below this.
    juce::Component& presetMenuAnchor() noexcept { return presetNameLabel; }

private:
    friend struct EditorTestAccess;

    void mouseDown (const juce::MouseEvent& event) override;

    std::unique_ptr<juce::Drawable> productLogo;

    ChromeTextButton setAButton;
    ChromeTextButton setBButton;
    ChromeActionButton prevPresetButton;
    ChromeActionButton nextPresetButton;
    ChromeActionButton savePresetButton;
    ChromeActionButton presetFolderButton;
    juce::Label presetNameLabel;
    juce::Label noticeLabel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderBar)
};
