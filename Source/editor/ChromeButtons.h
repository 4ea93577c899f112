#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The editor's buttons: flat and dark with an amber accent, painted by the buttons
// themselves whatever look and feel is installed. Both draw with the same function; a
// pressed button sits half a pixel lower.

// A toggle that flips with each click and glows amber while it is on.
class ChromeTextButton : public juce::ToggleButton
{
public:
    ChromeTextButton();
    ~ChromeTextButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeTextButton)
};

// A push button; it never shows the toggled-on look, whatever its toggle state.
class ChromeActionButton : public juce::TextButton
{
public:
    ChromeActionButton();
    ~ChromeActionButton() override;

    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChromeActionButton)
};
