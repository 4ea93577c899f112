#pragma once

#include "lv2/PortLayout.h"

#include <string>
#include <vector>

// The bundle's Turtle files, written when the module is built from the processor itself, so
// that its ports, ranges and presets are always the ones the module runs with.
namespace BundleDescription
{
    struct Identity
    {
        std::string name, maker, version;
    };

    // One preset as the bundle carries it: each port's value, and the whole state as a host
    // would have saved it, so that loading it also names the preset in the plug-in.
    struct Preset
    {
        std::string label;
        std::vector<std::pair<std::string, float>> portValues; // by symbol
        std::string state;                                     // the state property's text
    };

    // Lower case, words joined by hyphens: "Ping-Pong Eighths" gives "ping-pong-eighths".
    std::string slugFor (const std::string& label);

    std::string manifest (const std::vector<Preset>& presets);
    std::string plugin (const Identity& identity, const std::vector<PortLayout::ParameterPort>& parameters);
    std::string ui();
    std::string presets (const std::vector<Preset>& presets);
}
