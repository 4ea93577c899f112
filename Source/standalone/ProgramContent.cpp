/*
 * Stacks the mute banner above the plug-in's editor and keeps its own size in step with both.
 * Changes arrive two ways, from the shared mute value and from the editor's own resizing, and both
 * end in fitAroundEditor. A processor without an editor is allowed for.
 */
#include "standalone/ProgramContent.h"

ProgramContent::ProgramContent (juce::AudioProcessor& processorToShow,
                                juce::Value& muteInput,
                                bool canFeedBack,
                                std::function<void()> openAudioSettings)
    : processor (processorToShow),
      inputCanFeedBack (canFeedBack),
      banner (std::move (openAudioSettings)),
      editor (processorToShow.createEditorIfNeeded())
{
    // Shares the source of the caller's value, so a change made elsewhere reaches valueChanged.
    inputMuted.referTo (muteInput);
    inputMuted.addListener (this);
    addChildComponent (banner);

    if (editor != nullptr)
    {
        addAndMakeVisible (*editor);
        editor->addComponentListener (this);
    }

    banner.setVisible (showsBanner());
    fitAroundEditor();
}

ProgramContent::~ProgramContent()
{
    inputMuted.removeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        // The processor has to be told while the editor still exists; the member deletes it after
        // this body.
        processor.editorBeingDeleted (editor.get());
    }
}

bool ProgramContent::showsBanner() const
{
    return inputCanFeedBack && (bool) inputMuted.getValue();
}

int ProgramContent::bannerHeight() const
{
    return showsBanner() ? MutedInputBanner::height : 0;
}

// The editor is placed, never sized, from here: its size is its zoom's.
void ProgramContent::resized()
{
    banner.setBounds (getLocalBounds().removeFromTop (bannerHeight()));

    if (editor != nullptr)
        editor->setTopLeftPosition (0, bannerHeight());
}

void ProgramContent::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Moves are ignored, since resized() itself moves the editor.
    if (wasResized)
        fitAroundEditor();
}

void ProgramContent::valueChanged (juce::Value&)
{
    banner.setVisible (showsBanner());
    fitAroundEditor();
    // setSize lays out again only if the size changes, and without an editor it isn't called at
    // all, so the banner's bounds are set here.
    resized();
}

void ProgramContent::fitAroundEditor()
{
    // An editor 600 high gives 632 with the banner and 600 without.
    if (editor != nullptr)
        setSize (editor->getWidth(), editor->getHeight() + bannerHeight());
}
