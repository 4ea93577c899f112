/*
 * Filters a list of items as text is typed and hands the id of a chosen one to a callback. open
 * takes the items and runs an empty search; each search rebuilds matches from allItems, and the
 * list draws and selects by index into matches. Keys typed in the search field pass through
 * keyPressed first, so the list can be worked without taking the focus from the field. Clicks,
 * double clicks and Return all end in chooseRow, which differs only in whether it closes the
 * browser first.
 */
#include "editor/PresetBrowser.h"

#include "editor/DialogParts.h"

namespace
{
    constexpr int margin = 10;
    constexpr int rowHeight = 24;
    constexpr int listRowHeight = 20;
    constexpr int closeWidth = 70;
    constexpr int countWidth = 150;
    constexpr int gap = 8;
    constexpr float folderShare = 0.4f; // of a row's width, on the right

    const juce::Colour shade { 0xe0100e0c };
    const juce::Colour rowSelected { 0xff3a2c14 };
    const juce::Colour folderText { 0xff9a8f80 };
    const juce::Colour nameText { 0xffe8dcc8 };

    bool holdsEveryWord (const PresetBrowser::Item& item, const juce::StringArray& words)
    {
        // Folder and name are joined so that the words may be split between them: "bass warm"
        // finds "Warm Pad" in "Bass/Old". With no words the loop does not run and every item
        // matches.
        const auto text = item.folder + " " + item.name;

        for (const auto& word : words)
            if (! text.containsIgnoreCase (word))
                return false;

        return true;
    }
}

PresetBrowser::PresetBrowser (Callbacks callbacksToUse)
    : callbacks (std::move (callbacksToUse))
{
    DialogParts::styleTitle (title, "Find Preset");

    DialogParts::styleField (searchField);
    searchField.setTextToShowWhenEmpty ("Type part of a name or a folder", folderText);
    searchField.onTextChange = [this] { search (searchField.getText()); };
    searchField.addKeyListener (this);

    list.setRowHeight (listRowHeight);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);

    count.setFont (juce::Font (12.0f));
    count.setJustificationType (juce::Justification::centredRight);
    count.setColour (juce::Label::textColourId, folderText);

    closeButton.setButtonText ("CLOSE");
    closeButton.onClick = [this] { close(); };

    for (auto* part : std::initializer_list<juce::Component*> { &title, &searchField, &list, &count, &closeButton })
        addAndMakeVisible (part);

    setVisible (false);
}

PresetBrowser::~PresetBrowser()
{
    searchField.removeKeyListener (this);
}

void PresetBrowser::open (std::vector<Item> items)
{
    allItems = std::move (items);
    // Clearing the field sends no notification, so search is called by hand to fill the list
    // again.
    searchField.setText ({}, juce::dontSendNotification);
    search ({});
    setVisible (true);
    toFront (false);

    // JUCE gives keyboard focus only to a component that is on screen.
    if (isShowing())
        searchField.grabKeyboardFocus();
}

void PresetBrowser::close()
{
    setVisible (false);
    callbacks.closed();
}

std::vector<PresetBrowser::Item> PresetBrowser::matching (const std::vector<Item>& items, const juce::String& query)
{
    const auto words = juce::StringArray::fromTokens (query, " ", {});
    std::vector<Item> found;

    for (const auto& item : items)
        if (holdsEveryWord (item, words))
            found.push_back (item);

    return found;
}

void PresetBrowser::search (const juce::String& text)
{
    // When the call comes from typing, the field already holds this text and is left alone, caret
    // included. Only a call with another text sets it, silently, so that onTextChange does not
    // start a second search.
    if (searchField.getText() != text)
        searchField.setText (text, juce::dontSendNotification);

    matches = matching (allItems, text.trim());
    // The list must learn the new row count before a row is selected, since it checks the row
    // against the count it knows.
    list.updateContent();
    list.selectRow (matches.empty() ? -1 : 0);
    count.setText (juce::String ((int) matches.size()) + " of " + juce::String ((int) allItems.size()), juce::dontSendNotification);
    // The same rows may now stand for other items even when their number and the selection are
    // unchanged.
    list.repaint();
}

bool PresetBrowser::moveSelection (int rows)
{
    if (matches.empty())
        return false;

    // Stops at both ends without wrapping: with 3 matches, row 1 plus a page of 9 gives row 2.
    // With nothing selected the row is -1, and one step down gives row 0.
    const auto row = juce::jlimit (0, (int) matches.size() - 1, list.getSelectedRow() + rows);
    list.selectRow (row);
    return true;
}

void PresetBrowser::chooseRow (int row, bool thenClose)
{
    if (! juce::isPositiveAndBelow (row, (int) matches.size()))
        return;

    // The id is taken before any callback runs, so the choice holds even if a callback changes
    // matches.
    const auto id = matches[(size_t) row].id;

    if (thenClose)
        close();

    callbacks.choose (id);
}

bool PresetBrowser::keyPressed (const juce::KeyPress& key)
{
    if (key == juce::KeyPress::downKey)
        return moveSelection (1);

    if (key == juce::KeyPress::upKey)
        return moveSelection (-1);

    // A page is one row less than the list shows, so one row stays in sight, but at least 1, so
    // the key still moves in a very low list.
    if (key == juce::KeyPress::pageDownKey)
        return moveSelection (juce::jmax (1, list.getNumRowsOnScreen() - 1));

    if (key == juce::KeyPress::pageUpKey)
        return moveSelection (-juce::jmax (1, list.getNumRowsOnScreen() - 1));

    if (key == juce::KeyPress::returnKey)
    {
        // With no match this chooses nothing and the browser stays open, but the key still counts
        // as used.
        chooseRow (list.getSelectedRow(), true);
        return true;
    }

    if (key == juce::KeyPress::escapeKey)
    {
        close();
        return true;
    }

    return false;
}

int PresetBrowser::getNumRows() { return (int) matches.size(); }

void PresetBrowser::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    if (! juce::isPositiveAndBelow (row, (int) matches.size()))
        return;

    const auto& item = matches[(size_t) row];

    if (selected)
        g.fillAll (rowSelected);

    // At a width of 500 the folder gets 200: the name runs from 6 to 294 and the folder from 300
    // to 494, so long texts are cut before they meet.
    const auto folderWidth = juce::roundToInt ((float) width * folderShare);
    g.setFont (juce::Font (14.0f));
    g.setColour (nameText);
    g.drawText (item.name, 6, 0, width - folderWidth - 12, height, juce::Justification::centredLeft, true);
    g.setFont (juce::Font (12.0f));
    g.setColour (folderText);
    g.drawText (item.folder, width - folderWidth, 0, folderWidth - 6, height, juce::Justification::centredRight, true);
}

void PresetBrowser::listBoxItemClicked (int row, const juce::MouseEvent&) { chooseRow (row, false); }

void PresetBrowser::listBoxItemDoubleClicked (int row, const juce::MouseEvent&) { chooseRow (row, true); }

// Reached when the list, not the search field, has the keys.
void PresetBrowser::returnKeyPressed (int row) { chooseRow (row, true); }

void PresetBrowser::paint (juce::Graphics& g)
{
    g.fillAll (shade);
    g.setColour (juce::Colour (Palette::amber).withAlpha (0.4f));
    g.drawRect (getLocalBounds());
}

void PresetBrowser::resized()
{
    auto area = getLocalBounds().reduced (margin);
    auto top = area.removeFromTop (rowHeight);
    closeButton.setBounds (top.removeFromRight (closeWidth));
    top.removeFromRight (gap);
    count.setBounds (top.removeFromRight (countWidth));
    top.removeFromRight (gap);
    // The search field takes what the fixed parts leave: a width of 800 gives 780 inside the
    // margins, 544 after the button, count and gaps, and 434 after the title.
    title.setBounds (top.removeFromLeft (110));
    searchField.setBounds (top);

    area.removeFromTop (gap);
    list.setBounds (area);
}
