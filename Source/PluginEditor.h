#pragma once

#include "PluginProcessor.h"
#include "editor/EditorFooter.h"
#include "editor/EditorZoom.h"
#include "editor/HeaderBar.h"
#include "editor/KnobPanels.h"
#include "editor/PresetBrowser.h"
#include "editor/PresetMenu.h"
#include "editor/PresetSaveDialog.h"
#include "editor/ProceduralDarkLookAndFeel.h"
#include "editor/TempoEntry.h"
#include "editor/ZoomCorner.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in window, composed of the header bar, the knob panels and the footer, with the
// tempo entry inside the panels and the zoom handle in the corner. It wires them to the
// processor: the parameters, the preset library, the edit history and the A/B sets. The whole
// window zooms: the parts are laid out at the design size and drawn scaled.
class BrackwaterAudioProcessorEditor : public juce::AudioProcessorEditor,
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

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    void applyZoom (float newZoom);
    void followResizedZoom (float resizedZoom);
    void followHostSize();
    void parentHierarchyChanged() override;
    bool zoomFitsTheScreen (float candidate) const;

    bool isTempoEntryWanted() const;

    // Runs an action on the settings as one undo step and shows what it did.
    void performStep (const std::function<void()>& action);
    void undo();
    void redo();
    void switchToSet (ABComparison::Set set);
    void copySet (ABComparison::Set from, ABComparison::Set to);
    void refreshAfterSettingsChange();

    juce::PopupMenu createBackgroundMenu();
    juce::PopupMenu createPresetMenu();
    PresetMenu::Rows presetMenuRows();
    void showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options);

    void refreshPresetBar();

    // Each loads a preset as one undo step. What the reading had to say (a damaged file that
    // left the settings as they were, a value it had to change) shows in the preset bar until
    // the next change.
    void stepThroughPresets (bool forwards);
    void loadUserPreset (const juce::File& file);
    void loadFactoryProgram (const juce::String& name);
    void showLibraryNotice();

    juce::File currentUserPresetFile() const;
    std::vector<PresetMenu::UserPreset> userPresets() const;

    void openSaveDialog();
    void openFolderDialog();
    void openPresetBrowser();
    juce::String proposedPresetName() const;
    juce::String describeFolder (const juce::File& folder) const;
    void saveChosenPlan (const PresetLibrary::SavePlan& plan);
    void folderDialogFinished (const juce::File& chosenFolder);

    BrackwaterAudioProcessor& processor;

    // Declared before every component so that it is destroyed after all of them.
    ProceduralDarkLookAndFeel lookAndFeel;

    float zoom = 1.0f;
    EditorZoom::Constrainer zoomConstrainer;

    TempoEntry tempoEntry;
    HeaderBar headerBar;
    KnobPanels knobPanels { processor.apvts, lookAndFeel, tempoEntry };
    EditorFooter footer;
    ZoomCorner zoomCorner { *this, zoomConstrainer };

    PresetSaveDialog saveDialog;
    PresetBrowser presetBrowser;
    std::vector<juce::File> browsedUserFiles;

    // Open dialogs come after the controls they serve, so they go first.
    std::unique_ptr<juce::FileChooser> folderChooser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrackwaterAudioProcessorEditor)
};
