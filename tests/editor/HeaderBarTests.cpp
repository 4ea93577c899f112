#include "EditorTestSupport.h"
#include "PixelTestSupport.h"

using namespace EditorTestSupport;

namespace
{
    using Bounds = juce::Rectangle<int>;
    using Set = ABComparison::Set;
}

// The bar alone, at the size the window gives it at 100 %.
class EditorHeaderBar : public ::testing::Test
{
protected:
    void SetUp() override { bar.setBounds (0, 8, 1080, 48); }

    HeaderBar bar;
};

TEST_F (EditorHeaderBar, PlacesItsControlsInTheBand)
{
    const std::vector<std::pair<juce::Component*, Bounds>> places {
        { &Access::prevPresetButton (bar), { 450, 13, 26, 22 } },
        { &Access::presetNameLabel (bar), { 480, 4, 120, 40 } },
        { &Access::nextPresetButton (bar), { 604, 13, 26, 22 } },
        { &Access::setButton (bar, Set::a), { 932, 13, 20, 22 } },
        { &Access::setButton (bar, Set::b), { 954, 13, 20, 22 } },
        { &Access::savePresetButton (bar), { 982, 13, 52, 22 } },
        { &Access::presetFolderButton (bar), { 1042, 13, 30, 22 } },
    };

    for (const auto& [control, bounds] : places)
    {
        SCOPED_TRACE (control->getName() + " " + bounds.toString());
        EXPECT_EQ (control->getBounds(), bounds);
        EXPECT_TRUE (control->isVisible());
    }

    // The name and its arrows stay centred on a wider bar.
    bar.setSize (1620, 48);
    EXPECT_EQ (Access::presetNameLabel (bar).getBounds().getCentreX(), 810);
}

TEST_F (EditorHeaderBar, ReportsEachClickToTheWindow)
{
    juce::StringArray heard;
    bar.onStep = [&] (bool forwards) { heard.add (forwards ? "next" : "previous"); };
    bar.onSave = [&] { heard.add ("save"); };
    bar.onChooseFolder = [&] { heard.add ("folder"); };
    bar.onSetChosen = [&] (Set set) { heard.add (set == Set::a ? "A" : "B"); };
    bar.onPresetMenu = [&] { heard.add ("menu"); };
    bar.showPreset ("Dub Echo", true);

    for (auto* button : std::initializer_list<juce::Button*> { &Access::prevPresetButton (bar), &Access::nextPresetButton (bar),
                                                               &Access::savePresetButton (bar), &Access::presetFolderButton (bar),
                                                               &Access::setButton (bar, Set::b), &Access::setButton (bar, Set::a) })
        click (*button);

    // The bar hears the name's clicks as its mouse listener; a right-click there is not a
    // request for the preset menu.
    auto& name = Access::presetNameLabel (bar);
    auto& listener = static_cast<juce::MouseListener&> (bar);
    listener.mouseDown (mouseEvent (name, { 10.0f, 10.0f }, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), false));
    listener.mouseDown (mouseEvent (name, { 10.0f, 10.0f }, { 10.0f, 10.0f }, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier), false));

    EXPECT_EQ (heard, juce::StringArray ({ "previous", "next", "save", "folder", "B", "A", "menu" }));

    // The A/B buttons show the set the window says is active, not their own clicks.
    EXPECT_FALSE (Access::setButton (bar, Set::a).getToggleState());
    bar.showActiveSet (Set::b);
    EXPECT_TRUE (Access::setButton (bar, Set::b).getToggleState());
    EXPECT_FALSE (Access::setButton (bar, Set::a).getToggleState());
}

TEST_F (EditorHeaderBar, ShowsThePresetAndANoticeBesideIt)
{
    bar.showPreset ("Dub Echo", true);
    EXPECT_EQ (Access::presetNameLabel (bar).getText(), "Dub Echo");
    EXPECT_TRUE (Access::prevPresetButton (bar).isEnabled());

    bar.showNotice ("Broken is damaged; settings kept");
    EXPECT_EQ (Access::presetNameLabel (bar).getText(), "Dub Echo");
    EXPECT_EQ (bar.getNotice(), "Broken is damaged; settings kept");

    // Beside the arrows, in the room before the A/B switch.
    auto& notice = Access::noticeLabel (bar);
    EXPECT_GE (notice.getX(), Access::nextPresetButton (bar).getRight());
    EXPECT_LE (notice.getRight(), Access::setButton (bar, ABComparison::Set::a).getX());
    EXPECT_EQ (notice.getTooltip(), "Broken is damaged; settings kept");

    // With nothing in the folder there is nothing to step to.
    bar.showPreset ("Init", false);
    EXPECT_EQ (Access::presetNameLabel (bar).getText(), "Init");
    EXPECT_EQ (bar.getNotice(), juce::String());
    EXPECT_FALSE (Access::prevPresetButton (bar).isEnabled());
    EXPECT_FALSE (Access::nextPresetButton (bar).isEnabled());
}

// The band itself takes no clicks, so a right-click on it reaches the window's menu.
TEST_F (EditorHeaderBar, LetsClicksOnTheBandThrough)
{
    EXPECT_FALSE (bar.hitTest (300, 24));
    EXPECT_TRUE (bar.hitTest (460, 20));
}

TEST_F (EditorHeaderBar, PaintsTheBandTheRuleAndTheLogo)
{
    const auto picture = PixelTestSupport::paintComponent (bar, juce::Colours::white);

    // The rule along the bottom row, amber at 0.3 over the band's dark bottom.
    EXPECT_TRUE (PixelTestSupport::pixelMatches (picture, 700, 47, PixelTestSupport::over (juce::Colour (0xff0c0a09), juce::Colour (0xffffa900).withAlpha (0.3f)), 3));
    EXPECT_LT (picture.getPixelAt (700, 20).getRed(), 20);

    // The logo's amber fills its box at the left and stays there.
    auto amberLeft = 0, amberElsewhere = 0;

    for (auto y = 0; y < 47; ++y)
        for (auto x = 0; x < 440; ++x)
            if (const auto c = picture.getPixelAt (x, y); c.getRed() > 150 && c.getBlue() < 60)
                (Bounds (15, 6, 131, 36).contains (x, y) ? amberLeft : amberElsewhere)++;

    EXPECT_GT (amberLeft, 300);
    EXPECT_EQ (amberElsewhere, 0);
}
