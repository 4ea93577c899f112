#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include "state/ConfigLocations.h"

#include <atomic>
#include <mutex>

// Every preset file ends in this, on disk, in the dialogs and in the list.
inline constexpr const char* presetFileExtension = ".bw";

// The name shown while no preset has been loaded or saved.
inline constexpr const char* initPresetName = "Init";

// The folder names Brackwater's presets and settings are kept under.
inline constexpr const char* presetProductName = "Brackwater";
inline constexpr const char* presetCompanyName = "Fernhollow";

// The key the settings file keeps the chosen preset folder under. Header-only, so that the
// render tool reads the same file.
inline constexpr const char* presetFolderSettingKey = "presetPath";

// The user's presets: files of one folder and its sub-folders, listed, stepped through, loaded
// and saved, and the folder remembered between runs in a small settings file. It also holds the
// name of the preset that was loaded or saved last, which the host state carries.
class PresetLibrary
{
public:
    PresetLibrary (juce::AudioProcessorValueTreeState& state,
                   const juce::String& productName,
                   const juce::String& companyName,
                   const juce::String& fileExtension);
    ~PresetLibrary();

    // Lists the presets of the preset folder and of its sub-folders, a folder's own presets
    // before those of its sub-folders, each folder's in natural order.
    void refreshPresetList();

    // Each reading of a file follows one policy (see PresetReading); what it had to change, or
    // why it refused, is kept as the library's notice.
    bool loadPreset (int index);
    bool loadPresetFile (const juce::File& file);

    // The arrows: the next or previous preset in the folder the current one lies in.
    bool loadNextPreset();
    bool loadPreviousPreset();

    // What saving a typed name would do, worked out before anything is written, so a dialog
    // can show it. The typed ".bw" is optional; characters no file name can hold are replaced.
    struct SavePlan
    {
        juce::String name;        // the preset's name as it will be listed
        juce::File target;        // the file it goes to
        juce::String refusal;     // why it cannot be saved; empty when it can
        juce::String replacement; // what the name's characters became, when they had to change
        bool replacesExisting = false;

        bool canSave() const noexcept { return refusal.isEmpty(); }
    };

    SavePlan planSave (const juce::String& typedName, const juce::File& folder) const;

    // True only when the new content is in place. A failed save leaves an older file of that
    // name and the current preset name as they were, and the notice gives the system's reason.
    bool save (const SavePlan& plan);

    // Saves into the preset folder itself, replacing a preset of that name.
    bool savePreset (juce::String name);

    bool setPresetFolder (juce::File folder);

    // Safe to call from a host thread while the message thread loads or saves. The arrows then
    // step from the folder's preset of this name, if it has one.
    void setCurrentPresetName (const juce::String& name);
    const juce::String getCurrentPresetName() const;

    const juce::File getPresetFolder() const;

    // Where a new preset goes: the folder of the preset in use, or the preset folder itself.
    juce::File getSaveFolder() const;

    // The message of the last load or save that had one (damaged, adjusted, not saved), until
    // it is taken. A host may choose a factory program from a thread of its own, so the notice
    // is guarded like the preset name.
    juce::String takeNotice();
    void setNotice (const juce::String& text);

    // Other settings of the plug-in, kept in the same file as the preset folder; empty for
    // a key that holds nothing.
    juce::String getSetting (const juce::String& key) const;
    void setSetting (const juce::String& key, const juce::String& value);
    const juce::StringArray getPresetNames() const;

    // The files behind getPresetNames, in the same order.
    const juce::Array<juce::File> getPresetFiles() const;

    // The folder of each of them, relative to the preset folder, with '/' between levels: empty
    // for the preset folder itself.
    const juce::StringArray getPresetSections() const;

    // Where in the list the last step or load left the library (-1 while the list is empty).
    int getCurrentIndex() const { return currentIndex; }

    // The file the settings are kept in.
    juce::File getSettingsFile() const;

private:
    juce::File defaultPresetFolder() const;
    void storePresetName (const juce::String& name);
    bool step (int direction);
    void selectFile (const juce::File& file);

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String productName;
    juce::String companyName;
    juce::String fileExtension;
    juce::File presetFolder;
    juce::Array<juce::File> presetFiles;
    juce::StringArray presetNames;
    juce::StringArray presetSections;
    int currentIndex = -1;

    mutable std::mutex noticeMutex;
    juce::String notice;

    mutable std::mutex presetNameMutex;
    juce::String currentPresetName { initPresetName };

    // Set when the name arrives from outside the list (a restored state, a factory preset), so
    // the next look at the list moves the position to the file of that name.
    std::atomic<bool> positionFollowsName { false };

    std::unique_ptr<juce::PropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
