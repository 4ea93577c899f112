/*
 * Builds the audio settings dialog's content, a device selector with an optional mute row above
 * it, and launches it in a window. Size travels upwards: the selector settles its own height,
 * childBoundsChanged notices, and fitToSelector makes the panel as tall as selector and row
 * together. That resize runs resized, which places the children while the laying flag keeps their
 * changes from starting another round. show gathers the constructor's arguments from the running
 * plug-in holder and hands the panel to the dialog.
 */
#include "standalone/AudioSettings.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& deviceManager,
                                        int maxInputChannels,
                                        int maxOutputChannels,
                                        juce::Value& muteInput,
                                        bool offerMuteSwitch)
    : deviceSelector (deviceManager, 0, maxInputChannels, 0, maxOutputChannels,
                      false, // no MIDI inputs
                      false, // no MIDI output
                      true,  // channels in stereo pairs
                      false),
      offersMuteSwitch (offerMuteSwitch)
{
    // An opaque component must cover its whole area, which the fillAll in paint does.
    setOpaque (true);
    addAndMakeVisible (deviceSelector);

    if (offersMuteSwitch)
    {
        muteButton.setClickingTogglesState (true);
        // The button shares the caller's value instead of copying it, so a change on either side
        // shows on the other.
        muteButton.getToggleStateValue().referTo (muteInput);
        addAndMakeVisible (muteButton);
        addAndMakeVisible (muteLabel);
        muteLabel.attachToComponent (&muteButton, true);
    }

    // The height is provisional. childBoundsChanged ignores the selector during this first layout,
    // so fitToSelector has to be called explicitly afterwards.
    setSize (500, 550);
    fitToSelector();
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

int AudioSettingsPanel::muteRowHeight() const
{
    const auto itemHeight = deviceSelector.getItemHeight();
    // One item plus half an item of space above it: a height of 24 gives 24 + 12 = 36.
    return offersMuteSwitch ? itemHeight + itemHeight / 2 : 0;
}

void AudioSettingsPanel::resized()
{
    const juce::ScopedValueSetter<bool> layingOut (laying, true);
    auto area = getLocalBounds();

    if (offersMuteSwitch)
    {
        const auto itemHeight = deviceSelector.getItemHeight();
        auto row = area.removeFromTop (muteRowHeight());
        // At a width of 500 the button starts at 175 and is 300 wide; the attached label uses the
        // space to its left.
        muteButton.setBounds (row.proportionOfWidth (0.35f), itemHeight / 2, row.proportionOfWidth (0.6f), itemHeight);
    }

    deviceSelector.setBounds (area);
}

// The selector grows and shrinks with the device's options; the panel follows it.
void AudioSettingsPanel::childBoundsChanged (juce::Component* child)
{
    if (! laying && child == &deviceSelector)
        fitToSelector();
}

void AudioSettingsPanel::fitToSelector()
{
    setSize (getWidth(), deviceSelector.getHeight() + muteRowHeight());
}

namespace AudioSettings
{
    void show()
    {
        auto* holder = juce::StandalonePluginHolder::getInstance();

        if (holder == nullptr || holder->processor == nullptr)
            return;

        // A missing bus counts as 0 channels, so a plug-in without inputs still gets a panel.
        const auto channelsOf = [&] (bool isInput) {
            const auto* bus = holder->processor->getBus (isInput, 0);
            return bus != nullptr ? bus->getDefaultLayout().size() : 0;
        };

        auto panel = std::make_unique<AudioSettingsPanel> (holder->deviceManager, channelsOf (true), channelsOf (false),
                                                           holder->getMuteInputValue(),
                                                           holder->getProcessorHasPotentialFeedbackLoop());

        juce::DialogWindow::LaunchOptions options;
        // Read the colour before release() below, which leaves panel null and passes ownership to
        // the dialog.
        options.dialogBackgroundColour = panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        options.content.setOwned (panel.release());
        options.dialogTitle = title;
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = true;
        options.resizable = false;
        options.launchAsync();
    }
}
