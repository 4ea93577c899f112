#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A strip of the program's window that tells of something the user has to know about its sound:
// one line of dark text on amber, a button at its right end if it has one.
class WarningBanner : public juce::Component
{
public:
    explicit WarningBanner (juce::String textToShow);

    void paint (juce::Graphics& g) override;

protected:
    // The part of the banner left of its own buttons, where the text goes.
    virtual juce::Rectangle<int> textArea() const;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WarningBanner)
};
