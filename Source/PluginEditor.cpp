#include "PluginEditor.h"

#include "editor/ContextMenu.h"
#include "editor/EditorFrame.h"
#include "editor/PresetMenu.h"
#include "editor/WindowFit.h"
#include "state/FactoryPresetList.h"
#include "state/Parameters.h"

namespace
{
    const juce::Colour backdropTop { 0xff0a0908 };
    const juce::Colour backdropBottom { 0xff100e0c };
    const juce::Colour glow { 0xff1a1410 };

    const juce::String unnamedPreset { "New Preset" };

    constexpr int saveDialogFlags = juce::FileBrowserComponent::saveMode
                                    | juce::FileBrowserComponent::canSelectFiles
                                    | juce::FileBrowserComponent::warnAboutOverwriting;
    constexpr int folderDialogFlags = juce::FileBrowserComponent::openMode
                                      | juce::FileBrowserComponent::canSelectDirectories;

    using Set = ABComparison::Set;
    using Editor = BrackwaterAudioProcessorEditor;

    // A menu stays open on its own; its actions do nothing once the window has gone.
    template <typename Action>
    std::function<void()> whileOpen (Editor& editor, Action action)
    {
        return [window = juce::Component::SafePointer<Editor> (&editor), action] {
            if (window != nullptr)
                action (*window);
        };
    }

    void paintBackdrop (juce::Graphics& g, juce::Rectangle<int> area)
    {
        const auto x = (float) area.getX();
        const auto y = (float) area.getY();
        const auto w = (float) area.getWidth();
        const auto h = (float) area.getHeight();

        g.setGradientFill (juce::ColourGradient (backdropTop, x, y, backdropBottom, x, y + h, false));
        g.fillRect (area);

        g.setGradientFill (juce::ColourGradient (glow.withAlpha (0.4f), x + w / 2.0f, 0.32f * h,
                                                 juce::Colours::transparentBlack, x + w / 2.0f, y + h, true));
        g.fillRect (area);

        g.setColour (juce::Colours::white.withAlpha (0.012f));

        for (auto row = area.getY(); row < area.getBottom(); row += 3)
            g.drawHorizontalLine (row, x, x + w);

        g.setGradientFill (juce::ColourGradient (juce::Colours::transparentBlack, x + w / 2.0f, y + h / 2.0f,
                                                 juce::Colours::black.withAlpha (0.55f), x, y + h, true));
        g.fillRect (area);
    }
}

//==============================================================================
BrackwaterAudioProcessorEditor::BrackwaterAudioProcessorEditor (BrackwaterAudioProcessor& processorToEdit)
    : juce::AudioProcessorEditor (processorToEdit),
      processor (processorToEdit),
      zoomConstrainer ([this] (float draggedZoom) { followResizedZoom (draggedZoom); },
                       [this] { EditorZoom::store (processor.presetLibrary, zoom); }),
      tempoEntry (*processor.apvts.getParameter (ParameterIds::bpm), [this] { return isTempoEntryWanted(); })
{
    processor.hostSettingsChanges.addChangeListener (this);

    // Hosts may resize the window by its edges, at the design's proportions and within the
    // zoom's range; the corner handle stays for hosts that do not.
    setResizable (true, false);
    setConstrainer (&zoomConstrainer);

    headerBar.onStep = [this] (bool forwards) { stepThroughPresets (forwards); };
    headerBar.onSave = [this] { openSaveDialog(); };
    headerBar.onChooseFolder = [this] { openFolderDialog(); };
    headerBar.onPresetMenu = [this] {
        showMenu (createPresetMenu(), juce::PopupMenu::Options().withTargetComponent (&headerBar.presetMenuAnchor()));
    };
    headerBar.onSetChosen = [this] (Set set) { switchToSet (set); };

    // Painted in this order: the panels' shadows reach into the footer, whose rule lies on them.
    for (auto* part : std::initializer_list<juce::Component*> { &headerBar, &knobPanels, &footer })
        addAndMakeVisible (part);

    zoomCorner.setAlwaysOnTop (true);
    addAndMakeVisible (zoomCorner);

    // Clicking anywhere in the window gives it the keys, for undo and redo.
    setWantsKeyboardFocus (true);

    refreshAfterSettingsChange();
    applyZoom (EditorZoom::stored (processor.presetLibrary));
}

BrackwaterAudioProcessorEditor::~BrackwaterAudioProcessorEditor()
{
    processor.hostSettingsChanges.removeChangeListener (this);
}

//==============================================================================
void BrackwaterAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Painted in layout coordinates and scaled onto the window, so every shape is drawn at
    // the window's resolution.
    const auto bounds = EditorZoom::layoutBounds (getLocalBounds(), zoom);
    g.addTransform (EditorZoom::layoutToWindow (getLocalBounds(), bounds));
    paintBackdrop (g, bounds);
}

void BrackwaterAudioProcessorEditor::resized()
{
    followHostSize();

    const auto layout = EditorZoom::layoutBounds (getLocalBounds(), zoom);
    const auto regions = EditorFrame::cut (layout);

    headerBar.setBounds (regions.header);
    knobPanels.setBounds (layout);
    footer.setBounds (regions.footer);

    const auto toWindow = EditorZoom::layoutToWindow (getLocalBounds(), layout);

    for (auto* part : std::initializer_list<juce::Component*> { &headerBar, &knobPanels, &footer })
        part->setTransform (toWindow);

    // The handle is not scaled: it stays a small corner of the window at every size.
    zoomCorner.setBounds (getLocalBounds().removeFromRight (ZoomCorner::size).removeFromBottom (ZoomCorner::size));
}

//==============================================================================
// A preset chosen in the host's own menu, or a state the host restored. Listening to the
// broadcaster rather than to the processor itself keeps clear of JUCE's parameter notifications,
// which read the processor's listeners without its lock while a host thread automates.
void BrackwaterAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshAfterSettingsChange();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::refreshPresetBar()
{
    auto& library = processor.presetLibrary;
    library.refreshPresetList();
    headerBar.showPreset (library.getCurrentPresetName(), ! library.getPresetNames().isEmpty());
}

void BrackwaterAudioProcessorEditor::stepThroughPresets (bool forwards)
{
    auto& library = processor.presetLibrary;
    auto loaded = true;
    performStep ([&] { loaded = forwards ? library.loadNextPreset() : library.loadPreviousPreset(); });

    // A failed step still moves the library onto the file it tried, so the next one goes past it.
    if (! loaded && ! library.getPresetNames().isEmpty())
        showDamagedPreset (library.getPresetNames()[library.getCurrentIndex()]);
}

void BrackwaterAudioProcessorEditor::loadUserPreset (const juce::String& name)
{
    auto& library = processor.presetLibrary;
    auto loaded = true;
    performStep ([&] { loaded = library.loadPreset (library.getPresetNames().indexOf (name)); });

    if (! loaded)
        showDamagedPreset (name);
}

void BrackwaterAudioProcessorEditor::showDamagedPreset (const juce::String& name)
{
    headerBar.showNotice (name + " is damaged; settings kept");
}

juce::File BrackwaterAudioProcessorEditor::proposedPresetFile() const
{
    auto name = processor.presetLibrary.getCurrentPresetName();

    if (name.isEmpty())
        name = unnamedPreset;

    return processor.presetLibrary.getPresetFolder().getChildFile (name).withFileExtension (presetFileExtension);
}

void BrackwaterAudioProcessorEditor::openSaveDialog()
{
    saveChooser = std::make_unique<juce::FileChooser> ("Save Brackwater Preset", proposedPresetFile(),
                                                       juce::String ("*") + presetFileExtension, true, false, nullptr);
    saveChooser->launchAsync (saveDialogFlags, [this] (const juce::FileChooser& chooser) {
        saveDialogFinished (chooser.getResult());
    });
}

void BrackwaterAudioProcessorEditor::openFolderDialog()
{
    folderChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder", processor.presetLibrary.getPresetFolder(),
                                                         juce::String(), true, false, nullptr);
    folderChooser->launchAsync (folderDialogFlags, [this] (const juce::FileChooser& chooser) {
        folderDialogFinished (chooser.getResult());
    });
}

// Only the chosen name reaches the library, which always saves into its own preset folder.
void BrackwaterAudioProcessorEditor::saveDialogFinished (const juce::File& chosenFile)
{
    if (chosenFile != juce::File())
    {
        processor.presetLibrary.savePreset (chosenFile.getFileNameWithoutExtension());
        refreshPresetBar();
    }

    saveChooser.reset();
}

void BrackwaterAudioProcessorEditor::folderDialogFinished (const juce::File& chosenFolder)
{
    if (chosenFolder != juce::File())
    {
        processor.presetLibrary.setPresetFolder (chosenFolder);
        refreshPresetBar();
    }

    folderChooser.reset();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::setZoom (float newZoom)
{
    applyZoom (newZoom);
    EditorZoom::store (processor.presetLibrary, zoom);
}

void BrackwaterAudioProcessorEditor::applyZoom (float newZoom)
{
    zoom = EditorZoom::limited (newZoom);

    // A window never grows beyond the screen it is on.
    if (WindowFit::isOnScreen (*this))
        zoom = juce::jmin (zoom, EditorZoom::largestFitting (WindowFit::roomForEditor (*this)));

    const auto window = EditorZoom::windowBounds (zoom);

    if (getLocalBounds() == window)
        resized();
    else
        setSize (window.getWidth(), window.getHeight());

    WindowFit::keepOwnWindowInside (*this);
}

// The corner handle, a host's resize through the constrainer, or the standalone program's
// window edge; a drag of the handle is remembered once, when it ends.
void BrackwaterAudioProcessorEditor::followResizedZoom (float resizedZoom)
{
    applyZoom (resizedZoom);

    if (! zoomConstrainer.isDragging())
        EditorZoom::store (processor.presetLibrary, zoom);
}

// A host that resizes the window itself gives it a size at the design's proportions; the zoom
// follows it and is remembered. A size off the proportions keeps the zoom and lays the window
// out at that size.
void BrackwaterAudioProcessorEditor::followHostSize()
{
    if (getLocalBounds() == EditorZoom::windowBounds (zoom))
        return;

    if (const auto hostZoom = EditorZoom::forWindow (getLocalBounds()))
    {
        zoom = *hostZoom;
        EditorZoom::store (processor.presetLibrary, zoom);
    }
}

// Once the window is on a screen, it must fit that screen. A window is put on the screen
// before it has its size and place around the editor, so the fit waits for that.
void BrackwaterAudioProcessorEditor::parentHierarchyChanged()
{
    juce::MessageManager::callAsync ([window = juce::Component::SafePointer<Editor> (this)] {
        if (window != nullptr && WindowFit::isOnScreen (*window))
            window->applyZoom (window->zoom);
    });
}

bool BrackwaterAudioProcessorEditor::zoomFitsTheScreen (float candidate) const
{
    return ! WindowFit::isOnScreen (*this) || EditorZoom::fitsInto (candidate, WindowFit::roomForEditor (*this));
}

bool BrackwaterAudioProcessorEditor::isTempoEntryWanted() const
{
    return KnobPanels::isSyncOn (processor.apvts) && ! processor.isTempoFromHost();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::performStep (const std::function<void()>& action)
{
    processor.editHistory.perform (action);
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::undo()
{
    processor.editHistory.undo();
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::redo()
{
    processor.editHistory.redo();
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::switchToSet (Set set)
{
    processor.abComparison.switchTo (set);
    refreshAfterSettingsChange();
}

void BrackwaterAudioProcessorEditor::copySet (Set from, Set to)
{
    processor.abComparison.copy (from, to);
    refreshAfterSettingsChange();
}

// The knobs and the sync toggle follow their parameters by themselves; the preset name,
// the A/B switch and the tempo entry are brought up to date here.
void BrackwaterAudioProcessorEditor::refreshAfterSettingsChange()
{
    refreshPresetBar();
    headerBar.showActiveSet (processor.abComparison.active());
    tempoEntry.refreshVisibility();
}

//==============================================================================
void BrackwaterAudioProcessorEditor::mouseDown (const juce::MouseEvent& event)
{
    // Only the window's own background: a host may offer its menu on the knobs.
    if (event.eventComponent == this && event.mods.isPopupMenu())
        showMenu (createBackgroundMenu(), juce::PopupMenu::Options().withTargetComponent (&knobPanels).withTargetScreenArea ({ event.getScreenX(), event.getScreenY(), 1, 1 }));
}

bool BrackwaterAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    if (key == EditorShortcuts::undo)
        undo();
    else if (key == EditorShortcuts::redo || key == EditorShortcuts::otherRedo)
        redo();
    else if (key == EditorShortcuts::tap && tempoEntry.isVisible())
        tempoEntry.tapNow();
    else
        return false;

    return true;
}

juce::PopupMenu BrackwaterAudioProcessorEditor::createBackgroundMenu()
{
    const auto& history = processor.editHistory;
    ContextMenu::State state;
    state.zoom = zoom;
    state.canUndo = history.canUndo();
    state.canRedo = history.canRedo();
    state.tempoWanted = isTempoEntryWanted();
    state.zoomFits = [this] (float candidate) { return zoomFitsTheScreen (candidate); };

    ContextMenu::Actions actions;
    actions.setZoom = [window = juce::Component::SafePointer<Editor> (this)] (float step) {
        if (window != nullptr)
            window->setZoom (step);
    };
    actions.undo = whileOpen (*this, [] (Editor& e) { e.undo(); });
    actions.redo = whileOpen (*this, [] (Editor& e) { e.redo(); });
    actions.copyAToB = whileOpen (*this, [] (Editor& e) { e.copySet (Set::a, Set::b); });
    actions.copyBToA = whileOpen (*this, [] (Editor& e) { e.copySet (Set::b, Set::a); });
    actions.typeTempo = whileOpen (*this, [] (Editor& e) { e.tempoEntry.startTyping(); });
    actions.tapTempo = whileOpen (*this, [] (Editor& e) { e.tempoEntry.tapNow(); });
    actions.savePreset = whileOpen (*this, [] (Editor& e) { e.openSaveDialog(); });
    actions.chooseFolder = whileOpen (*this, [] (Editor& e) { e.openFolderDialog(); });
    actions.openFolder = whileOpen (*this, [] (Editor& e) { e.processor.presetLibrary.getPresetFolder().startAsProcess(); });
    actions.rescanFolder = whileOpen (*this, [] (Editor& e) { e.refreshPresetBar(); });

    return ContextMenu::create (state, actions);
}

juce::PopupMenu BrackwaterAudioProcessorEditor::createPresetMenu()
{
    auto& library = processor.presetLibrary;
    library.refreshPresetList();

    const PresetMenu::Contents contents { FactoryPresetList::names(), FactoryPresetList::userPresetNames (library),
                                          library.getCurrentPresetName() };
    const auto window = juce::Component::SafePointer<Editor> (this);

    return PresetMenu::create (
        contents, presetMenuRows(),
        [window] (const juce::String& name) {
            if (window != nullptr)
                window->performStep ([&e = *window, name] { FactoryPresetList::load (name, e.processor.apvts, e.processor.presetLibrary); });
        },
        [window] (const juce::String& name) {
            if (window != nullptr)
                window->loadUserPreset (name);
        });
}

// A column of the preset menu is at most as tall as the screen's user area, at the zoom the
// menu is drawn at, less the room JUCE keeps around a menu and the menu's border.
PresetMenu::Rows BrackwaterAudioProcessorEditor::presetMenuRows()
{
    constexpr int screenMargin = 24;
    const auto scale = juce::Component::getApproximateScaleFactorForComponent (&headerBar.presetMenuAnchor());
    const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options());
    const auto available = (float) WindowFit::userArea (*this).getHeight() / juce::jmax (scale, 0.01f);
    return PresetMenu::rowsFor (lookAndFeel, (int) available - screenMargin - 2 * border);
}

void BrackwaterAudioProcessorEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (options);
}
