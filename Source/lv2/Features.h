#pragma once

#include <lv2/core/lv2.h>

#include <cstring>

// What a host passes along with an instance or a UI.
namespace Features
{
    // The data of the feature with this URI, null when the host does not offer it.
    inline const void* find (const LV2_Feature* const* features, const char* uri) noexcept
    {
        for (auto* const* feature = features; feature != nullptr && *feature != nullptr; ++feature)
            if (std::strcmp ((*feature)->URI, uri) == 0)
                return (*feature)->data;

        return nullptr;
    }
}
