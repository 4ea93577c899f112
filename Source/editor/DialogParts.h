#pragma once

#include "editor/ProceduralDarkLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

// The heading and the text field of the window's own dialogs (saving, finding a preset), alike
// in every one of them.
namespace DialogParts
{
    inline constexpr float titleHeight = 15.0f;
    inline constexpr float fieldHeight = 15.0f;

    inline void styleTitle (juce::Label& title, const juce::String& text)
    {
        title.setText (text, juce::dontSendNotification);
        title.setFont (juce::Font (titleHeight, juce::Font::bold));
        title.setColour (juce::Label::textColourId, juce::Colour (Palette::gold));
    }

    inline void styleField (juce::TextEditor& field)
    {
        field.setFont (juce::Font (fieldHeight));
    }
}
