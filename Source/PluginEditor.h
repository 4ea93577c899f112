#pragma once

#include "ChromeButtons.h"
#include "KnobReadout.h"
#include "PluginProcessor.h"
#include "ProceduralDarkLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

// The plug-in window: a preset bar, six titled columns of two knobs, a mix column and the
// tempo-sync toggle. Every control is bound to a parameter, so the window keeps no values
// of its own and shows the current settings as soon as it opens.
class BrackwaterAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       private juce::AudioProcessorValueTreeState::Listener
{
public:
    explicit BrackwaterAudioProcessorEditor (BrackwaterAudioProcessor& processorToEdit);
    ~BrackwaterAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // One knob with everything the constructor, the layout and the destructor need to know about it.
    struct KnobSlot
    {
        juce::Slider& knob;
        juce::Label& label;
        std::unique_ptr<SliderAttachment>* attachment; // none for the delay-time knob, bound by tempo sync
        const char* labelText;
        const char* parameterId;
        KnobReadoutKind readoutKind;
        const char* suffix;
        bool dangerZone;
    };

    std::array<KnobSlot, 13> knobSlots();

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    bool isSyncOn() const;
    void updateDelayTimeBinding();
    void refreshDelayTimeReadout();

    void refreshPresetBar();
    void openSaveDialog();
    void openFolderDialog();
    juce::File proposedPresetFile() const;
    void saveDialogFinished (const juce::File& chosenFile);
    void folderDialogFinished (const juce::File& chosenFolder);

    BrackwaterAudioProcessor& processor;

    // Declared before every component so that it is destroyed after all of them.
    ProceduralDarkLookAndFeel lookAndFeel;

    std::unique_ptr<juce::Drawable> productLogo;
    std::unique_ptr<juce::Drawable> makerLogo;

    ChromeTextButton syncButton;
    ChromeActionButton prevPresetButton;
    ChromeActionButton nextPresetButton;
    ChromeActionButton savePresetButton;
    ChromeActionButton presetFolderButton;
    juce::Label presetNameLabel;

    juce::Slider delayTimeKnob, feedbackKnob, duckDepthKnob, releaseKnob, cutoffKnob, hpCutoffKnob,
                 diffusionKnob, dampingKnob, wowSpeedKnob, wowDepthKnob, gritKnob, widthKnob, dryWetKnob;

    juce::Label delayTimeLabel, feedbackLabel, duckDepthLabel, releaseLabel, cutoffLabel, hpCutoffLabel,
                diffusionLabel, dampingLabel, wowSpeedLabel, wowDepthLabel, gritLabel, widthLabel, dryWetLabel;

    // Attachments and open dialogs come after the controls they serve, so they go first.
    std::unique_ptr<ButtonAttachment> syncAttachment;

    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<juce::FileChooser> folderChooser;

    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    std::unique_ptr<SliderAttachment> subdivisionAttachment;

    std::unique_ptr<SliderAttachment> feedbackAttachment, duckDepthAttachment, releaseAttachment,
                                      cutoffAttachment, hpCutoffAttachment, diffusionAttachment,
                                      dampingAttachment, wowSpeedAttachment, wowDepthAttachment,
                                      gritAttachment, widthAttachment, dryWetAttachment;

    bool lastSyncState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrackwaterAudioProcessorEditor)
};
