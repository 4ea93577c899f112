#include "PluginEditor.h"

#include "editor/ContextMenu.h"
#include "editor/EditorFrame.h"
#include "editor/PresetMenu.h"
#include "editor/WindowFit.h"
#include "state/FactoryPresetList.h"
#include "state/FactoryPrograms.h"
#include "state/Parameters.h"

namespace
{
    const juce::Colour backdropTop { 0xff0a0908 };
    const juce::Colour backdropBottom { 0xff100e0c };
    const juce::Colour glow { 0xff1a1410 };

    const juce::String unnamedPreset { "New Preset" };

    // Where the browser lists the presets of the preset folder itself, as the menu heads them.
    const juce::String userSection { "User" };
    const juce::String factorySection { "Factory" };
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
      tempoEntry (*processor.apvts.getParameter (ParameterIds::bpm), [this] { return isTempoEntryWanted(); }),
      saveDialog ({ [this] (const juce::String& typed) { return processor.presetLibrary.planSave (typed, processor.presetLibrary.getSaveFolder()); },
                    [this] (const PresetLibrary::SavePlan& plan) { saveChosenPlan (plan); },
                    [this] { grabKeyboardFocus(); } }),
      presetBrowser ({ [this] (int id) {
                          if (id < FactoryPrograms::count())
                              loadFactoryProgram (FactoryPrograms::name (id));
                          else if (juce::isPositiveAndBelow (id - FactoryPrograms::count(), (int) browsedUserFiles.size()))
                              loadUserPreset (browsedUserFiles[(size_t) (id - FactoryPrograms::count())]);
                      },
                       [this] { grabKeyboardFocus(); } })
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

    // Hidden until opened; they cover the window then.
    addChildComponent (saveDialog);
    addChildComponent (presetBrowser);

    // Clicking anywhere in the window gives it the keys, for undo and redo.
    setWantsKeyboardFocus (true);

    refreshAfterSettingsChange();
    // What the last reading did, when nothing showed it yet: a host restores a session's state
    // before it opens the editor.
    showLibraryNotice();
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

    saveDialog.setBounds (layout);
    presetBrowser.setBounds (layout.withTrimmedTop (regions.header.getHeight()));

    for (auto* part : std::initializer_list<juce::Component*> { &headerBar, &knobPanels, &footer, &saveDialog, &presetBrowser })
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
    showLibraryNotice();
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
    performStep ([&] { forwards ? library.loadNextPreset() : library.loadPreviousPreset(); });
    showLibraryNotice();
}

void BrackwaterAudioProcessorEditor::loadUserPreset (const juce::File& file)
{
    performStep ([this, file] { processor.presetLibrary.loadPresetFile (file); });
    showLibraryNotice();
}

void BrackwaterAudioProcessorEditor::loadFactoryProgram (const juce::String& name)
{
    performStep ([this, name] { FactoryPrograms::select (FactoryPrograms::indexOf (name), processor.apvts, processor.presetLibrary); });
    showLibraryNotice();
}

void BrackwaterAudioProcessorEditor::showLibraryNotice()
{
    if (const auto notice = processor.presetLibrary.takeNotice(); notice.isNotEmpty())
        headerBar.showNotice (notice);
}

// The user's preset in use: the one the library's position is on, when it carries the name
// on show.
juce::File BrackwaterAudioProcessorEditor::currentUserPresetFile() const
{
    const auto& library = processor.presetLibrary;
    const auto index = library.getCurrentIndex();
    const auto files = library.getPresetFiles();

    if (juce::isPositiveAndBelow (index, files.size()) && library.getPresetNames()[index] == library.getCurrentPresetName())
        return files[index];

    return {};
}

std::vector<PresetMenu::UserPreset> BrackwaterAudioProcessorEditor::userPresets() const
{
    const auto& library = processor.presetLibrary;
    const auto names = library.getPresetNames();
    const auto sections = library.getPresetSections();
    const auto files = library.getPresetFiles();
    std::vector<PresetMenu::UserPreset> presets;

    for (const auto index : FactoryPresetList::userPresetIndices (library))
        presets.push_back ({ names[index], sections[index], files[index] });

    return presets;
}

juce::String BrackwaterAudioProcessorEditor::proposedPresetName() const
{
    const auto name = processor.presetLibrary.getCurrentPresetName();
    return name.isNotEmpty() ? name : unnamedPreset;
}

juce::String BrackwaterAudioProcessorEditor::describeFolder (const juce::File& folder) const
{
    const auto presetFolder = processor.presetLibrary.getPresetFolder();

    if (folder == presetFolder || ! folder.isAChildOf (presetFolder))
        return folder.getFileName();

    return presetFolder.getFileName() + "/" + folder.getRelativePathFrom (presetFolder);
}

void BrackwaterAudioProcessorEditor::openSaveDialog()
{
    presetBrowser.setVisible (false);
    saveDialog.open (proposedPresetName(), describeFolder (processor.presetLibrary.getSaveFolder()));
}

void BrackwaterAudioProcessorEditor::saveChosenPlan (const PresetLibrary::SavePlan& plan)
{
    processor.presetLibrary.save (plan);
    refreshPresetBar();
    showLibraryNotice();
}

void BrackwaterAudioProcessorEditor::openFolderDialog()
{
    folderChooser = std::make_unique<juce::FileChooser> ("Select Preset Folder", processor.presetLibrary.getPresetFolder(),
                                                         juce::String(), true, false, nullptr);
    folderChooser->launchAsync (folderDialogFlags, [this] (const juce::FileChooser& chooser) {
        folderDialogFinished (chooser.getResult());
    });
}

void BrackwaterAudioProcessorEditor::openPresetBrowser()
{
    auto& library = processor.presetLibrary;
    library.refreshPresetList();

    std::vector<PresetBrowser::Item> items;

    for (int i = 0; i < FactoryPrograms::count(); ++i)
        items.push_back ({ FactoryPrograms::name (i), factorySection, i });

    browsedUserFiles.clear();

    for (const auto& preset : userPresets())
    {
        items.push_back ({ preset.name, preset.section.isEmpty() ? userSection : preset.section,
                           FactoryPrograms::count() + (int) browsedUserFiles.size() });
        browsedUserFiles.push_back (preset.file);
    }

    saveDialog.setVisible (false);
    presetBrowser.open (std::move (items));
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
    else if (key == EditorShortcuts::findPreset)
        openPresetBrowser();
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

    PresetMenu::Contents contents;

    for (int i = 0; i < FactoryPrograms::count(); ++i)
        contents.factory.add (FactoryPrograms::name (i));

    contents.user = userPresets();
    contents.current = library.getCurrentPresetName();
    contents.currentFile = currentUserPresetFile();

    PresetMenu::Actions actions;
    actions.loadFactoryPreset = [window = juce::Component::SafePointer<Editor> (this)] (const juce::String& name) {
        if (window != nullptr)
            window->loadFactoryProgram (name);
    };
    actions.loadUserPreset = [window = juce::Component::SafePointer<Editor> (this)] (const juce::File& file) {
        if (window != nullptr)
            window->loadUserPreset (file);
    };
    actions.findPreset = whileOpen (*this, [] (Editor& e) { e.openPresetBrowser(); });

    return PresetMenu::create (contents, presetMenuRows(), PresetMenu::measureWith (lookAndFeel), actions);
}

// A column of the preset menu is at most as tall as the screen's user area, at the zoom the
// menu is drawn at, less the room JUCE keeps around a menu and the menu's border; its columns
// together are no wider than the screen.
PresetMenu::Rows BrackwaterAudioProcessorEditor::presetMenuRows()
{
    constexpr int screenMargin = 24;
    const auto scale = juce::jmax (juce::Component::getApproximateScaleFactorForComponent (&headerBar.presetMenuAnchor()), 0.01f);
    const auto border = lookAndFeel.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options());
    const auto screen = WindowFit::userArea (*this);
    const auto available = (float) screen.getHeight() / scale;
    return PresetMenu::rowsFor (lookAndFeel, (int) available - screenMargin - 2 * border, (int) ((float) screen.getWidth() / scale) - screenMargin);
}

void BrackwaterAudioProcessorEditor::showMenu (juce::PopupMenu menu, const juce::PopupMenu::Options& options)
{
    menu.setLookAndFeel (&lookAndFeel);
    menu.showMenuAsync (options);
}
