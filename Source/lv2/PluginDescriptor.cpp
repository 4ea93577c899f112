/*
 * The module's C interface to the host: a table of functions that create a PluginInstance and
 * forward each call to it through the handle. The host finds the table with lv2_descriptor, then
 * instantiates, connects ports, activates, runs blocks, deactivates and cleans up. Only
 * instantiate has logic of its own, as it draws the URID map and the block length from the host's
 * features.
 */
#include "lv2/Lv2Uris.h"
#include "lv2/Features.h"
#include "lv2/PluginInstance.h"
#include "lv2/StateExtension.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>

namespace
{
    // A host that does not say how long its blocks get is served in blocks of this length.
    constexpr int fallbackBlockLength = 4096;

    // The options end at an entry with key 0. The type must be an atom Int before the value is
    // read as an int32_t; otherwise the fallback applies. The fallback does not limit the host,
    // since PluginInstance::run cuts longer blocks up: 10000 frames become 4096, 4096 and 1808.
    int maxBlockLengthIn (const LV2_Options_Option* options, const LV2_URID_Map& map)
    {
        const auto maxBlockKey = map.map (map.handle, LV2_BUF_SIZE__maxBlockLength);
        const auto intType = map.map (map.handle, LV2_ATOM__Int);

        for (auto* option = options; option != nullptr && option->key != 0; ++option)
            if (option->key == maxBlockKey && option->type == intType && option->value != nullptr)
                return *static_cast<const int32_t*> (option->value);

        return fallbackBlockLength;
    }

    PluginInstance& instanceOf (LV2_Handle handle)
    {
        return *static_cast<PluginInstance*> (handle);
    }

    LV2_Handle instantiate (const LV2_Descriptor*, double sampleRate, const char*, const LV2_Feature* const* features)
    {
        const auto* map = static_cast<const LV2_URID_Map*> (Features::find (features, LV2_URID__map));

        // Null tells the host that no instance was made. The map is required because the instance
        // turns URIs into numbers with it; the options may be absent.
        if (map == nullptr || sampleRate <= 0.0)
            return nullptr;

        const auto* options = static_cast<const LV2_Options_Option*> (Features::find (features, LV2_OPTIONS__options));
        // The host owns the instance through its handle until cleanup deletes it.
        return new PluginInstance (sampleRate, *map, maxBlockLengthIn (options, *map));
    }

    void connectPort (LV2_Handle handle, uint32_t port, void* location)
    {
        instanceOf (handle).connect (port, location);
    }

    void activate (LV2_Handle handle) { instanceOf (handle).activate(); }
    void run (LV2_Handle handle, uint32_t numFrames) { instanceOf (handle).run (numFrames); }
    void deactivate (LV2_Handle handle) { instanceOf (handle).deactivate(); }
    void cleanup (LV2_Handle handle) { delete &instanceOf (handle); }

    const void* extensionData (const char* uri)
    {
        if (std::strcmp (uri, LV2_STATE__interface) == 0)
            return &StateExtension::interface();

        return nullptr;
    }

    // Filled in the order LV2 declares the members. The URI points into a string that lives as
    // long as the module, so it stays valid for the host.
    const LV2_Descriptor descriptor { Lv2Uris::plugin.c_str(), instantiate, connectPort, activate,
                                      run, deactivate, cleanup, extensionData };
}

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index)
{
    // Hosts count the index up from 0 until they get null, so this announces a single plug-in.
    return index == 0 ? &descriptor : nullptr;
}
