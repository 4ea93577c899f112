/*
 * Builds the program's window around the plug-in's editor, joining the title bar's controls to the
 * plug-in holder that does the audio and state work. The constructor sets up the title bar, then
 * the content that gives the window its size, and only then the position, which depends on that
 * size. The destructor stores the position before it takes the content down. Menu choices come
 * back asynchronously and are passed on by handleMenuChoice.
 */
#include "standalone/ProgramWindow.h"

#include "editor/WindowFit.h"
#include "standalone/AudioSettings.h"
#include "standalone/ProgramContent.h"

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace
{
    // The window's place, kept in the program's settings between runs.
    const juce::String windowXKey { "windowX" };
    const juce::String windowYKey { "windowY" };

    constexpr int optionsButtonWidth = 64;
    constexpr int optionsButtonInset = 3;

    juce::Colour windowBackground()
    {
        return juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    }
}

ProgramWindow::ProgramWindow (const juce::String& title, juce::StandalonePluginHolder& holder, std::function<void()> onClose)
    : juce::DocumentWindow (title, windowBackground(), juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (holder),
      onCloseButton (std::move (onClose)),
      edgeZoom ([this] { return editor(); }),
      noDeviceBanner (holder.deviceManager, [this] { openAudioSettings(); })
{
    // The title bar is drawn here, so that it can hold the Options button and the banner.
    setUsingNativeTitleBar (false);
    // The explicit Component:: call is deliberate: ResizableWindow redeclares these methods in
    // debug builds to warn against adding children beside the content component.
    Component::addAndMakeVisible (optionsButton);
    optionsButton.onClick = [this] { showOptionsMenu(); };
    Component::addChildComponent (noDeviceBanner);

    setConstrainer (&edgeZoom);
    setResizable (true, false);

    auto ownedContent = std::make_unique<ProgramContent> (*holder.processor, holder.getMuteInputValue(),
                                                          holder.getProcessorHasPotentialFeedbackLoop(),
                                                          [this] { openAudioSettings(); });
    // A plain pointer kept for editor(); the base window owns the object from the next line on.
    // The true passed there sizes the window to the content.
    content = ownedContent.get();
    setContentOwned (ownedContent.release(), true);

    placeOnScreen();
}

ProgramWindow::~ProgramWindow()
{
    rememberPlace();
    // Deletes the content while this window's members still exist; left to the base destructor, it
    // would go after them.
    clearContentComponent();
    // From here editor() returns null instead of reaching into the deleted content.
    content = nullptr;
}

juce::AudioProcessorEditor* ProgramWindow::editor() const
{
    // Null before the content is set, after it is cleared, and when the processor made no editor,
    // so callers must check.
    return content != nullptr ? content->getEditor() : nullptr;
}

void ProgramWindow::closeButtonPressed()
{
    if (onCloseButton != nullptr)
        onCloseButton();
}

void ProgramWindow::resized()
{
    // The order matters: the base class places the window's own buttons, then Options is placed,
    // and bannerArea reads the bounds of both.
    juce::DocumentWindow::resized();

    const auto titleBar = getTitleBarArea();
    // The 64-pixel strip loses 3 on each side, leaving a button 58 wide.
    optionsButton.setBounds (titleBar.withWidth (optionsButtonWidth).reduced (optionsButtonInset));
    noDeviceBanner.setBounds (NoDeviceNotice::bannerArea (*this));
}

//==============================================================================
void ProgramWindow::showOptionsMenu()
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, juce::String (AudioSettings::title) + "...");
    menu.addSeparator();
    menu.addItem (saveState, "Save State to File...");
    menu.addItem (loadState, "Load State from File...");
    menu.addSeparator();
    menu.addItem (resetState, "Reset to Defaults");

    // Opened where the mouse is, as the menu of a title bar.
    menu.showMenuAsync (juce::PopupMenu::Options().withMousePosition(),
                        [window = juce::Component::SafePointer<ProgramWindow> (this)] (int item) {
                            // The menu answers after this method has returned, and the window may
                            // be gone by then; the safe pointer is null in that case.
                            if (window != nullptr)
                                window->handleMenuChoice (item);
                        });
}

void ProgramWindow::handleMenuChoice (int item)
{
    switch (item)
    {
        case audioSettings: openAudioSettings(); break;
        case saveState: pluginHolder.askUserToSaveState(); break;
        case loadState: pluginHolder.askUserToLoadState(); break;
        case resetState: resetToDefaults(); break;
        // A menu dismissed without a choice gives 0, which is why the items are numbered from 1.
        default: break;
    }
}

void ProgramWindow::openAudioSettings()
{
    AudioSettings::show (pluginHolder);
}

// The state a new instance of the plug-in starts with, restored as a host restores one: the
// editor stays open, and the program's devices keep running.
void ProgramWindow::resetToDefaults()
{
    juce::MemoryBlock defaults;
    // A separate instance supplies the defaults, so no list of them has to be kept here.
    juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone)->getStateInformation (defaults);
    pluginHolder.processor->setStateInformation (defaults.getData(), (int) defaults.getSize());
}

//==============================================================================
void ProgramWindow::placeOnScreen()
{
    auto* settings = pluginHolder.settings.get();

    // Both coordinates are needed; with one missing, the window is centred instead.
    if (settings != nullptr && settings->containsKey (windowXKey) && settings->containsKey (windowYKey))
    {
        setTopLeftPosition (settings->getIntValue (windowXKey), settings->getIntValue (windowYKey));
    }
    else if (const auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
    {
        // An 800 by 600 window on a 1920 by 1040 user area at the origin goes to (560, 220).
        setTopLeftPosition (display->userArea.getCentre() - juce::Point<int> (getWidth(), getHeight()) / 2);
    }

    // A place remembered from a larger screen, or from one no longer there.
    if (auto* shown = editor())
        WindowFit::keepOwnWindowInside (*shown);
}

void ProgramWindow::rememberPlace()
{
    // The application destroys the window before it saves the settings, so the place stored here
    // is in the file it writes.
    if (auto* settings = pluginHolder.settings.get())
    {
        settings->setValue (windowXKey, getX());
        settings->setValue (windowYKey, getY());
    }
}
