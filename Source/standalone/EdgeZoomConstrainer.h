#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// The program window's outer edges and corners zoom the editor inside it: the window keeps the
// editor's proportions and stays between its smallest and largest zoom, its edges stop at the
// screen's, and the zoom the user dragged to is the editor's own (remembered when the drag
// ends, as a drag of the editor's corner handle is). The editor is asked for that zoom first,
// and the window follows the editor, so the two never differ in size.
class EdgeZoomConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    // Finds the editor in the window as it is now: the window may rebuild its content.
    explicit EdgeZoomConstrainer (std::function<juce::AudioProcessorEditor*()> findEditor);

    void checkBounds (juce::Rectangle<int>& bounds,
                      const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits,
                      bool isStretchingTop,
                      bool isStretchingLeft,
                      bool isStretchingBottom,
                      bool isStretchingRight) override;
    void applyBoundsToComponent (juce::Component& window, juce::Rectangle<int> bounds) override;
    void resizeStart() override;
    void resizeEnd() override;

private:
    juce::ComponentBoundsConstrainer* editorConstrainer() const;

    std::function<juce::AudioProcessorEditor*()> editorNow;
    bool keepsRightEdge = false;
    bool keepsBottomEdge = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EdgeZoomConstrainer)
};
