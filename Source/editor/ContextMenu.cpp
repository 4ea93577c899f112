/*
 * Builds the right-click menu afresh from a snapshot of the editor's state and a set of callbacks.
 * State decides which entries are enabled and which zoom is ticked; Actions supplies what each
 * entry runs. Nothing is changed here until an entry is picked.
 */
#include "editor/ContextMenu.h"

#include "editor/EditorZoom.h"

namespace
{
    juce::PopupMenu::Item menuItem (const juce::String& text, bool enabled, std::function<void()> action,
                                    const juce::KeyPress& shortcut = {})
    {
        juce::PopupMenu::Item item (text);
        item.setEnabled (enabled);
        item.setAction (std::move (action));

        // The text is only a label beside the entry and binds no key. The default KeyPress is
        // invalid, so entries without a shortcut skip this.
        if (shortcut.isValid())
            item.shortcutKeyDescription = shortcut.getTextDescription();

        return item;
    }

    juce::String zoomText (float zoom)
    {
        return juce::String (juce::roundToInt (zoom * 100.0f)) + " %";
    }
}

juce::PopupMenu ContextMenu::create (const State& state, const Actions& actions)
{
    juce::PopupMenu zoomMenu;

    for (const auto step : EditorZoom::menuSteps)
    {
        // Without a zoomFits callback every step stays enabled.
        const auto fits = state.zoomFits == nullptr || state.zoomFits (step);
        // The tolerance absorbs float error: 1.2504 ticks 125 %, while a dragged zoom of 1.1 ticks
        // nothing. The lambda copies setZoom, so it does not rely on the actions reference after
        // create returns.
        zoomMenu.addItem (zoomText (step), fits, std::abs (state.zoom - step) < 0.001f, [setZoom = actions.setZoom, step] { setZoom (step); });
    }

    juce::PopupMenu menu;
    menu.addSubMenu ("Zoom", zoomMenu);
    menu.addSeparator();
    menu.addItem (menuItem ("Undo", state.canUndo, actions.undo, EditorShortcuts::undo));
    menu.addItem (menuItem ("Redo", state.canRedo, actions.redo, EditorShortcuts::redo));
    menu.addSeparator();
    menu.addItem (menuItem ("Copy A to B", true, actions.copyAToB));
    menu.addItem (menuItem ("Copy B to A", true, actions.copyBToA));
    menu.addSeparator();
    menu.addItem (menuItem ("Type Tempo...", state.tempoWanted, actions.typeTempo));
    menu.addItem (menuItem ("Tap Tempo", state.tempoWanted, actions.tapTempo, EditorShortcuts::tap));
    menu.addSeparator();
    menu.addItem (menuItem ("Save Preset...", true, actions.savePreset));
    menu.addItem (menuItem ("Choose Preset Folder...", true, actions.chooseFolder));
    menu.addItem (menuItem ("Open Preset Folder", true, actions.openFolder));
    menu.addItem (menuItem ("Rescan Preset Folder", true, actions.rescanFolder));
    return menu;
}
