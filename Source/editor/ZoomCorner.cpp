#include "editor/ZoomCorner.h"

#include "editor/ProceduralDarkLookAndFeel.h"

ZoomCorner::ZoomCorner (juce::Component& window, juce::ComponentBoundsConstrainer& windowConstrainer)
    : juce::ResizableCornerComponent (&window, &windowConstrainer)
{
}

ZoomCorner::~ZoomCorner() = default;

void ZoomCorner::paint (juce::Graphics& g)
{
    if (! isMouseOverOrDragging())
        return;

    // Three short diagonals, growing towards the corner, in the accent of a hovered button.
    g.setColour (juce::Colour (Palette::deepAmber));
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    for (const auto fraction : { 0.25f, 0.55f, 0.85f })
        g.drawLine (w * (1.0f - fraction), h - 1.0f, w - 1.0f, h * (1.0f - fraction), 1.0f);
}
