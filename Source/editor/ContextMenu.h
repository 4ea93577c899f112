#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// The window's keyboard shortcuts, which the right-click menu also names.
namespace EditorShortcuts
{
    inline const juce::KeyPress undo ('z', juce::ModifierKeys::commandModifier, 0);
    inline const juce::KeyPress redo ('z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    inline const juce::KeyPress otherRedo ('y', juce::ModifierKeys::commandModifier, 0);
    inline const juce::KeyPress tap ('t', juce::ModifierKeys::noModifiers, 0);
    inline const juce::KeyPress findPreset ('f', juce::ModifierKeys::commandModifier, 0);
}

// The menu a right-click on the window's background opens: zoom, undo and redo, the A/B
// copies, the tempo, and the preset folder.
namespace ContextMenu
{
    struct State
    {
        float zoom = 1.0f;
        bool canUndo = false;
        bool canRedo = false;
        bool tempoWanted = false;

        // Whether the window at a zoom fits the screen it is on.
        std::function<bool (float)> zoomFits;
    };

    struct Actions
    {
        std::function<void (float)> setZoom;
        std::function<void()> undo, redo, copyAToB, copyBToA, typeTempo, tapTempo, savePreset, chooseFolder,
            openFolder, rescanFolder;
    };

    juce::PopupMenu create (const State& state, const Actions& actions);
}
