#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The strip along the bottom of the window: a rule, the caption and the maker's logo at the
// right. It only paints; clicks on it go through to the window.
class EditorFooter : public juce::Component
{
public:
    EditorFooter();
    ~EditorFooter() override;

    void paint (juce::Graphics& g) override;

private:
    friend struct EditorTestAccess;

    std::unique_ptr<juce::Drawable> makerLogo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFooter)
};
