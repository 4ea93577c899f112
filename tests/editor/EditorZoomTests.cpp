#include "EditorTestSupport.h"
#include "PixelTestSupport.h"

using namespace EditorTestSupport;
using PixelTestSupport::coloursMatch;

namespace
{
    using Bounds = juce::Rectangle<int>;
    using Point = juce::Point<int>;

    // A pixel of the window at 100 % and the pixel that shows the middle of it at a zoom.
    Point scaledPixel (Point designPixel, float zoom)
    {
        return { (int) std::floor (((float) designPixel.x + 0.5f) * zoom), (int) std::floor (((float) designPixel.y + 0.5f) * zoom) };
    }

    struct Probe
    {
        const char* what;
        Point pixel; // at 100 %
    };

    // Places whose colour is flat over several pixels, so a scaled drawing shows it too.
    const std::vector<Probe> probes {
        { "header rule, left", { 5, 55 } },
        { "header rule, middle", { 700, 55 } },
        { "header rule, right", { 1076, 55 } },
        { "first panel's left outline", { 10, 200 } },
        { "first panel's right outline", { 159, 200 } },
        { "mix panel's left outline", { 946, 150 } },
        { "mix panel's bottom outline", { 1000, 291 } },
        { "delay-time knob centre", { 85, 140 } },
        { "feedback knob centre", { 85, 243 } },
        { "mix knob centre", { 1008, 190 } },
    };

    const std::vector<std::pair<float, Bounds>> windowSizes {
        { 0.75f, { 0, 0, 810, 242 } },
        { 1.0f, { 0, 0, 1080, 322 } },
        { 1.25f, { 0, 0, 1350, 402 } },
        { 1.5f, { 0, 0, 1620, 483 } },
        { 1.75f, { 0, 0, 1890, 564 } },
        { 2.0f, { 0, 0, 2160, 644 } },
    };
}

class EditorZoomTest : public EditorTest
{
protected:
    float feedback() { return parameter (ParameterIds::feedback); }
};

TEST_F (EditorZoomTest, EveryMenuSizeGivesTheScaledWindow)
{
    auto& e = openEditor();

    for (const auto& [zoom, window] : windowSizes)
    {
        SCOPED_TRACE (zoom);
        e.setZoom (zoom);
        EXPECT_EQ (e.getLocalBounds(), window);
        EXPECT_FLOAT_EQ (e.getZoom(), zoom);

        // The layout stays at the design size; only the drawing is scaled.
        EXPECT_EQ (Access::knob (e, ParameterIds::feedback).getBounds(), Bounds (49, 209, 72, 76));
        auto& feedbackKnob = Access::knob (e, ParameterIds::feedback);
        EXPECT_EQ (e.getLocalArea (&feedbackKnob, feedbackKnob.getLocalBounds()),
                   Bounds (49, 209, 72, 76).toFloat().transformedBy (juce::AffineTransform::scale ((float) window.getWidth() / 1080.0f, (float) window.getHeight() / 322.0f)).getSmallestIntegerContainer());
    }
}

TEST_F (EditorZoomTest, ZoomOutsideTheRangeIsBroughtIntoIt)
{
    auto& e = openEditor();

    for (const auto& [asked, expected] : std::vector<std::pair<float, float>> {
             { 0.5f, 0.75f }, { 3.0f, 2.0f }, { std::numeric_limits<float>::quiet_NaN(), 1.0f }, { 1.3f, 1.3f } })
    {
        SCOPED_TRACE (asked);
        e.setZoom (asked);
        EXPECT_FLOAT_EQ (e.getZoom(), expected);
        EXPECT_EQ (e.getWidth(), juce::roundToInt (1080.0f * expected));
    }
}

TEST_F (EditorZoomTest, ZoomedPicturesShowTheSameWindowScaled)
{
    auto& e = openEditor();
    const auto design = render (e);

    for (const auto zoom : { 1.5f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        e.setZoom (zoom);
        const auto picture = render (e);
        ASSERT_EQ (picture.getBounds(), EditorZoom::windowBounds (zoom));

        for (const auto& probe : probes)
        {
            SCOPED_TRACE (probe.what);
            const auto scaled = scaledPixel (probe.pixel, zoom);
            EXPECT_TRUE (coloursMatch (picture.getPixelAt (scaled.x, scaled.y), design.getPixelAt (probe.pixel.x, probe.pixel.y), 8))
                << " at " << scaled.toString();
        }
    }
}

// Drawn from vectors at the window's size: the one-pixel header rule is two sharp rows at
// 200 %, with no blur above or below as a stretched picture would have.
TEST_F (EditorZoomTest, LinesStaySharpAtDoubleSize)
{
    auto& e = openEditor();
    e.setZoom (2.0f);
    const auto picture = render (e);

    for (const auto x : { 10, 600, 2150 })
    {
        SCOPED_TRACE (x);
        EXPECT_TRUE (coloursMatch (picture.getPixelAt (x, 110), picture.getPixelAt (x, 111), 2));
        EXPECT_GT (picture.getPixelAt (x, 110).getRed(), picture.getPixelAt (x, 109).getRed() + 40);
        EXPECT_GT (picture.getPixelAt (x, 111).getRed(), picture.getPixelAt (x, 112).getRed() + 40);
    }
}

TEST_F (EditorZoomTest, DraggingAtTheScaledKnobPositionMovesThatKnob)
{
    auto& e = openEditor();
    auto& feedbackKnob = Access::knob (e, ParameterIds::feedback);
    const Point designCentre { 85, 247 };

    for (const auto zoom : { 1.0f, 1.5f, 2.0f })
    {
        SCOPED_TRACE (zoom);
        setParameter (ParameterIds::feedback, 0.25f);
        e.setZoom (zoom);
        const auto centre = (designCentre.toFloat() * zoom).roundToInt();

        EXPECT_EQ (dragInWindow (e, centre, centre - Point (0, 60), 6), &feedbackKnob);
        EXPECT_GT (feedback(), 0.3f);
    }

    // At 200 % the knob's unscaled position shows something else, and leaves it alone.
    setParameter (ParameterIds::feedback, 0.25f);
    EXPECT_NE (dragInWindow (e, designCentre, designCentre - Point (0, 60), 6), &feedbackKnob);
    EXPECT_FLOAT_EQ (feedback(), 0.25f);
}

TEST_F (EditorZoomTest, TheCornerHandleResizesAtTheWindowsProportions)
{
    auto& e = openEditor();
    auto& corner = Access::zoomCorner (e);
    EXPECT_EQ (corner.getBounds(), Bounds (1070, 312, 10, 10));

    EXPECT_EQ (dragInWindow (e, { 1077, 319 }, { 1077 + 270, 319 + 80 }, 5), &corner);
    EXPECT_FLOAT_EQ (e.getZoom(), 1.25f);
    EXPECT_EQ (e.getLocalBounds(), Bounds (0, 0, 1350, 402));
    EXPECT_EQ (corner.getBounds(), Bounds (1340, 392, 10, 10));

    // Beyond either end of the range the window stops at it.
    dragInWindow (e, { 1347, 399 }, { 4000, 1200 }, 3);
    EXPECT_EQ (e.getLocalBounds(), Bounds (0, 0, 2160, 644));

    // At the small end the proportions round to a pixel more than the smallest menu size.
    dragInWindow (e, { 2157, 641 }, { 10, 10 }, 3);
    EXPECT_NEAR (e.getZoom(), 0.75f, 0.005f);
    EXPECT_NEAR (e.getWidth(), 810, 2);
    EXPECT_EQ (e.getHeight(), 242);

    // The size the drag ended at is the one remembered.
    const auto draggedZoom = e.getZoom();
    editor.reset();
    EXPECT_NEAR (openEditor().getZoom(), draggedZoom, 1.0e-3f);
}

TEST_F (EditorZoomTest, ZoomIsRememberedByTheNextWindowAndTheNextSession)
{
    openEditor().setZoom (1.5f);
    editor.reset();

    EXPECT_EQ (openEditor().getLocalBounds(), Bounds (0, 0, 1620, 483));
    editor.reset();

    BrackwaterAudioProcessor nextSession;
    const std::unique_ptr<juce::AudioProcessorEditor> nextWindow (nextSession.createEditor());
    EXPECT_EQ (nextWindow->getLocalBounds(), Bounds (0, 0, 1620, 483));
    EXPECT_TRUE (home.settingsFile().loadFileAsString().contains ("editorZoom"));
}

TEST_F (EditorZoomTest, AnUnusableRememberedZoomOpensAtAUsableOne)
{
    for (const auto& [stored, expected] : std::vector<std::pair<const char*, float>> {
             { "abc", 1.0f }, { "", 1.0f }, { "-2", 1.0f }, { "9", 2.0f }, { "0.1", 0.75f }, { "1.75", 1.75f } })
    {
        SCOPED_TRACE (stored);
        processor.presetLibrary.setSetting ("editorZoom", stored);
        EXPECT_FLOAT_EQ (openEditor().getZoom(), expected);
        editor.reset();
    }
}

// A host's display scale is a transform on the whole window; the user's zoom multiplies it.
TEST_F (EditorZoomTest, TheHostsDisplayScaleMultipliesTheZoom)
{
    auto& e = openEditor();
    juce::Component hostWindow;
    hostWindow.addAndMakeVisible (e);

    for (const auto& [hostScale, zoom, physical] : std::vector<std::tuple<float, float, Bounds>> {
             { 1.5f, 1.0f, { 0, 0, 1620, 483 } }, { 2.0f, 1.0f, { 0, 0, 2160, 644 } }, { 1.5f, 2.0f, { 0, 0, 3240, 966 } } })
    {
        SCOPED_TRACE (juce::String (hostScale) + " x " + juce::String (zoom));
        e.setScaleFactor (hostScale);
        e.setZoom (zoom);
        EXPECT_EQ (e.getBoundsInParent(), physical);
    }

    hostWindow.removeChildComponent (&e);
}

// Under the sanitizers a window that left anything behind shows as a leak or a use after free.
TEST_F (EditorZoomTest, OpensZoomsAndClosesAHundredTimes)
{
    for (auto round = 0; round < 100; ++round)
    {
        SCOPED_TRACE (round);
        auto& e = openEditor();
        e.setZoom (EditorZoom::menuSteps[(size_t) round % EditorZoom::menuSteps.size()]);

        if (round % 10 == 0)
        {
            EXPECT_EQ (render (e).getBounds(), e.getLocalBounds());
        }

        editor.reset();
    }

    EXPECT_FLOAT_EQ (openEditor().getZoom(), EditorZoom::menuSteps[99 % EditorZoom::menuSteps.size()]);
}

// Writes the window at 200 % as a PNG when BRACKWATER_EDITOR_PICTURE_200 names a file; the
// project's docs/editor-200.png is made this way.
TEST_F (EditorZoomTest, WritesTheDoubleSizePictureWhenAsked)
{
    const auto* target = std::getenv ("BRACKWATER_EDITOR_PICTURE_200");

    if (target == nullptr)
        GTEST_SKIP() << "BRACKWATER_EDITOR_PICTURE_200 is not set";

    auto& e = openEditor();
    e.setZoom (2.0f);
    const auto picture = render (e);
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (target);
    file.deleteFile();

    {
        juce::FileOutputStream stream (file);
        ASSERT_TRUE (stream.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, stream));
    }

    EXPECT_EQ (juce::ImageFileFormat::loadFrom (file).getBounds(), juce::Rectangle<int> (0, 0, 2160, 644));
}

// Hosts that let the user drag a plug-in window's edge (Ardour, Reaper, Bitwig) ask the editor
// whether it may be resized and within which limits; it said no, so only the corner handle
// and the menu could change its size.
// JUCE's standalone window moves the editor below its notice that the input is muted by
// setting the editor's bounds through its constrainer; the editor sat on under the notice,
// its header hidden.
TEST_F (EditorZoomTest, BoundsSetThroughTheConstrainerMoveTheEditorToTheirPlace)
{
    auto& e = openEditor();
    juce::Component window;
    window.setSize (2400, 800);
    window.addAndMakeVisible (e);

    e.setZoom (1.5f);
    const auto below = e.getBounds().withPosition (0, 36);
    e.setBoundsConstrained (below);

    EXPECT_EQ (e.getBounds(), below);
    EXPECT_NEAR (e.getZoom(), 1.5f, 1.0e-4f);
    window.removeChildComponent (&e);
}

TEST_F (EditorZoomTest, HostsMayResizeTheWindowAtItsProportionsWithinTheZoomRange)
{
    auto& e = openEditor();
    EXPECT_TRUE (e.isResizable());

    auto* constrainer = e.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (Bounds (0, 0, constrainer->getMinimumWidth(), constrainer->getMinimumHeight()), EditorZoom::windowBounds (EditorZoom::smallest));
    EXPECT_EQ (Bounds (0, 0, constrainer->getMaximumWidth(), constrainer->getMaximumHeight()), EditorZoom::windowBounds (EditorZoom::largest));
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 1080.0 / 322.0, 1.0e-9);

    // A size the host proposes comes back at the design's proportions, within the range.
    for (const auto& proposed : { Bounds (0, 0, 1500, 600), Bounds (0, 0, 5000, 1000), Bounds (0, 0, 300, 100) })
    {
        SCOPED_TRACE (proposed.toString());
        auto checked = proposed;
        constrainer->checkBounds (checked, e.getBounds(), {}, false, false, true, true);
        EXPECT_NEAR ((double) checked.getWidth() / checked.getHeight(), 1080.0 / 322.0, 0.01);
        EXPECT_GE (checked.getWidth(), 810);
        EXPECT_LE (checked.getWidth(), 2160);
    }

    // The host then sets the size, and the zoom, the layout and the remembered zoom follow.
    for (const auto& [size, zoom] : std::vector<std::pair<Bounds, float>> {
             { { 0, 0, 1620, 483 }, 1.5f }, { { 0, 0, 810, 242 }, 0.75f }, { { 0, 0, 2160, 644 }, 2.0f }, { { 0, 0, 1500, 447 }, 1500.0f / 1080.0f } })
    {
        SCOPED_TRACE (size.toString());
        e.setSize (size.getWidth(), size.getHeight());

        EXPECT_NEAR (e.getZoom(), zoom, 1.0e-4f);
        EXPECT_EQ (e.getLocalBounds(), size);
        EXPECT_NEAR (EditorZoom::stored (processor.presetLibrary), zoom, 1.0e-3f);

        auto& feedbackKnob = Access::knob (e, ParameterIds::feedback);
        EXPECT_EQ (feedbackKnob.getBounds(), Bounds (49, 209, 72, 76));
        const auto shown = e.getLocalArea (&feedbackKnob, feedbackKnob.getLocalBounds());
        EXPECT_NEAR (shown.getX(), 49.0f * zoom, 1.5f);
        EXPECT_NEAR (shown.getWidth(), 72.0f * zoom, 1.5f);
        EXPECT_EQ (Access::zoomCorner (e).getBounds().getBottomRight(), size.getBottomRight());
    }

    // A wrapper that resizes through the constrainer lands on a zoom of the range as well.
    e.setBoundsConstrained ({ 0, 0, 1404, 300 });
    EXPECT_NEAR (e.getZoom(), 1.3f, 1.0e-3f);
    EXPECT_EQ (e.getLocalBounds(), EditorZoom::windowBounds (1.3f));
    EXPECT_NEAR (EditorZoom::stored (processor.presetLibrary), 1.3f, 1.0e-3f);
}
