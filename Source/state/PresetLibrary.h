#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_data_structures/juce_data_structures.h>

#include <mutex>

// Every preset file ends in this, on disk, in the dialogs and in the list.
inline constexpr const char* presetFileExtension = ".bw";

// The name shown while no preset has been loaded or saved.
inline constexpr const char* initPresetName = "Init";

// The folder names Brackwater's presets and settings are kept under.
inline constexpr const char* presetProductName = "Brackwater";
inline constexpr const char* presetCompanyName = "Fernhollow";

// Where a product keeps its presets until the user chooses another folder. Header-only, so
// that the render tool finds the same folder without the plug-in's code.
inline juce::File defaultPresetFolderFor (const juce::String& companyName, const juce::String& productName)
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile (companyName)
        .getChildFile (productName)
        .getChildFile ("Presets");
}

// The settings file that remembers the preset folder the user chose, and the key the folder
// is kept under. Header-only, so that the render tool reads the same file.
inline constexpr const char* presetFolderSettingKey = "presetPath";

inline juce::PropertiesFile::Options presetSettingsOptionsFor (const juce::String& companyName, const juce::String& productName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = "settings";
    options.folderName = companyName;
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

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

    // Safe to call from a host thread while the message thread loads or saves.
    void setCurrentPresetName (const juce::String& name);
    const juce::String getCurrentPresetName() const;

    const juce::File getPresetFolder() const;

    // Other settings of the plug-in, kept in the same file as the preset folder; empty for
    // a key that holds nothing.
    juce::String getSetting (const juce::String& key) const;
    void setSetting (const juce::String& key, const juce::String& value);
    const juce::StringArray getPresetNames() const;

    // Where in the list the last step or load left the library (-1 while the list is empty).
    int getCurrentIndex() const { return currentIndex; }

private:
    juce::File defaultPresetFolder() const;
    juce::PropertiesFile::Options settingsOptions() const;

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

    std::unique_ptr<juce::PropertiesFile> settings;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetLibrary)
};
