#pragma once

#include <string>

// The names the bundle publishes and the module answers to. The plug-in's own URI comes from
// the build (BRACKWATER_LV2_URI); everything else hangs off it, so that no name relative to a
// bundle's path ever reaches a host.
namespace Lv2Uris
{
    inline const std::string plugin = BRACKWATER_LV2_URI;
    inline const std::string ui = plugin + ":UI";

    // The host state blob, as the VST3 stores it, in JUCE's base-64 text. Sessions made by
    // every earlier build keep their state under this key.
    inline const std::string stateKey = plugin + ":StateString";

    inline std::string preset (const std::string& slug) { return plugin + ":preset:" + slug; }
}
