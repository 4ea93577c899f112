// The standalone program: Brackwater in a window of its own, playing through the computer's
// audio devices. Built into the standalone program alone, which
// JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP hands this file.
#include "standalone/ProgramSettings.h"
#include "standalone/ProgramWindow.h"
#include "standalone/QuitOnSignal.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <cstdio>
#include <dlfcn.h>

namespace
{
    // How long a quit waits for an open dialog to close before it tries again.
    constexpr int dialogCloseWaitMs = 100;

    // Looking for JACK devices, JUCE opens a JACK client, and libjack fills the terminal with
    // complaints whenever no JACK server runs, on every start of a machine that merely has the
    // library. Whether a device could be opened the program says itself. The library is the
    // one JUCE loads, and only if it is there.
    void quietenJackLibrary()
    {
        using MessageFunction = void (*) (const char*);
        using SetMessageFunction = void (*) (MessageFunction);

        auto* library = dlopen ("libjack.so.0", RTLD_LAZY);

        if (library == nullptr)
            return;

        for (const auto* setterName : { "jack_set_error_function", "jack_set_info_function" })
            if (auto* setter = reinterpret_cast<SetMessageFunction> (dlsym (library, setterName)))
                setter ([] (const char*) {});
    }

    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            quietenJackLibrary();
            QuitOnSignal::install();

            settings = ProgramSettings::open (getApplicationName());
            pluginHolder = std::make_unique<juce::StandalonePluginHolder> (settings.get(), false);
            window = std::make_unique<ProgramWindow> (getApplicationName(), *pluginHolder, [this] { systemRequestedQuit(); });
            window->setVisible (true);
        }

        // The window goes first, then the plug-in and its devices, each writing what it keeps
        // into the settings, which are then saved.
        void shutdown() override
        {
            window = nullptr;
            pluginHolder = nullptr;

            if (settings != nullptr && ! settings->saveIfNeeded())
                std::fprintf (stderr, "Brackwater: could not save its settings to %s\n",
                              settings->getFile().getFullPathName().toRawUTF8());

            settings = nullptr;
        }

        // The close button, a desktop's quit request or a stopping signal: the plug-in's state is
        // kept first, and an open dialog closed before the program quits.
        void systemRequestedQuit() override
        {
            if (pluginHolder != nullptr)
                pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (dialogCloseWaitMs, [] {
                    if (auto* application = juce::JUCEApplicationBase::getInstance())
                        application->systemRequestedQuit();
                });
                return;
            }

            quit();
        }

    private:
        std::unique_ptr<juce::PropertiesFile> settings;
        std::unique_ptr<juce::StandalonePluginHolder> pluginHolder;
        std::unique_ptr<ProgramWindow> window;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
