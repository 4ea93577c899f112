#pragma once

#include "editor/ChromeButtons.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

// A way to find one preset among thousands: a search field over the whole library, factory
// presets and every folder, listing the presets whose name and folder hold every word typed,
// in any case. A click loads a preset and leaves the list open, to try the next; Return loads
// the one picked and closes it; the arrow keys move through the list; Escape closes. It covers
// the window while it is open.
class PresetBrowser : public juce::Component,
                      private juce::ListBoxModel,
                      private juce::KeyListener
{
public:
    struct Item
    {
        juce::String name;
        juce::String folder; // as the list shows it: "Factory", the preset folder's name, "Bass/Old"
        int id = 0;          // handed back when the item is chosen
    };

    struct Callbacks
    {
        std::function<void (int id)> choose;
        std::function<void()> closed;
    };

    explicit PresetBrowser (Callbacks callbacks);
    ~PresetBrowser() override;

    void open (std::vector<Item> items);
    void close();

    // As the user types into the search field.
    void search (const juce::String& text);

    // What the list holds now, in order.
    const std::vector<Item>& getMatches() const noexcept { return matches; }

    // The presets whose name and folder together hold every word of the query.
    static std::vector<Item> matching (const std::vector<Item>& items, const juce::String& query);

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;

private:
    // The search field has the keys; the ones that move through the list come on here.
    bool keyPressed (const juce::KeyPress& key, juce::Component*) override { return keyPressed (key); }

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent&) override;
    void returnKeyPressed (int row) override;

    bool moveSelection (int rows);
    void chooseRow (int row, bool thenClose);

    Callbacks callbacks;
    std::vector<Item> allItems;
    std::vector<Item> matches;

    juce::Label title;
    juce::TextEditor searchField;
    juce::ListBox list { {}, this };
    juce::Label count;
    ChromeActionButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowser)
};
