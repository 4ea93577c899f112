#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the standalone program adds to the plug-in it runs: a session manager, a logout or
// Ctrl+C ends it as its close button does (saving its state), and a window that says so
// when no audio device could be opened. Does nothing for any other wrapper.
namespace StandaloneSession
{
    // Called on the message thread by each processor the wrapper creates; sets things up once.
    void begin (juce::AudioProcessor::WrapperType wrapperType);
}
