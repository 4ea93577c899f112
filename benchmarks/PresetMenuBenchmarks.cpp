// What opening the preset menu costs with a library of 1,000 presets in 20 folders: reading the
// folders and building the menu, and that followed by JUCE laying the menu out in a window on a
// display and drawing it. Run on a virtual display of its own:
//   xvfb-run -a -s "-screen 0 1366x768x24" ./build/benchmarks/brackwater_preset_menu_benchmarks
//       --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//       --benchmark_report_aggregates_only=true
// (one command line)

#include "GeneratedPresetLibrary.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "WindowManagerAtoms.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace juce
{
    // JUCE's own message-loop step, as the tests use it.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// The editor lets its tests (and this) reach its preset menu.
struct EditorTestAccess
{
    static juce::PopupMenu presetMenu (BrackwaterAudioProcessorEditor& editor) { return editor.createPresetMenu(); }
    static juce::Component& presetMenuAnchor (BrackwaterAudioProcessorEditor& editor) { return editor.headerBar.presetMenuAnchor(); }
};

namespace
{
    // Before main, so before JUCE first talks to the X server.
    const EditorTestSupport::WindowManagerAtoms windowManagerAtoms;

    // A home of its own, holding the generated library as the preset folder's content.
    class LibraryHome
    {
    public:
        LibraryHome()
        {
            for (const auto* variable : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
                setenv (variable, home.getFullPathName().toRawUTF8(), 1);

            BrackwaterAudioProcessor writer;
            const auto presetText = writer.apvts.copyState().createXml()->toString();
            GeneratedPresetLibrary::write (writer.presetLibrary.getPresetFolder(), presetText);
        }

        ~LibraryHome() { home.deleteRecursively(); }

    private:
        juce::File home { juce::File::createTempFile ("brackwater-menu-benchmark") };
    };

    struct Fixture
    {
        juce::ScopedJuceInitialiser_GUI gui;
        LibraryHome home;
        BrackwaterAudioProcessor processor;
        BrackwaterAudioProcessorEditor editor { processor };
    };

    Fixture& fixture()
    {
        static Fixture shared;
        return shared;
    }

    void deliverPendingMessages()
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    // The folders alone, as every menu, step and save reads them.
    void BM_ReadLibrary (benchmark::State& state)
    {
        auto& f = fixture();

        for (auto _ : state)
            f.processor.presetLibrary.refreshPresetList();
    }

    void BM_BuildPresetMenu (benchmark::State& state)
    {
        auto& f = fixture();

        for (auto _ : state)
        {
            auto menu = EditorTestAccess::presetMenu (f.editor);
            benchmark::DoNotOptimize (menu);
        }
    }

    // Built, shown below the preset name, laid out and painted once, then closed.
    void BM_OpenPresetMenu (benchmark::State& state)
    {
        auto& f = fixture();
        f.editor.setVisible (true);
        f.editor.addToDesktop (0);

        for (auto _ : state)
        {
            auto menu = EditorTestAccess::presetMenu (f.editor);
            menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&EditorTestAccess::presetMenuAnchor (f.editor)));

            for (auto i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
                if (auto* window = juce::Desktop::getInstance().getComponent (i); window->getName() == "menu")
                    benchmark::DoNotOptimize (window->createComponentSnapshot (window->getLocalBounds()));

            state.PauseTiming();
            juce::PopupMenu::dismissAllActiveMenus();
            deliverPendingMessages();
            state.ResumeTiming();
        }

        f.editor.removeFromDesktop();
    }
}

BENCHMARK (BM_ReadLibrary)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_BuildPresetMenu)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_OpenPresetMenu)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
