#pragma once

#include "standalone/MutedInputBanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

// What the program's window holds: the plug-in's editor, and above it, while the input is
// muted, the banner that says so. Its size is always the editor's plus the banner's: the editor
// decides its size from its zoom, and the window around follows.
class ProgramContent : public juce::Component,
                       private juce::ComponentListener,
                       private juce::Value::Listener
{
public:
    // muteInput is the program's own value; the banner shows only while it is set and the input
    // could feed back into the output.
    ProgramContent (juce::AudioProcessor& processor,
                    juce::Value& muteInput,
                    bool inputCanFeedBack,
                    std::function<void()> openAudioSettings);
    ~ProgramContent() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    void resized() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void valueChanged (juce::Value& value) override;

    bool showsBanner() const;
    int bannerHeight() const;
    void fitAroundEditor();

    juce::AudioProcessor& processor;
    juce::Value inputMuted;
    bool inputCanFeedBack;
    MutedInputBanner banner;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgramContent)
};
