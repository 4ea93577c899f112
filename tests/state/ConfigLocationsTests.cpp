#include "StateTestSupport.h"
#include "standalone/ProgramSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    void setConfigHome (const std::optional<juce::String>& value)
    {
        if (value.has_value())
            setenv ("XDG_CONFIG_HOME", value->toRawUTF8(), 1);
        else
            unsetenv ("XDG_CONFIG_HOME");
    }

    juce::StringArray presetNamesIn (const juce::File& folder)
    {
        juce::StringArray names;

        for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.bw"))
            names.add (file.getFileNameWithoutExtension());

        names.sort (true);
        return names;
    }
}

// Every file the plug-in and the program keep lies in the configuration folder: $XDG_CONFIG_HOME
// when it names an absolute path, else ~/.config. With the variable set, the preset folder and
// the program's settings stayed in ~/.config; only the plug-in's settings file followed it.
TEST (ConfigLocations, EveryFileFollowsTheConfigurationFolder)
{
    struct Case
    {
        const char* description;
        std::optional<juce::String> xdgConfigHome; // relative to the home folder when not absolute
        juce::String expectedFolder;               // relative to the home folder
    };

    const StateTestSupport::ScopedFreshHome home;
    const auto homeFolder = home.getHome();
    const std::vector<Case> cases {
        { "XDG_CONFIG_HOME set", homeFolder.getChildFile ("elsewhere/config").getFullPathName(), "elsewhere/config" },
        { "XDG_CONFIG_HOME unset", std::nullopt, ".config" },
        { "XDG_CONFIG_HOME empty", juce::String(), ".config" },
        { "XDG_CONFIG_HOME relative, which is to be ignored", juce::String ("relative/config"), ".config" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        setConfigHome (c.xdgConfigHome);
        const auto folder = homeFolder.getChildFile (c.expectedFolder);

        {
            BrackwaterAudioProcessor processor;
            auto& library = processor.presetLibrary;
            EXPECT_EQ (library.getPresetFolder(), folder.getChildFile ("Fernhollow/Brackwater/Presets"));
            EXPECT_EQ (library.getSettingsFile(), folder.getChildFile ("Fernhollow/Brackwater.settings"));
            EXPECT_FALSE (library.getPresetNames().isEmpty()) << "a new preset folder gets the factory presets";
            ASSERT_TRUE (library.savePreset ("Mine"));
            library.setSetting ("editorZoom", "1.25");

            auto programSettings = ProgramSettings::open ("Brackwater");
            EXPECT_EQ (programSettings->getFile(), folder.getChildFile ("Brackwater.settings"));
            programSettings->setValue ("windowX", 10);
            EXPECT_TRUE (programSettings->saveIfNeeded());
        }

        EXPECT_TRUE (folder.getChildFile ("Fernhollow/Brackwater/Presets/Mine.bw").existsAsFile());
        EXPECT_TRUE (folder.getChildFile ("Fernhollow/Brackwater.settings").loadFileAsString().contains ("editorZoom"));
        EXPECT_TRUE (folder.getChildFile ("Brackwater.settings").loadFileAsString().contains ("windowX"));

        if (c.expectedFolder != ".config")
        {
            EXPECT_FALSE (homeFolder.getChildFile (".config").exists()) << "something was left in ~/.config";
        }

        EXPECT_TRUE (homeFolder.getChildFile (".config").deleteRecursively());
        EXPECT_TRUE (folder.deleteRecursively());
    }
}

// A preset folder made where earlier versions made it, in ~/.config whatever XDG_CONFIG_HOME
// says, holds the user's presets: it stays in use where it lies, is never moved and gets no
// factory presets, until the configuration folder has a preset folder of its own.
TEST (ConfigLocations, AnEarlierPresetFolderStaysInUseAndIsNeverMoved)
{
    const StateTestSupport::ScopedFreshHome home;
    const auto earlier = home.getHome().getChildFile (".config/Fernhollow/Brackwater/Presets");
    const auto current = home.defaultPresetFolder();
    ASSERT_NE (earlier, current);
    ASSERT_TRUE (earlier.createDirectory());
    ASSERT_TRUE (earlier.getChildFile ("Kept.bw").replaceWithText ("<PARAMETERS/>"));

    {
        BrackwaterAudioProcessor processor;
        EXPECT_EQ (processor.presetLibrary.getPresetFolder(), earlier);
        EXPECT_EQ (processor.presetLibrary.getPresetNames(), juce::StringArray ("Kept"));
        ASSERT_TRUE (processor.presetLibrary.savePreset ("Saved Later"));
    }

    EXPECT_EQ (presetNamesIn (earlier), juce::StringArray ("Kept", "Saved Later"));
    EXPECT_FALSE (current.exists());

    ASSERT_TRUE (current.createDirectory());
    ASSERT_TRUE (current.getChildFile ("New.bw").replaceWithText ("<PARAMETERS/>"));
    BrackwaterAudioProcessor afterwards;
    EXPECT_EQ (afterwards.presetLibrary.getPresetFolder(), current);
    EXPECT_EQ (presetNamesIn (earlier), juce::StringArray ("Kept", "Saved Later"));
}
