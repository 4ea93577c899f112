#include "PluginProcessor.h"
#include "PluginEditor.h"
#include "state/FactoryPrograms.h"
#include "state/StateDocument.h"

//==============================================================================
BrackwaterAudioProcessor::BrackwaterAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, StateDocument::rootType, createParameterLayout()),
      presetLibrary (apvts, presetProductName, presetCompanyName, presetFileExtension)
{
    for (size_t i = 0; i < parameterValues.size(); ++i)
        parameterValues[i] = apvts.getRawParameterValue (Parameters::table[i].id);
}

BrackwaterAudioProcessor::~BrackwaterAudioProcessor() = default;

juce::AudioProcessorValueTreeState::ParameterLayout BrackwaterAudioProcessor::createParameterLayout()
{
    return createBrackwaterParameterLayout();
}

const juce::String BrackwaterAudioProcessor::getName() const { return "Brackwater"; }

double BrackwaterAudioProcessor::getTailLengthSeconds() const { return 2.0; }
bool BrackwaterAudioProcessor::acceptsMidi() const { return false; }
bool BrackwaterAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* BrackwaterAudioProcessor::createEditor() { return new BrackwaterAudioProcessorEditor (*this); }
bool BrackwaterAudioProcessor::hasEditor() const { return true; }

// The programs are the factory presets, so a host's own preset menu offers them.
int BrackwaterAudioProcessor::getNumPrograms() { return FactoryPrograms::count(); }
int BrackwaterAudioProcessor::getCurrentProgram() { return FactoryPrograms::indexOf (presetLibrary.getCurrentPresetName()); }
const juce::String BrackwaterAudioProcessor::getProgramName (int index) { return FactoryPrograms::name (index); }
void BrackwaterAudioProcessor::changeProgramName (int, const juce::String&) {}

// A preset chosen in the host's menu is one step in the editor's history, as one chosen in
// the editor is, and the editor's preset name follows. The host is not told of the program
// change it made itself: JUCE's VST3 controller would answer that with a request to re-read
// every parameter, and a host that re-reads them from the controller before the new values
// reach it (Ardour does, on a thread of its own) would put the previous preset back.
void BrackwaterAudioProcessor::setCurrentProgram (int index)
{
    editHistory.perform ([this, index] { FactoryPrograms::select (index, apvts, presetLibrary); });
    hostSettingsChanges.sendChangeMessage();
}

bool BrackwaterAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();

    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;

    return layouts.getMainInputChannelSet() == output;
}

//==============================================================================
juce::AudioProcessorParameter* BrackwaterAudioProcessor::getBypassParameter() const { return bypass.get(); }

// The host state carries the bypass beside the settings, as JUCE's own bypass used to be kept
// with it, so that a session opens bypassed where it was saved bypassed.
void BrackwaterAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto xml = StateDocument::createXml (apvts, presetLibrary.getCurrentPresetName());
    xml->setAttribute (bypassedProperty, bypass->get());
    copyXmlToBinary (*xml, destData);
}

// A state without the bypass (one saved before the plug-in kept it, or one from elsewhere)
// leaves the bypass as the host has it.
void BrackwaterAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = StateDocument::readHostBlob (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const auto bypassed = xml->hasAttribute (bypassedProperty) ? std::optional<bool> (xml->getBoolAttribute (bypassedProperty)) : std::nullopt;
    xml->removeAttribute (bypassedProperty);

    const auto reading = StateDocument::restore (apvts, *xml);
    // What the reading did is said where a preset's reading is said, in the editor's header.
    presetLibrary.setNotice (reading.message);

    if (reading.isRefused())
    {
        hostSettingsChanges.sendChangeMessage();
        return;
    }

    if (bypassed.has_value())
        *bypass = *bypassed;

    // The steps recorded so far led to settings the host has just replaced.
    editHistory.clear();

    if (const auto presetName = StateDocument::presetNameIn (*xml))
        presetLibrary.setCurrentPresetName (*presetName);

    hostSettingsChanges.sendChangeMessage();
}

//==============================================================================
void BrackwaterAudioProcessor::prepareToPlay (double sampleRate, int)
{
    const int numChannels = juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    engine.prepare (sampleRate, numChannels, readSettings());
}

void BrackwaterAudioProcessor::releaseResources() {}

EngineSettings BrackwaterAudioProcessor::readSettings() noexcept
{
    EngineSettings settings;

    for (size_t i = 0; i < parameterValues.size(); ++i)
        settings.values[i] = settingsReader.read (i, parameterValues[i]->load (std::memory_order_relaxed));

    if (settings[ParameterIndex::sync] > 0.5f)
        settings.tempo = tempoInForce (settings[ParameterIndex::bpm]);

    return settings;
}

float BrackwaterAudioProcessor::tempoInForce (float parameterTempo) noexcept
{
    std::optional<double> hostTempo;

    if (auto* hostPlayHead = getPlayHead())
        if (const auto position = hostPlayHead->getPosition())
            if (const auto hostBpm = position->getBpm())
                hostTempo = *hostBpm;

    tempoFromHost.store (hostTempo.has_value() && std::isfinite ((float) *hostTempo), std::memory_order_relaxed);
    return EngineSettings::tempoInForce (hostTempo, parameterTempo);
}

void BrackwaterAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, bypass->get());
}

void BrackwaterAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    process (buffer, true);
}

// Bypassed without trails, the input passes as it came and the engine waits where it stopped;
// with trails, the engine goes on, and lets what is in the loop ring out over the input.
void BrackwaterAudioProcessor::process (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    const int numInputs = juce::jmin (getTotalNumInputChannels(), buffer.getNumChannels());
    const int numOutputs = juce::jmin (getTotalNumOutputChannels(), buffer.getNumChannels());

    for (int channel = numInputs; channel < numOutputs; ++channel)
        buffer.clear (channel, 0, numSamples);

    auto settings = readSettings();
    settings.bypassed = bypassed;

    if (bypassed && ! Engine::ringsOut (settings))
        return;

    engine.process (buffer.getArrayOfWritePointers(), numOutputs, numSamples, settings);
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new BrackwaterAudioProcessor();
}
