#pragma once

#include "Controls.h"

#include <optional>

// How long Brackwater's settings leave between two repeats: its free delay time, or its
// note value at the tempo it follows. A render may only call the echoes gone after a quiet
// stretch longer than that, or it would stop in the gap before the next repeat.
namespace EchoSpacing
{
    // The host's tempo when there is one, else the plug-in's own BPM control.
    double seconds (const Controls& controls, std::optional<double> hostBpm);
}
