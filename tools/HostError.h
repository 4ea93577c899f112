#pragma once

#include <juce_core/juce_core.h>

#include <stdexcept>

// A failure a host program reports to its user as one sentence: what went wrong and
// with which file, parameter or value.
class HostError : public std::runtime_error
{
public:
    explicit HostError (const juce::String& message)
        : std::runtime_error (message.toStdString())
    {
    }
};
