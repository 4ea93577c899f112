#include "EditorTestSupport.h"
#include "standalone/NoDeviceNotice.h"

using namespace EditorTestSupport;

// The standalone program's window, as JUCE builds it: a title bar with an Options button at
// its left and the window's own buttons at its right, and the editor as its content.
class NoDeviceBanner : public EditorTest
{
protected:
    void SetUp() override
    {
        window.setUsingNativeTitleBar (false);
        window.Component::addAndMakeVisible (options);
        options.setBounds (8, 6, 60, window.getTitleBarHeight() - 8);
        window.setContentNonOwned (&openEditor(), true);
    }

    void TearDown() override { window.clearContentComponent(); }

    juce::DocumentWindow window { "Brackwater", juce::Colours::black,
                                  juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false };
    juce::TextButton options { "Options" };
};

// It covered the editor's footer: wholly at 100 %, half of it at 200 %.
TEST_F (NoDeviceBanner, CoversNeitherTheFooterNorAnyButtonAtAnyZoom)
{
    for (const auto zoom : EditorZoom::menuSteps)
    {
        SCOPED_TRACE (zoom);
        editor->setZoom (zoom);
        const auto banner = NoDeviceNotice::bannerArea (window);
        auto& footer = Access::footer (*editor);
        const auto footerInWindow = window.getLocalArea (&footer, footer.getLocalBounds());
        const auto editorInWindow = window.getLocalArea (editor.get(), editor->getLocalBounds());

        EXPECT_FALSE (banner.intersects (footerInWindow)) << banner.toString() << " and " << footerInWindow.toString();
        EXPECT_FALSE (banner.intersects (editorInWindow));
        EXPECT_TRUE (window.getTitleBarArea().contains (banner));

        for (auto* button : std::initializer_list<juce::Component*> { &options, window.getCloseButton(), window.getMinimiseButton() })
            EXPECT_FALSE (banner.intersects (button->getBounds())) << button->getName();

        // Wide enough for its one line even in the smallest window.
        EXPECT_GT (banner.getWidth(), 500);
        EXPECT_EQ (banner.getHeight(), window.getTitleBarHeight());
    }
}
