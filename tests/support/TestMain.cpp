#include "ThrowAwayHome.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

int main (int argc, char** argv)
{
    // Everything a test writes (settings, presets) lands in a throw-away home, never in
    // the real user's folders.
    const auto home = makeThrowAwayHome ("test");
    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juceInitialiser;
        result = RUN_ALL_TESTS();
    }

    home.deleteRecursively();
    return result;
}
