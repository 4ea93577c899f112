/*
 * Starts two helpers for the standalone application as the processor is constructed.
 */
#include "StandaloneSession.h"

#include "NoDeviceNotice.h"
#include "QuitOnSignal.h"

namespace StandaloneSession
{
    void begin (juce::AudioProcessor::WrapperType wrapperType)
    {
        // A plug-in shares its host's process, so neither starts there.
        if (wrapperType != juce::AudioProcessor::wrapperType_Standalone)
            return;

        QuitOnSignal::install();
        NoDeviceNotice::watch();
    }
}
