/*
 * Lays out the audio settings panel and opens it in a dialog. The device selector decides the
 * size: whenever its own size changes, the panel, listening to it, sets its size to the selector's
 * plus the mute section, and resized() then places the parts. show() builds the panel from the
 * program's device manager, the plug-in's channel counts and the shared mute value.
 */
#include "standalone/AudioSettings.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    constexpr int panelWidth = 560;
    constexpr int sectionGap = 10;
    constexpr int sideMargin = 16;
    constexpr int switchHeight = 24;
    constexpr int hintHeight = 36;

    const juce::String muteHintText { "With speakers, a live microphone picks up the echoes and feeds them back. "
                                      "Unmute the input with headphones on." };

    // The most channels a bus of the plug-in takes, in its usual layout.
    int channelsOf (juce::AudioProcessor& processor, bool isInput)
    {
        const auto* bus = processor.getBus (isInput, 0);
        return bus != nullptr ? bus->getDefaultLayout().size() : 0;
    }
}

AudioSettingsPanel::AudioSettingsPanel (juce::AudioDeviceManager& deviceManager,
                                        int maxInputChannels,
                                        int maxOutputChannels,
                                        juce::Value& muteInput,
                                        bool offerMuteSwitch)
    : deviceSelector (deviceManager,
                      0, maxInputChannels,
                      0, maxOutputChannels,
                      false, // MIDI inputs
                      false, // MIDI output
                      true,  // channels in stereo pairs
                      false),
      offersMuteSwitch (offerMuteSwitch)
{
    // Promises that paint() covers the whole area, which its opening fill does.
    setOpaque (true);

    if (offersMuteSwitch)
    {
        muteSwitch.setClickingTogglesState (true);
        // The button and the program's value now share one source, so a click changes the
        // program's value and a change made elsewhere shows on the button.
        muteSwitch.getToggleStateValue().referTo (muteInput);
        muteHint.setText (muteHintText, juce::dontSendNotification);
        muteHint.setJustificationType (juce::Justification::topLeft);
        // Keeps the label from squeezing its letters to fit; the text wraps within the hint's
        // height instead.
        muteHint.setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (muteSwitch);
        addAndMakeVisible (muteHint);
    }

    addAndMakeVisible (deviceSelector);
    // The width is set before the panel starts listening, so this change brings no callback and
    // the panel is fitted by hand below.
    deviceSelector.setSize (panelWidth, deviceSelector.getHeight());
    deviceSelector.addComponentListener (this);
    fitAroundSelector();
}

AudioSettingsPanel::~AudioSettingsPanel()
{
    // The selector is a member and outlives this body, so it must stop reporting to a panel that
    // is being torn down.
    deviceSelector.removeComponentListener (this);
}

void AudioSettingsPanel::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));

    if (offersMuteSwitch)
    {
        g.setColour (findColour (juce::Label::textColourId).withAlpha (0.25f));
        // Halfway down the gap: 5 pixels below the selector.
        g.drawHorizontalLine (deviceSelector.getBottom() + sectionGap / 2, (float) sideMargin, (float) (getWidth() - sideMargin));
    }
}

int AudioSettingsPanel::muteSectionHeight() const
{
    // With the switch this is 10 + 24 + 36 + 10 = 80 pixels.
    return offersMuteSwitch ? sectionGap + switchHeight + hintHeight + sectionGap : 0;
}

void AudioSettingsPanel::resized()
{
    deviceSelector.setTopLeftPosition (0, 0);

    auto section = getLocalBounds().withTop (deviceSelector.getBottom() + sectionGap).reduced (sideMargin, 0);
    muteSwitch.setBounds (section.removeFromTop (switchHeight));
    muteHint.setBounds (section.removeFromTop (hintHeight));
}

void AudioSettingsPanel::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored because resized() itself positions the selector; only a new size calls for
    // a new fit.
    if (wasResized)
        fitAroundSelector();
}

void AudioSettingsPanel::fitAroundSelector()
{
    setSize (deviceSelector.getWidth(), deviceSelector.getHeight() + muteSectionHeight());
}

namespace AudioSettings
{
    void show (juce::StandalonePluginHolder& holder)
    {
        if (holder.processor == nullptr)
            return;

        auto& processor = *holder.processor;
        auto panel = std::make_unique<AudioSettingsPanel> (holder.deviceManager, channelsOf (processor, true), channelsOf (processor, false),
                                                           holder.getMuteInputValue(), holder.getProcessorHasPotentialFeedbackLoop());

        juce::DialogWindow::LaunchOptions dialog;
        dialog.dialogTitle = title;
        // Read before release() below, which leaves the panel pointer null.
        dialog.dialogBackgroundColour = panel->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
        // The dialog now owns the panel and deletes it with its window.
        dialog.content.setOwned (panel.release());
        dialog.escapeKeyTriggersCloseButton = true;
        dialog.useNativeTitleBar = true;
        dialog.resizable = false;
        // Returns at once, while the panel goes on using the holder's device manager, so the
        // holder must outlive the dialog.
        dialog.launchAsync();
    }
}
