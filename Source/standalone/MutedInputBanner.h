#pragma once

#include "standalone/WarningBanner.h"

#include <functional>

// Across the top of the program's window while its input is muted: the program starts that way,
// since with speakers a live microphone would pick up the echoes and feed them back. Its
// Settings... button opens the audio settings, where the input is unmuted.
class MutedInputBanner : public WarningBanner
{
public:
    explicit MutedInputBanner (std::function<void()> openAudioSettings);

    static constexpr int height = 32;

    void resized() override;

private:
    juce::Rectangle<int> textArea() const override;
    juce::Rectangle<int> buttonArea() const;

    juce::TextButton settingsButton { "Settings..." };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MutedInputBanner)
};
