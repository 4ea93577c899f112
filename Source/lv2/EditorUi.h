#pragma once

#include "lv2/MessageThread.h"
#include "lv2/PluginInstance.h"
#include "lv2/XEventWaker.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <lv2/ui/ui.h>

#include <mutex>
#include <vector>

// The plug-in's editor inside the host's window. Every change the editor makes to a parameter
// (a knob, a preset, an undo step, an A/B switch) goes back to the parameter's port, so that
// the host's controls and automation show what the plug-in runs with. The host hears of the
// changes on its own UI thread, when it calls the UI's idle function.
class EditorUi : private juce::AudioProcessorListener
{
public:
    struct Host
    {
        LV2UI_Write_Function write;
        LV2UI_Controller controller;
        const LV2UI_Resize* resize; // null when the host cannot be asked for a size
        void* parentWindow;
    };

    EditorUi (PluginInstance& instance, const Host& host);
    ~EditorUi() override;

    void* nativeWindow() const noexcept { return window; }

    // On the host's UI thread: passes the editor's changes and its size on.
    void idle();

    // The host gives the editor a new size; the editor takes the nearest one its zoom allows.
    void resizeTo (int width, int height);

private:
    struct PortWrite
    {
        uint32_t port;
        float value;
    };

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    void sendSizeIfChanged();

    MessageThread::Holder messageThread;
    PluginInstance& instance;
    Host host;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    void* window = nullptr;
    XEventWaker eventWaker;
    juce::Rectangle<int> sizeSent;

    std::mutex pendingMutex;
    std::vector<PortWrite> pending;
    juce::Rectangle<int> editorSize; // guarded by pendingMutex
};
