#include "EditorTestSupport.h"

#include <thread>

using namespace EditorTestSupport;

class EditorLifetime : public EditorTest
{};

// Each window must leave the processor as it found it: no listener left behind on "sync",
// no component pointing at a look and feel that is gone. Under the sanitizers a leftover
// listener shows as a use after free when "sync" changes after the window has closed.
TEST_F (EditorLifetime, OpensAndClosesAHundredTimesOnOneProcessor)
{
    for (auto round = 0; round < 100; ++round)
    {
        SCOPED_TRACE (round);
        auto& e = openEditor();
        ASSERT_EQ (&Access::knob (e, ParameterIds::dryWet).getLookAndFeel(), &Access::lookAndFeel (e));

        if (round % 10 == 0)
        {
            Access::holdUnlaunchedDialogs (e);
            render (e);
        }

        editor.reset();

        setParameter (ParameterIds::sync, round % 2 == 0 ? 1.0f : 0.0f);
        setParameter (ParameterIds::feedback, 0.5f);
    }

    auto& last = openEditor();
    EXPECT_FALSE (Access::lastSyncState (last));
    EXPECT_EQ (shownText (Access::knob (last, ParameterIds::feedback)), "50%");
}

TEST_F (EditorLifetime, ClosingWhileAChangeFromAnotherThreadIsPendingIsHarmless)
{
    openEditor();

    std::thread automation ([this] { setParameter (ParameterIds::sync, 1.0f); });
    automation.join();

    editor.reset();
    dispatchPendingMessages();

    EXPECT_EQ (parameter (ParameterIds::sync), 1.0f);

    auto& reopened = openEditor();
    EXPECT_TRUE (Access::lastSyncState (reopened));
}
