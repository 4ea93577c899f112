/*
 * Checks where the program's settings file ends up when it is opened, depending on which files
 * already exist. Each case gets a fresh home and its own XDG_CONFIG_HOME, plants files that carry
 * a marker text, and opens the settings once. The marker then tells which of the planted files was
 * used, and the earlier path shows whether that file was moved or left.
 */
#include "StateTestSupport.h"
#include "standalone/ProgramSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace
{
    const juce::String productName { "Brackwater" };
    const juce::String markerKey { "filterState" };

    // The ASSERT leaves just this helper when saving fails; the calling test goes on with the
    // failure recorded.
    void writeSettings (const juce::File& file, const juce::String& marker)
    {
        juce::PropertiesFile::Options options;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        juce::PropertiesFile settings (file, options);
        settings.setValue (markerKey, marker);
        ASSERT_TRUE (settings.save());
    }

    // Reads the XML directly, so checking the file does not involve ProgramSettings. A missing
    // file, unreadable XML and an absent key all give an empty string.
    juce::String markerIn (const juce::File& file)
    {
        const auto xml = juce::parseXML (file);
        const auto* value = xml != nullptr ? xml->getChildByAttribute ("name", markerKey) : nullptr;
        return value != nullptr ? value->getStringAttribute ("val") : juce::String();
    }
}

// The program kept its settings in ~/.config whatever XDG_CONFIG_HOME said. A file found there
// moves into the configuration folder the first time the program runs, unless that folder holds
// one already; ~/.config itself, which holds other programs' files, stays.
TEST (ProgramSettings, AFileInTheEarlierPlaceMovesOnce)
{
    struct Case
    {
        const char* description;
        std::optional<juce::String> earlierMarker;
        std::optional<juce::String> currentMarker;
        // Makes the earlier and current paths the same file, so earlierRemains is true there
        // although nothing was left behind.
        bool configHomeIsDotConfig;
        juce::String expectedMarker;
        bool earlierRemains;
    };

    const std::vector<Case> cases {
        { "only the earlier place holds one", "earlier", std::nullopt, false, "earlier", false },
        { "both places hold one", "earlier", "current", false, "current", true },
        { "the configuration folder is ~/.config", "earlier", std::nullopt, true, "earlier", true },
        { "neither holds one", std::nullopt, std::nullopt, false, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.description);
        const StateTestSupport::ScopedFreshHome home;
        const auto dotConfig = home.getHome().getChildFile (".config");
        const auto earlier = dotConfig.getChildFile ("Brackwater.settings");
        const auto configFolder = c.configHomeIsDotConfig ? dotConfig : home.getHome().getChildFile ("xdg_config_home");
        // Has to come before open(), since the variable decides which folder is expected.
        setenv ("XDG_CONFIG_HOME", configFolder.getFullPathName().toRawUTF8(), 1);
        const auto current = configFolder.getChildFile ("Brackwater.settings");

        if (c.earlierMarker.has_value())
            writeSettings (earlier, *c.earlierMarker);

        if (c.currentMarker.has_value())
            writeSettings (current, *c.currentMarker);

        const auto settings = ProgramSettings::open (productName);
        EXPECT_EQ (settings->getFile(), current);
        // With no file planted, the expected marker is empty, which is also what getValue returns
        // for a missing key.
        EXPECT_EQ (settings->getValue (markerKey), c.expectedMarker);
        EXPECT_EQ (earlier.existsAsFile(), c.earlierRemains);
        // With no earlier file planted, nothing here has created ~/.config, so its absence is
        // accepted.
        EXPECT_TRUE (dotConfig.isDirectory() || ! c.earlierMarker.has_value());

        if (c.earlierRemains && c.earlierMarker.has_value())
        {
            // When both places hold a file, open() yields "current" while the earlier file must
            // still say "earlier", so it was neither merged nor overwritten.
            EXPECT_EQ (markerIn (earlier), *c.earlierMarker);
        }
    }
}
