/*
 * Lets only the standalone wrapper through to the two set-up calls; under any other wrapper it
 * returns before either.
 */
#include "standalone/StandaloneSession.h"

#include "standalone/NoDeviceNotice.h"
#include "standalone/QuitOnSignal.h"

namespace StandaloneSession
{
    void begin (juce::AudioProcessor::WrapperType wrapperType)
    {
        if (wrapperType != juce::AudioProcessor::wrapperType_Standalone)
            return;

        QuitOnSignal::install();
        NoDeviceNotice::watch();
    }
}
