#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The values a host sets on the plug-in's control ports, taken on the audio thread without a
// lock or an allocation, and announced to the rest of the plug-in later on the message thread.
//
// The audio thread sets the parameter's own value and the state's atomic that the processor
// reads, exactly as JUCE's notification would, so the change sounds in the block that brought
// it. Everything that listens (the editor, the UI's write-back, the state's tree that a save
// copies) hears of it on the message thread, from a timer or before a save.
class HostParameterChanges : private juce::Timer
{
public:
    // Made on the message thread, for the given parameters in this order.
    HostParameterChanges (juce::AudioProcessor& processor, const std::vector<juce::AudioProcessorParameter*>& parameters);
    ~HostParameterChanges() override;

    // On the audio thread, between beginTaking and endTaking: the host set entry's parameter to
    // this normalised value. Returns false, changing nothing, while the message thread writes
    // the state's tree; the caller takes the value in a later block.
    bool beginTaking() noexcept;
    void take (size_t entry, float normalised) noexcept;
    void endTaking() noexcept;

    // On the message thread: tells every listener of the changes taken since the last call.
    void announce();

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        juce::RangedAudioParameter* ranged; // null when the parameter has no plain range
        std::atomic<float>* stateValue;     // what the processor reads; null outside the state
        juce::String id;
    };

    void timerCallback() override { announce(); }
    void announceEntry (const Entry& entry);
    void writeToStateTree (const Entry& entry);

    juce::AudioProcessorValueTreeState* state;
    std::vector<Entry> entries;
    std::unique_ptr<std::atomic<bool>[]> changed;
    std::atomic<bool> anythingChanged { false };
    std::atomic<bool> audioThreadTaking { false };
    std::atomic<bool> treeBeingWritten { false };
};
