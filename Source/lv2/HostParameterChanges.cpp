#include "lv2/HostParameterChanges.h"

#include "PluginProcessor.h"

#include <thread>

namespace
{
    // Often enough that the editor's knobs follow an automation lane smoothly.
    constexpr int announceIntervalMs = 20;

    // How JUCE's AudioProcessorValueTreeState keeps each parameter in its tree: a child with the
    // parameter's ID and its plain value.
    const juce::Identifier idProperty { "id" };
    const juce::Identifier valueProperty { "value" };

    juce::AudioProcessorValueTreeState* stateOf (juce::AudioProcessor& processor)
    {
        if (auto* brackwater = dynamic_cast<BrackwaterAudioProcessor*> (&processor))
            return &brackwater->apvts;

        return nullptr;
    }
}

HostParameterChanges::HostParameterChanges (juce::AudioProcessor& processor,
                                            const std::vector<juce::AudioProcessorParameter*>& parameters)
    : state (stateOf (processor)),
      changed (std::make_unique<std::atomic<bool>[]> (parameters.size()))
{
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = parameters[i];
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        const auto id = ranged != nullptr ? ranged->paramID : juce::String();
        auto* stateValue = state != nullptr && ranged != nullptr ? state->getRawParameterValue (id) : nullptr;
        entries.push_back ({ parameter, ranged, stateValue, id });
        changed[i].store (false);
    }

    startTimer (announceIntervalMs);
}

HostParameterChanges::~HostParameterChanges()
{
    stopTimer();
}

bool HostParameterChanges::beginTaking() noexcept
{
    audioThreadTaking.store (true);

    if (! treeBeingWritten.load())
        return true;

    audioThreadTaking.store (false);
    return false;
}

void HostParameterChanges::endTaking() noexcept
{
    audioThreadTaking.store (false);
}

// The state's atomic gets what JUCE's own notification would compute from the parameter, so
// the processor runs with the same value the VST3 would give it.
void HostParameterChanges::take (size_t entry, float normalised) noexcept
{
    const auto& taken = entries[entry];
    taken.parameter->setValue (normalised);

    if (taken.ranged != nullptr && taken.stateValue != nullptr)
        taken.stateValue->store (taken.ranged->convertFrom0to1 (taken.parameter->getValue()));

    changed[entry].store (true, std::memory_order_release);
    anythingChanged.store (true, std::memory_order_release);
}

void HostParameterChanges::announce()
{
    if (! anythingChanged.exchange (false, std::memory_order_acq_rel))
        return;

    for (size_t i = 0; i < entries.size(); ++i)
        if (changed[i].exchange (false, std::memory_order_acq_rel))
            announceEntry (entries[i]);
}

// The parameter's listeners (the editor's controls, the UI's write-back, the state's adapter,
// which finds its value already current) hear of the value the parameter holds. The state's
// adapter therefore never marks its tree as stale, so the tree gets the value here.
void HostParameterChanges::announceEntry (const Entry& entry)
{
    entry.parameter->sendValueChangedMessageToListeners (entry.parameter->getValue());

    if (state != nullptr && entry.stateValue != nullptr)
        writeToStateTree (entry);
}

// The state answers a change of its tree by setting the parameter to the tree's value, which
// would undo a value the host set in between. So the audio thread takes no value meanwhile.
void HostParameterChanges::writeToStateTree (const Entry& entry)
{
    treeBeingWritten.store (true);

    while (audioThreadTaking.load())
        std::this_thread::yield();

    auto child = state->state.getChildWithProperty (idProperty, entry.id);

    if (child.isValid())
        child.setProperty (valueProperty, entry.stateValue->load(), state->undoManager);

    treeBeingWritten.store (false);
}
