#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The plug-in's colours, shared by the look and feel, the chrome buttons, the knob
// readouts and the editor's own painting.
namespace Palette
{
    inline constexpr juce::uint32 amber = 0xffffa900;
    inline constexpr juce::uint32 gold = 0xffffc24d;
    inline constexpr juce::uint32 deepAmber = 0xffc98300;
    inline constexpr juce::uint32 cream = 0xfff0e6d2;
    inline constexpr juce::uint32 dangerRed = 0xffcc2a2a;
    inline constexpr juce::uint32 ink = 0xff0c0a09;
    inline constexpr juce::uint32 panel = 0xff12100e;
    inline constexpr juce::uint32 toggleOffBody = 0xff1a1816;
    inline constexpr juce::uint32 knobBodyLow = 0xff161412;
    inline constexpr juce::uint32 knobBodyHigh = 0xff3a342e;
    inline constexpr juce::uint32 knobTrack = 0xff2a2622;
    inline constexpr juce::uint32 outlineGrey = 0xff322e2a;
    inline constexpr juce::uint32 mutedText = 0xff9a948c;
    inline constexpr juce::uint32 labelText = 0xff8a847c;
}

// Amber and gold on near-black charcoal, computed from vector primitives at paint time.
// Beyond JUCE's colour table it holds nothing: no images, caches or random state, so
// one instance can draw any number of knobs and every paint gives the same pixels.
//
// A knob whose component property dangerZoneProperty is true gets a red band over the
// upper half of its travel, brightened where the value has entered it.
class ProceduralDarkLookAndFeel : public juce::LookAndFeel_V4
{
public:
    static constexpr const char* dangerZoneProperty = "dangerZoneKnob";

    ProceduralDarkLookAndFeel();

    void drawToggleButton (juce::Graphics& g,
                           juce::ToggleButton& button,
                           bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics& g,
                       int width,
                       int height,
                       bool isButtonDown,
                       int buttonX,
                       int buttonY,
                       int buttonW,
                       int buttonH,
                       juce::ComboBox& box) override;

    void drawLabel (juce::Graphics& g, juce::Label& label) override;
    juce::Font getLabelFont (juce::Label& label) override;

    void drawRotarySlider (juce::Graphics& g,
                           int x,
                           int y,
                           int width,
                           int height,
                           float sliderPos,
                           float rotaryStartAngle,
                           float rotaryEndAngle,
                           juce::Slider& slider) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProceduralDarkLookAndFeel)
};
