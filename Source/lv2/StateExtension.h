#pragma once

#include <lv2/state/state.h>

// The host's saved state: the same host state blob the VST3 stores, as one string property in
// JUCE's base-64 text, under the key every earlier build used.
namespace StateExtension
{
    const LV2_State_Interface& interface();
}
