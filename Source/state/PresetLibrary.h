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

// The user's presets: files of one folder, listed, stepped through, loaded and saved, and
// the folder remembered between runs in a small settings file. It also holds the name of
// the preset that was loaded or saved last, which the host state carries.
class PresetLibrary
{
public:
    PresetLibrary (juce::AudioProcessorValueTreeState& state,
                   const juce::String& productName,
                   const juce::String& companyName,
                   const juce::String& fileExtension);
    ~PresetLibrary();

    void refreshPresetList();

    bool loadPreset (int index);
    bool loadNextPreset();
    bool loadPreviousPreset();

    // Both return true only when the new content is in place; a failed write leaves an older
    // file of that name and the current preset name as they were.
    bool savePreset (juce::String name);
    bool savePresetToFile (juce::File file);

    bool setPresetFolder (juce::File folder);

    // Safe to call from a host thread while the message thread loads or saves. The arrows then
    // step from the folder's preset of this name, if it has one.
    void setCurrentPresetName (const juce::String& name);
    const juce::String getCurrentPresetName() const;

    const juce::File getPresetFolder() const;

    // Other settings of the plug-in, kept in the same file as the preset folder; empty for
    // a key that holds nothing.
    juce::String getSetting (const juce::String& key) const;
    void setSetting (const juce::String& key, const juce::String& value);
    const juce::StringArray getPresetNames() const;

    // The files behind getPresetNames, in the same order.
    const juce::Array<juce::File> getPresetFiles() const;

    // Where in the list the last step or load left the library (-1 while the list is empty).
    int getCurrentIndex() const { return currentIndex; }

    // The file the settings are kept in.
    juce::File getSettingsFile() const;

private:
    juce::File defaultPresetFolder() const;
    void storePresetName (const juce::String& name);

    juce::AudioProcessorValueTreeState& valueTreeState;
    juce::String productName;
    juce::String companyName;
    juce::String fileExtension;
    juce::File presetFolder;
    juce::Array<juce::File> presetFiles;
    juce::StringArray presetNames;
    int currentIndex = -1;

    mutable std::mutex presetNameMutex;
    juce::String currentPresetName { initPresetName };

    // Set when the name arrives from outside the list (a restored state, a factory preset), so
    // the next look at the list moves the position to the file of that name.
    std::atomic<bool> positionFollowsName { false };

    std::unique_ptr<juce::PropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
