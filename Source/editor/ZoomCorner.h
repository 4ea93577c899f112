#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The handle in the window's bottom-right corner that resizes the whole window. It shows
// itself only while the mouse is over it, so the window at rest looks as it always did;
// the resize cursor tells the user it is there.
class ZoomCorner : public juce::ResizableCornerComponent
{
public:
    ZoomCorner (juce::Component& window, juce::ComponentBoundsConstrainer& windowConstrainer);
    ~ZoomCorner() override;

    static constexpr int size = 10;

private:
    void paint (juce::Graphics& g) override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZoomCorner)
};
