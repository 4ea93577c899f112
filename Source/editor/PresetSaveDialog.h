#pragma once

#include "editor/ChromeButtons.h"
#include "state/PresetLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's own save dialog: a name field, and below it what saving that name will do
// (where it goes, which characters a file name cannot hold and what they became, why a name
// cannot be saved), worked out as the name is typed. A name that is already a preset is
// replaced only after a second, explicit "REPLACE", whether or not ".bw" was typed. It covers
// the window while it is open.
class PresetSaveDialog : public juce::Component
{
public:
    using Plan = PresetLibrary::SavePlan;

    struct Callbacks
    {
        std::function<Plan (const juce::String& typedName)> planFor;
        std::function<void (const Plan&)> save;
        std::function<void()> closed;
    };

    explicit PresetSaveDialog (Callbacks callbacks);

    // Shows the dialog with a name proposed, saying which folder the preset goes to.
    void open (const juce::String& proposedName, const juce::String& folderDescription);

    // As the user types, and as the SAVE (or REPLACE) button and Return confirm.
    void typeName (const juce::String& text);
    void confirm();
    void cancel();

    juce::String getStatus() const { return status.getText(); }
    juce::String getConfirmText() const { return confirmButton.getButtonText(); }
    bool canConfirm() const { return confirmButton.isEnabled(); }

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    juce::Rectangle<int> panelBounds() const;
    void showPlan();

    Callbacks callbacks;
    juce::String folder;
    Plan plan;
    bool askingToReplace = false;

    juce::Label title;
    juce::TextEditor nameField;
    juce::Label status;
    ChromeActionButton confirmButton;
    ChromeActionButton cancelButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetSaveDialog)
};
