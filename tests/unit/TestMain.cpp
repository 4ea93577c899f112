/*
 * Runs the GoogleTest suite with JUCE initialised and the home and XDG variables pointing into a
 * fresh temporary directory, which is deleted after the run.
 */
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
    // Everything a test writes (settings, presets) lands in a throw-away home, never in
    // the real user's folders.
    juce::File makeThrowAwayHome()
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        char pattern[] = "/tmp/brackwater-test-home-XXXXXX";
        const juce::File home (juce::String (mkdtemp (pattern)));

        for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        {
            const auto path = juce::String (variable) == "HOME" ? home : home.getChildFile (juce::String (variable).toLowerCase());
            path.createDirectory();
            setenv (variable, path.getFullPathName().toRawUTF8(), 1);
        }

        return home;
    }
}

int main (int argc, char** argv)
{
    const auto home = makeThrowAwayHome();
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        // The inner scope shuts JUCE down before its home directory is deleted.
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
