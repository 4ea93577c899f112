#pragma once

#include "standalone/EdgeZoomConstrainer.h"
#include "standalone/NoDeviceNotice.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace juce
{
    class StandalonePluginHolder;
}

class ProgramContent;

// The standalone program's window: the plug-in's editor with the program's title bar around it,
// which holds the Options menu (audio settings, state files, defaults) and, while no audio
// device is open, a banner that says so. Its edges zoom the editor. It comes back where it was
// last, and always on the screen.
class ProgramWindow : public juce::DocumentWindow
{
public:
    // holder runs the plug-in and its devices, and keeps the program's settings; it outlives
    // the window. onClose is what the close button does.
    ProgramWindow (const juce::String& title, juce::StandalonePluginHolder& holder, std::function<void()> onClose);
    ~ProgramWindow() override;

    void closeButtonPressed() override;
    void resized() override;

private:
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };

    void showOptionsMenu();
    void handleMenuChoice (int item);
    void openAudioSettings();
    void resetToDefaults();
    void placeOnScreen();
    void rememberPlace();
    juce::AudioProcessorEditor* editor() const;

    juce::StandalonePluginHolder& pluginHolder;
    std::function<void()> onCloseButton;
    EdgeZoomConstrainer edgeZoom;
    juce::TextButton optionsButton { "Options" };
    NoDeviceNotice::Banner noDeviceBanner;
    ProgramContent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramWindow)
};
