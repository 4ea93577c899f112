#pragma once

#include "state/Parameters.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include "WindowManagerAtoms.h"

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
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    static juce::Slider& knob (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).slider;
    }

    static juce::Label& label (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).label;
    }

    static juce::Label& label (KnobPanels& panels, const char* parameterId)
    {
        return panels.knobs[KnobTable::indexOf (parameterId)].label;
    }

    static SliderAttachment* attachment (Editor& editor, const juce::String& parameterId)
    {
        return findKnob (editor, parameterId).attachment.get();
    }

    static KnobPanels& knobPanels (Editor& editor) { return editor.knobPanels; }
    static HeaderBar& headerBar (Editor& editor) { return editor.headerBar; }
    static EditorFooter& footer (Editor& editor) { return editor.footer; }

    static juce::Slider& delayTimeKnob (Editor& editor) { return editor.knobPanels.delayTimeKnob; }
    static SliderAttachment* delayTimeAttachment (Editor& editor) { return editor.knobPanels.delayTimeAttachment.get(); }
    static NoteValueAttachment* subdivisionAttachment (Editor& editor) { return editor.knobPanels.subdivisionAttachment.get(); }
    static bool lastSyncState (const Editor& editor) { return editor.knobPanels.lastSyncState; }

    static juce::ToggleButton& syncButton (Editor& editor) { return editor.knobPanels.syncButton; }
    static juce::ToggleButton& freezeButton (KnobPanels& panels) { return panels.freezeButton; }
    static juce::ToggleButton& trailsButton (KnobPanels& panels) { return panels.trailsButton; }
    static juce::TextButton& prevPresetButton (Editor& editor) { return prevPresetButton (editor.headerBar); }
    static juce::TextButton& nextPresetButton (Editor& editor) { return nextPresetButton (editor.headerBar); }
    static juce::TextButton& savePresetButton (Editor& editor) { return savePresetButton (editor.headerBar); }
    static juce::TextButton& presetFolderButton (Editor& editor) { return presetFolderButton (editor.headerBar); }
    static juce::Label& presetNameLabel (Editor& editor) { return presetNameLabel (editor.headerBar); }
    static juce::LookAndFeel& lookAndFeel (Editor& editor) { return editor.lookAndFeel; }

    static juce::TextButton& prevPresetButton (HeaderBar& bar) { return bar.prevPresetButton; }
    static juce::TextButton& nextPresetButton (HeaderBar& bar) { return bar.nextPresetButton; }
    static juce::TextButton& savePresetButton (HeaderBar& bar) { return bar.savePresetButton; }
    static juce::TextButton& presetFolderButton (HeaderBar& bar) { return bar.presetFolderButton; }
    static juce::Label& presetNameLabel (HeaderBar& bar) { return bar.presetNameLabel; }
    static juce::Label& noticeLabel (HeaderBar& bar) { return bar.noticeLabel; }
    static juce::ToggleButton& setButton (HeaderBar& bar, ABComparison::Set set)
    {
        return set == ABComparison::Set::a ? bar.setAButton : bar.setBButton;
    }

    static void notifyParameterChanged (Editor& editor, const juce::String& id, float value) { editor.knobPanels.parameterChanged (id, value); }
    static void notifySyncChanged (Editor& editor, float value) { notifyParameterChanged (editor, ParameterIds::sync, value); }

    static void folderDialogFinished (Editor& editor, const juce::File& folder) { editor.folderDialogFinished (folder); }

    static PresetSaveDialog& saveDialog (Editor& editor) { return editor.saveDialog; }
    static PresetBrowser& presetBrowser (Editor& editor) { return editor.presetBrowser; }
    static void openPresetBrowser (Editor& editor) { editor.openPresetBrowser(); }
    static juce::String notice (Editor& editor) { return editor.headerBar.getNotice(); }

    // Stands in for dialogs that are open, without showing a native one.
    static void holdUnlaunchedDialogs (Editor& editor)
    {
        editor.openSaveDialog();
        editor.folderChooser = std::make_unique<juce::FileChooser> ("folder", juce::File(), juce::String(), false);
    }

    static bool holdsSaveDialog (const Editor& editor) { return editor.saveDialog.isVisible(); }
    static bool holdsFolderDialog (const Editor& editor) { return editor.folderChooser != nullptr; }

    static const juce::Drawable* productLogo (const Editor& editor) { return editor.headerBar.productLogo.get(); }
    static const juce::Drawable* makerLogo (const Editor& editor) { return editor.footer.makerLogo.get(); }

    static void dropLogos (Editor& editor)
    {
        editor.headerBar.productLogo.reset();
        editor.footer.makerLogo.reset();
    }

    static TempoEntry& tempoEntry (Editor& editor) { return editor.tempoEntry; }
    static juce::Component& zoomCorner (Editor& editor) { return editor.zoomCorner; }
    static juce::PopupMenu backgroundMenu (Editor& editor) { return editor.createBackgroundMenu(); }
    static juce::PopupMenu presetMenu (Editor& editor) { return editor.createPresetMenu(); }

    static juce::ToggleButton& setButton (Editor& editor, ABComparison::Set set) { return setButton (editor.headerBar, set); }

    // Where a control of one of the window's parts lies in the window's layout, before the zoom
    // scales it: the parts are laid out at the design size.
    static juce::Rectangle<int> boundsInLayout (Editor& editor, const juce::Component& control)
    {
        auto bounds = control.getBounds();

        for (auto* parent = control.getParentComponent(); parent != nullptr && parent != &editor; parent = parent->getParentComponent())
            bounds += parent->getPosition();

        return bounds;
    }

private:
    static KnobPanels::Knob& findKnob (Editor& editor, const juce::String& parameterId)
    {
        for (size_t i = 0; i < KnobTable::knobs.size(); ++i)
            if (parameterId == KnobTable::knobs[i].parameterId)
                return editor.knobPanels.knobs[i];

        ADD_FAILURE() << "no knob for " << parameterId;
        return editor.knobPanels.knobs.front();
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
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
    }

    inline juce::Image render (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    //==============================================================================
    // Mouse events made by hand, as a window on screen would deliver them to a component.
    inline juce::MouseEvent mouseEvent (juce::Component& target, juce::Point<float> position, juce::Point<float> downAt,
                                        juce::ModifierKeys modifiers, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return { juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                 &target, &target, now, downAt, now, 1, dragged };
    }

    // Presses the left button at a point of the window, moves in even steps to another and
    // lets go, all delivered to whatever component the window finds at the first point;
    // returns that component.
    inline juce::Component* dragInWindow (juce::Component& window, juce::Point<int> from, juce::Point<int> to, int steps)
    {
        // A hidden window finds nothing at any point.
        window.setVisible (true);
        auto* target = window.getComponentAt (from);

        if (target == nullptr)
            return nullptr;

        // Both points are taken into the target's space anew for every event, as JUCE does,
        // since a target that resizes the window may move while it is dragged.
        const auto local = [&] (juce::Point<int> p) { return target->getLocalPoint (&window, p.toFloat()); };
        const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);

        target->mouseDown (mouseEvent (*target, local (from), local (from), leftButton, false));

        for (auto step = 1; step <= steps; ++step)
            target->mouseDrag (mouseEvent (*target, local (from + (to - from) * step / steps), local (from), leftButton, true));

        target->mouseUp (mouseEvent (*target, local (to), local (from), juce::ModifierKeys(), true));
        return target;
    }

    // The menu item with this text, in the menu or any of its submenus.
    inline const juce::PopupMenu::Item* findMenuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator items (menu, true); items.next();)
            if (items.getItem().text == text)
                return &items.getItem();

        return nullptr;
    }

    inline bool menuItemEnabled (const juce::PopupMenu& menu, const juce::String& text)
    {
        const auto* item = findMenuItem (menu, text);
        return item != nullptr && item->isEnabled;
    }

    // A click as the button's own click would be, delivered at once.
    inline void click (juce::Button& button)
    {
        button.triggerClick();
        dispatchPendingMessages();
    }

    // Chooses a menu item as a click on it would; fails the test when it is missing or disabled.
    inline void chooseMenuItem (const juce::PopupMenu& menu, const juce::String& text)
    {
        const auto* item = findMenuItem (menu, text);
        ASSERT_NE (item, nullptr) << text;
        ASSERT_TRUE (item->isEnabled) << text;
        ASSERT_TRUE (item->action != nullptr) << text;
        item->action();
    }

    // A fresh home with a processor in it; the editor is opened by each test, since some
    // need the processor set up first.
    class EditorTest : public ::testing::Test
    {
    protected:
        BrackwaterAudioProcessorEditor& openEditor()
        {
            editor = std::make_unique<BrackwaterAudioProcessorEditor> (processor);
            return *editor;
        }

        void setParameter (const juce::String& id, float value)
        {
            StateTestSupport::setPlainValue (processor, id, value);
        }

        float parameter (const juce::String& id)
        {
            return StateTestSupport::plainValue (processor, id);
        }

        StateTestSupport::ScopedFreshHome home { StateTestSupport::ScopedFreshHome::PresetFolder::empty };
        BrackwaterAudioProcessor processor;
        std::unique_ptr<BrackwaterAudioProcessorEditor> editor;
    };
}
