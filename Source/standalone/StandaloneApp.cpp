// The standalone program's application and window: JUCE's own, but with audio settings that
// offer no MIDI devices (an effect that takes no MIDI has no use for them). Built into the
// standalone program alone, which JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP hands this file.
#include "standalone/AudioSettings.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <dlfcn.h>

namespace
{
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    // JUCE's banner for a muted input has a button of its own that opens JUCE's dialog, and no
    // way to change what it does. This stands in its place, over the same spot, and opens ours.
    class MutedInputSettingsButton : private juce::ComponentListener
    {
    public:
        ~MutedInputSettingsButton() override { release(); }

        // Looks for JUCE's button in the window's content, which the window rebuilds when
        // the plug-in is reset.
        void takeOver (juce::Component* content)
        {
            release();

            if (auto* original = findOriginal (content))
            {
                replaced = original;
                original->addComponentListener (this);
                original->setVisible (false);
                original->getParentComponent()->addAndMakeVisible (standIn);
                standIn.setBounds (original->getBounds());
                standIn.onClick = [] { AudioSettings::show(); };
            }
        }

    private:
        static juce::TextButton* findOriginal (juce::Component* content)
        {
            if (content == nullptr)
                return nullptr;

            for (auto* area : content->getChildren())
            {
                if (dynamic_cast<juce::AudioProcessorEditor*> (area) != nullptr)
                    continue;

                for (auto* child : area->getChildren())
                    if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && button->getButtonText() == "Settings...")
                        return button;
            }

            return nullptr;
        }

        void componentMovedOrResized (juce::Component& original, bool, bool) override { standIn.setBounds (original.getBounds()); }
        // JUCE's button goes with its banner, which lets go of the stand-in as it goes.
        void componentBeingDeleted (juce::Component&) override { replaced = nullptr; }

        void release()
        {
            if (replaced != nullptr)
                replaced->removeComponentListener (this);

            replaced = nullptr;

            if (auto* parent = standIn.getParentComponent())
                parent->removeChildComponent (&standIn);
        }

        juce::Component::SafePointer<juce::TextButton> replaced;
        juce::TextButton standIn { "Settings..." };
    };

    class StandaloneWindow : public juce::StandaloneFilterWindow
    {
    public:
        StandaloneWindow (const juce::String& windowTitle, juce::PropertySet* settingsToUse)
            : juce::StandaloneFilterWindow (windowTitle,
                                            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                            settingsToUse,
                                            false)
        {
            mutedInputButton.takeOver (getContentComponent());
        }

    private:
        // The window's Options button: JUCE's menu, with our audio settings in place of its own.
        void buttonClicked (juce::Button*) override
        {
            juce::PopupMenu menu;
            menu.addItem (audioSettings, juce::String (AudioSettings::title) + "...");
            menu.addSeparator();
            menu.addItem (saveState, "Save current state...");
            menu.addItem (loadState, "Load a saved state...");
            menu.addSeparator();
            menu.addItem (resetState, "Reset to default state");

            menu.showMenuAsync (juce::PopupMenu::Options(), [safeThis = juce::Component::SafePointer<StandaloneWindow> (this)] (int result) {
                if (safeThis != nullptr)
                    safeThis->handleChoice (result);
            });
        }

        void handleChoice (int result)
        {
            if (result == audioSettings)
            {
                AudioSettings::show();
                return;
            }

            handleMenuResult (result);

            if (result == resetState)
                mutedInputButton.takeOver (getContentComponent());
        }

        MutedInputSettingsButton mutedInputButton;
    };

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

    // JUCE's standalone application, keeping its settings file and its way of quitting, with the
    // window above.
    class StandaloneApp : public juce::JUCEApplication
    {
    public:
        StandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName = getApplicationName();
            options.filenameSuffix = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName = "~/.config";
            properties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            quietenJackLibrary();
            window = std::make_unique<StandaloneWindow> (getApplicationName(), properties.getUserSettings());
            window->setVisible (true);
        }

        void shutdown() override
        {
            window = nullptr;
            properties.saveIfNeeded();
        }

        // A desktop's quit request, or a stopping signal: save the plug-in's state first, and
        // close any open dialog before quitting.
        void systemRequestedQuit() override
        {
            if (window != nullptr)
                window->pluginHolder->savePluginState();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, [] {
                    if (auto* application = juce::JUCEApplicationBase::getInstance())
                        application->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties properties;
        std::unique_ptr<StandaloneWindow> window;
    };
}

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new StandaloneApp(); }
