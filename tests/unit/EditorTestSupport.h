/*
 * Gives editor tests a way into the editor's private members and a fixture to run it in. The
 * accessors take an editor by reference and return references or raw pointers to what it owns, so
 * nothing obtained through them may outlive the editor. Lookups by parameter ID share one search
 * that records a test failure when the ID is unknown. The fixture builds a processor inside a
 * fresh home folder, and a test then opens the editor on it, changes parameters, delivers pending
 * messages and inspects the controls or a rendered image.
 */
#pragma once

#include "Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace juce
{
    // JUCE's own message-loop step, which the test executable uses to deliver the messages
    // that changes made on other threads post to the message thread.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

// The editor's private parts, as the tests reach them.
struct EditorTestAccess
{
    using Editor = BrackwaterAudioProcessorEditor;
    using SliderAttachment = Editor::SliderAttachment;

    static juce::Slider& knob (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).slider;
    }

    static juce::Label& label (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).label;
    }

    // The editor keeps ownership; the pointer is null if that knob has no attachment at the
    // moment.
    static SliderAttachment* attachment (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).attachment.get();
    }

    static juce::Slider& delayTimeKnob (Editor& editor)                 { return editor.delayTimeKnob; }
    static SliderAttachment* delayTimeAttachment (Editor& editor)       { return editor.delayTimeAttachment.get(); }
    static SliderAttachment* subdivisionAttachment (Editor& editor)     { return editor.subdivisionAttachment.get(); }
    static bool lastSyncState (const Editor& editor)                    { return editor.lastSyncState; }

    static juce::ToggleButton& syncButton (Editor& editor)              { return editor.syncButton; }
    static juce::TextButton& prevPresetButton (Editor& editor)          { return editor.prevPresetButton; }
    static juce::TextButton& nextPresetButton (Editor& editor)          { return editor.nextPresetButton; }
    static juce::TextButton& savePresetButton (Editor& editor)          { return editor.savePresetButton; }
    static juce::TextButton& presetFolderButton (Editor& editor)        { return editor.presetFolderButton; }
    static juce::Label& presetNameLabel (Editor& editor)                { return editor.presetNameLabel; }
    static juce::LookAndFeel& lookAndFeel (Editor& editor)              { return editor.lookAndFeel; }

    // Calls the listener callback directly on the calling thread, without setting the parameter,
    // so the value passed here can differ from the one the processor holds.
    static void notifyParameterChanged (Editor& editor, const juce::String& id, float value) { editor.parameterChanged (id, value); }
    static void notifySyncChanged (Editor& editor, float value)         { notifyParameterChanged (editor, ParameterIds::sync, value); }

    static juce::File proposedPresetFile (const Editor& editor)         { return editor.proposedPresetFile(); }
    static void saveDialogFinished (Editor& editor, const juce::File& file)     { editor.saveDialogFinished (file); }
    static void folderDialogFinished (Editor& editor, const juce::File& folder) { editor.folderDialogFinished (folder); }

    // Stands in for a dialog that is open, without showing one.
    static void holdUnlaunchedDialogs (Editor& editor)
    {
        // The choosers are constructed but never launched, so no window appears; assigning them
        // destroys any chooser the editor already held.
        editor.saveChooser = std::make_unique<juce::FileChooser> ("save", juce::File(), "*.bw", false);
        editor.folderChooser = std::make_unique<juce::FileChooser> ("folder", juce::File(), juce::String(), false);
    }

    static bool holdsSaveDialog (const Editor& editor)                  { return editor.saveChooser != nullptr; }
    static bool holdsFolderDialog (const Editor& editor)                { return editor.folderChooser != nullptr; }

    static const juce::Drawable* productLogo (const Editor& editor)     { return editor.productLogo.get(); }
    static const juce::Drawable* makerLogo (const Editor& editor)       { return editor.makerLogo.get(); }

    // Afterwards both logo accessors return null, which lets a test exercise the editor without
    // its logos.
    static void dropLogos (Editor& editor)
    {
        editor.productLogo.reset();
        editor.makerLogo.reset();
    }

private:
    static Editor::Knob& findKnob (Editor& editor, const juce::String& parameterId)
    {
        // The specs and the knobs are parallel arrays: a match at knobSpecs[3] yields knobs[3], so
        // both must keep the same order.
        for (size_t i = 0; i < Editor::knobSpecs.size(); ++i)
            if (parameterId == Editor::knobSpecs[i].parameterId)
                return editor.knobs[i];

        // ADD_FAILURE marks the test failed without leaving the function, so a valid reference
        // must still be returned; the first knob serves, and checks after this point concern the
        // wrong control.
        ADD_FAILURE() << "no knob for " << parameterId;
        return editor.knobs.front();
    }
};

namespace EditorTestSupport
{
    using Access = EditorTestAccess;

    // The twelve knobs that are bound to one parameter for good, in the editor's order.
    inline const std::array<const char*, 12> fixedKnobIds {
        ParameterIds::feedback, ParameterIds::duckDepth, ParameterIds::release, ParameterIds::cutoff,
        ParameterIds::hpCutoff, ParameterIds::diffusion, ParameterIds::damping, ParameterIds::wowSpeed,
        ParameterIds::wowDepth, ParameterIds::grit, ParameterIds::width, ParameterIds::dryWet
    };

    inline std::vector<juce::String> allKnobIds()
    {
        std::vector<juce::String> ids { ParameterIds::delayTime };
        ids.insert (ids.end(), fixedKnobIds.begin(), fixedKnobIds.end());
        return ids;
    }

    inline juce::String shownText (juce::Slider& knob)
    {
        return knob.getTextFromValue (knob.getValue());
    }

    // Delivers everything that other threads have posted to the message thread.
    inline void dispatchPendingMessages()
    {
        // Passing true makes the call return false on an empty queue instead of waiting. Messages
        // posted by the handlers themselves are delivered too, so one that always reposts would
        // keep this loop running.
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    inline juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    // A fresh home with a processor in it; the editor is opened by each test, since some
    // need the processor set up first.
    class EditorTest : public ::testing::Test
    {
    protected:
        BrackwaterAudioProcessorEditor& openEditor()
        {
            // On a second call the new editor is built before the old one is destroyed, so both
            // briefly exist on the same processor, and references to the old one become invalid.
            editor = std::make_unique<BrackwaterAudioProcessorEditor> (processor);
            return *editor;
        }

        void setParameter (const juce::String& id, float value)
        {
            // The plain value is converted to the normalised range and sent with host
            // notification, so listeners run as they would for a user's change.
            StateTestSupport::setPlainValue (processor, id, value);
        }

        float parameter (const juce::String& id)
        {
            return StateTestSupport::plainValue (processor, id);
        }

        // Declaration order matters: the home must redirect the environment before the processor
        // is constructed, and destruction runs in reverse, so the editor goes before its processor
        // and the folder is deleted last.
        StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
        BrackwaterAudioProcessor processor;
        std::unique_ptr<BrackwaterAudioProcessorEditor> editor;
    };
}
