/*
 * Adds a settings button to the warning banner and keeps the text clear of it.
 */
#include "standalone/MutedInputBanner.h"

namespace
{
    const juce::String message { "Input muted: speakers would feed the echoes back into a microphone. "
                                 "Unmute it with headphones on." };

    constexpr int buttonWidth = 96;
    constexpr int buttonMargin = 4;
}

MutedInputBanner::MutedInputBanner (std::function<void()> openAudioSettings)
    : WarningBanner (message)
{
    settingsButton.onClick = std::move (openAudioSettings);
    addAndMakeVisible (settingsButton);
}

void MutedInputBanner::resized()
{
    settingsButton.setBounds (buttonArea());
}

juce::Rectangle<int> MutedInputBanner::buttonArea() const
{
    // In a banner 600 wide the button spans 500 to 596.
    return getLocalBounds().reduced (buttonMargin).removeFromRight (buttonWidth);
}

juce::Rectangle<int> MutedInputBanner::textArea() const
{
    // Ends one margin before the button, so at 496 in that example; both areas follow the banner's
    // current width.
    return getLocalBounds().withRight (buttonArea().getX() - buttonMargin);
}
