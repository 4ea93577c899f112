/*
 * Asks for a preset name and saves only what the planFor callback allows. Each change of the name
 * goes through typeName, which fetches a new plan; showPlan turns that plan and askingToReplace
 * into the status text and the button. confirm acts on the stored plan and needs a second call
 * when a preset would be replaced. Saving calls save and then closed, while cancelling calls
 * closed alone.
 */
#include "editor/PresetSaveDialog.h"

#include "editor/DialogParts.h"

namespace
{
    constexpr int panelWidth = 460;
    constexpr int panelHeight = 140;
    constexpr int padding = 14;
    constexpr int rowHeight = 24;
    constexpr int buttonWidth = 84;
    constexpr int gap = 8;
    constexpr float cornerSize = 6.0f;

    const juce::Colour shade { 0xb0000000 };
    const juce::Colour panelFill { 0xff1a1714 };
    const juce::Colour refusalColour { 0xffff6a4d };
}

PresetSaveDialog::PresetSaveDialog (Callbacks callbacksToUse)
    : callbacks (std::move (callbacksToUse))
{
    DialogParts::styleTitle (title, "Save Brackwater Preset");

    DialogParts::styleField (nameField);
    nameField.setSelectAllWhenFocused (true);
    nameField.onTextChange = [this] { typeName (nameField.getText()); };
    nameField.onReturnKey = [this] { confirm(); };
    nameField.onEscapeKey = [this] { cancel(); };

    status.setFont (juce::Font (12.0f));
    status.setMinimumHorizontalScale (1.0f);

    confirmButton.onClick = [this] { confirm(); };
    cancelButton.setButtonText ("CANCEL");
    cancelButton.onClick = [this] { cancel(); };

    for (auto* part : std::initializer_list<juce::Component*> { &title, &nameField, &status, &confirmButton, &cancelButton })
        addAndMakeVisible (part);

    // Lets the dialog itself take Return and Escape when the name field does not have the keys.
    setWantsKeyboardFocus (true);
    setVisible (false);
}

void PresetSaveDialog::open (const juce::String& proposedName, const juce::String& folderDescription)
{
    folder = folderDescription;
    nameField.setText (proposedName, juce::dontSendNotification);
    // The field was set silently, so the plan for the proposed name is asked for here, before the
    // dialog shows.
    typeName (proposedName);
    setVisible (true);
    toFront (false);

    if (isShowing())
        nameField.grabKeyboardFocus();

    nameField.selectAll();
}

void PresetSaveDialog::typeName (const juce::String& text)
{
    if (nameField.getText() != text)
        nameField.setText (text, juce::dontSendNotification);

    // Consent belongs to one name: any edit withdraws the question, and the new name must be
    // confirmed from the start.
    askingToReplace = false;
    plan = callbacks.planFor (text);
    showPlan();
}

void PresetSaveDialog::showPlan()
{
    juce::String text;
    auto colour = juce::Colour (Palette::amber);

    // The order matters: a refusal hides all else, and the open question comes before the plain
    // notes about replacing.
    if (! plan.canSave())
    {
        text = plan.refusal;
        colour = refusalColour;
    }
    else if (askingToReplace)
    {
        text = plan.name + " already exists in " + folder + ". Replace it?";
        colour = refusalColour;
    }
    else if (plan.replacement.isNotEmpty())
    {
        text = plan.replacement + ", in " + folder;
    }
    else if (plan.replacesExisting)
    {
        text = plan.name + " already exists in " + folder;
    }
    else
    {
        text = "Saves " + plan.name + " in " + folder;
    }

    status.setText (text, juce::dontSendNotification);
    status.setColour (juce::Label::textColourId, colour);
    confirmButton.setButtonText (askingToReplace ? "REPLACE" : "SAVE");
    confirmButton.setEnabled (plan.canSave());
}

void PresetSaveDialog::confirm()
{
    if (! plan.canSave())
        return;

    // For an existing "Bass", the first call only asks and turns the button to REPLACE; the second
    // one saves.
    if (plan.replacesExisting && ! askingToReplace)
    {
        askingToReplace = true;
        showPlan();
        return;
    }

    // A copy, so the plan being saved stays the same if a callback opens the dialog again and sets
    // a new one.
    const auto chosen = plan;
    setVisible (false);
    callbacks.save (chosen);
    callbacks.closed();
}

void PresetSaveDialog::cancel()
{
    // The first cancel only takes back the question, keeping the name for editing; the next one
    // closes.
    if (askingToReplace)
    {
        askingToReplace = false;
        showPlan();
        return;
    }

    setVisible (false);
    callbacks.closed();
}

bool PresetSaveDialog::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::escapeKey)
        cancel();
    else if (key == juce::KeyPress::returnKey)
        confirm();
    else
        return false;

    return true;
}

juce::Rectangle<int> PresetSaveDialog::panelBounds() const
{
    return getLocalBounds().withSizeKeepingCentre (panelWidth, panelHeight);
}

void PresetSaveDialog::paint (juce::Graphics& g)
{
    g.fillAll (shade);

    const auto panel = panelBounds().toFloat();
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel, cornerSize);
    g.setColour (juce::Colour (Palette::amber).withAlpha (0.5f));
    // A line is drawn centred on its path, so moving in by half its width keeps it within the
    // panel.
    g.drawRoundedRectangle (panel.reduced (0.5f), cornerSize, 1.0f);
}

void PresetSaveDialog::resized()
{
    auto area = panelBounds().reduced (padding);
    title.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap / 2);
    nameField.setBounds (area.removeFromTop (rowHeight));
    area.removeFromTop (gap / 2);

    auto buttons = area.removeFromBottom (rowHeight);
    cancelButton.setBounds (buttons.removeFromRight (buttonWidth));
    buttons.removeFromRight (gap);
    confirmButton.setBounds (buttons.removeFromRight (buttonWidth));

    // The status gets what is left: 112 inside the padding, less 56 for title, name and gaps and
    // 24 for the buttons, is 32 high.
    status.setBounds (area);
}
