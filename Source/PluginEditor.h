#pragma once

#include "editor/ChromeButtons.h"
#include "editor/EditorZoom.h"
#include "editor/KnobReadout.h"
#include "PluginProcessor.h"
#include "editor/ProceduralDarkLookAndFeel.h"
#include "editor/TempoEntry.h"
#include "editor/ZoomCorner.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <stdexcept>
#include <string_view>

// The plug-in window: a preset bar, six titled columns of two knobs, a mix column and the
// tempo-sync toggle. Every control is bound to a parameter, so the window keeps no values
// of its own and shows the current settings as soon as it opens. The whole window zooms:
// the layout is always worked out at the design size and drawn scaled.
class BrackwaterAudioProcessorEditor : public juce::AudioProcessorEditor,
                                       private juce::AudioProcessorValueTreeState::Listener,
                                       private juce::ChangeListener
{
public:
    explicit BrackwaterAudioProcessorEditor (BrackwaterAudioProcessor& processorToEdit);
    ~BrackwaterAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    void mouseDown (const juce::MouseEvent& event) override;
    bool keyPressed (const juce::KeyPress& key) override;

    float getZoom() const noexcept { return zoom; }

    // Resizes the window to a zoom and remembers it for the next window and session.
    void setZoom (float newZoom);

private:
    friend struct EditorTestAccess;

    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    enum class Place
    {
        upper,
        lower
    };

    // Where a knob sits and how it reads out; its label text is the parameter's editor label.
    struct KnobSpec
    {
        const char* parameterId;
        KnobReadoutKind readoutKind;
        const char* suffix;
        int column; // 0 to 5 from the left; mixColumn for the output column
        Place place;
        bool dangerZone;
    };

    static constexpr int mixColumn = 6;

    // In declaration order, which is also the order the knobs are added to the window in.
    // clang-format off
    static constexpr std::array<KnobSpec, 13> knobSpecs { {
        { ParameterIds::delayTime, KnobReadoutKind::milliseconds, "",    0,         Place::upper, false },
        { ParameterIds::feedback,  KnobReadoutKind::percent,      "",    0,         Place::lower, true },
        { ParameterIds::duckDepth, KnobReadoutKind::percent,      "",    5,         Place::upper, false },
        { ParameterIds::release,   KnobReadoutKind::seconds,      "",    5,         Place::lower, false },
        { ParameterIds::cutoff,    KnobReadoutKind::decimal6,     " Hz", 1,         Place::upper, false },
        { ParameterIds::hpCutoff,  KnobReadoutKind::decimal6,     " Hz", 1,         Place::lower, false },
        { ParameterIds::diffusion, KnobReadoutKind::percent,      "",    3,         Place::upper, false },
        { ParameterIds::damping,   KnobReadoutKind::decimal6,     " Hz", 3,         Place::lower, false },
        { ParameterIds::wowSpeed,  KnobReadoutKind::decimal6,     " Hz", 4,         Place::upper, false },
        { ParameterIds::wowDepth,  KnobReadoutKind::percent,      "",    4,         Place::lower, false },
        { ParameterIds::grit,      KnobReadoutKind::percent,      "",    2,         Place::upper, true },
        { ParameterIds::width,     KnobReadoutKind::percent,      "",    2,         Place::lower, false },
        { ParameterIds::dryWet,    KnobReadoutKind::percent,      "",    mixColumn, Place::upper, false },
    } };
    // clang-format on

    // One knob's components. The attachment comes last, so it goes before the controls it
    // serves; the delay-time knob has none of its own, tempo sync binds it.
    struct Knob
    {
        juce::Slider slider;
        juce::Label label;
        std::unique_ptr<SliderAttachment> attachment;
    };

    static constexpr size_t knobIndex (std::string_view parameterId)
    {
        for (size_t i = 0; i < knobSpecs.size(); ++i)
            if (parameterId == knobSpecs[i].parameterId)
                return i;

        throw std::invalid_argument ("no knob for this parameter");
    }

    void parameterChanged (const juce::String& parameterId, float newValue) override;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void layOut (juce::Rectangle<int> bounds);
    void applyZoom (float newZoom);

    bool isTempoEntryWanted() const;

    // Runs an action on the settings as one undo step and shows what it did.
    void performStep (const std::function<void()>& action);
    void undo();
    void redo();
    void switchToSet (ABComparison::Set set);
    void copySet (ABComparison::Set from, ABComparison::Set to);
    void refreshAfterSettingsChange();
    void refreshComparisonSwitch();

    juce::PopupMenu createBackgroundMenu();
    juce::PopupMenu createPresetMenu();
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options);

    bool isSyncOn() const;
    void updateDelayTimeBinding();
    void refreshDelayTimeReadout();

    void refreshPresetBar();

    // Each loads one of the user's presets as one undo step. A file that cannot be read leaves
    // the settings as they were, and the preset bar names it as damaged until the next change.
    void stepThroughPresets (bool forwards);
    void loadUserPreset (const juce::String& name);
    void showDamagedPreset (const juce::String& name);

    void openSaveDialog();
    void openFolderDialog();
    juce::File proposedPresetFile() const;
    void saveDialogFinished (const juce::File& chosenFile);
    void folderDialogFinished (const juce::File& chosenFolder);

    BrackwaterAudioProcessor& processor;

    // Declared before every component so that it is destroyed after all of them.
    ProceduralDarkLookAndFeel lookAndFeel;

    float zoom = 1.0f;
    EditorZoom::Constrainer zoomConstrainer;

    std::unique_ptr<juce::Drawable> productLogo;
    std::unique_ptr<juce::Drawable> makerLogo;

    ChromeTextButton syncButton;
    ChromeActionButton prevPresetButton;
    ChromeActionButton nextPresetButton;
    ChromeActionButton savePresetButton;
    ChromeActionButton presetFolderButton;
    juce::Label presetNameLabel;

    ChromeTextButton setAButton;
    ChromeTextButton setBButton;
    TempoEntry tempoEntry;
    ZoomCorner zoomCorner { *this, zoomConstrainer };

    // At the same places as their specs in knobSpecs.
    std::array<Knob, knobSpecs.size()> knobs;

    // Tempo sync rebinds this knob, so the editor treats it apart from the rest.
    juce::Slider& delayTimeKnob = knobs[knobIndex (ParameterIds::delayTime)].slider;

    // Attachments and open dialogs come after the controls they serve, so they go first.
    std::unique_ptr<ButtonAttachment> syncAttachment;

    std::unique_ptr<juce::FileChooser> saveChooser;
    std::unique_ptr<juce::FileChooser> folderChooser;

    std::unique_ptr<SliderAttachment> delayTimeAttachment;
    std::unique_ptr<SliderAttachment> subdivisionAttachment;

    bool lastSyncState = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrackwaterAudioProcessorEditor)
};
