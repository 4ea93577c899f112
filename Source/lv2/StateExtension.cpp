/*
 * Saves the processor's state through the host's store callback and brings it back through its
 * retrieve callback. save() fetches the state blob on the message thread and stores it as base-64
 * text; restore() checks the type, the terminator and the content before it hands the blob to the
 * processor, again on the message thread. Both map their keys afresh on each call.
 */
#include "lv2/StateExtension.h"

#include "lv2/Features.h"
#include "lv2/Lv2Uris.h"
#include "lv2/MessageThread.h"
#include "lv2/PluginInstance.h"
#include "state/StateDocument.h"

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace StateExtension
{
    namespace
    {
        struct Keys
        {
            LV2_URID state, string;
        };

        Keys keysFrom (const LV2_URID_Map& map)
        {
            // The URIDs are numbers given out by the host's map, so they hold only for that map
            // and are not constants.
            return { map.map (map.handle, Lv2Uris::stateKey.c_str()), map.map (map.handle, LV2_ATOM__String) };
        }

        // The map is the one the instance was made with; hosts may also pass it again here.
        const LV2_URID_Map* mapFor (LV2_Handle handle, const LV2_Feature* const* features)
        {
            if (const auto* given = static_cast<const LV2_URID_Map*> (Features::find (features, LV2_URID__map)))
                return given;

            return &static_cast<PluginInstance*> (handle)->getUridMap();
        }

        LV2_State_Status save (LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle stateHandle, uint32_t,
                               const LV2_Feature* const* features)
        {
            auto& instance = *static_cast<PluginInstance*> (handle);
            const auto keys = keysFrom (*mapFor (handle, features));

            // On the message thread, where the host's latest changes reach the state's tree.
            juce::MemoryBlock blob;
            // The blob is captured by reference and encoded right after, so the lambda must have
            // finished by the time run() returns.
            MessageThread::run ([&instance, &blob] {
                // Has to precede getStateInformation(), or the blob could lack values the host has
                // just set.
                instance.announceHostChanges();
                instance.getProcessor().getStateInformation (blob);
            });
            const auto text = blob.toBase64Encoding().toStdString();

            // The size counts the closing zero, so 40 characters are stored as 41 bytes; restore()
            // relies on finding it. The flags tell the host that the value may be copied byte for
            // byte and moved to another machine.
            return store (stateHandle, keys.state, text.c_str(), text.size() + 1, keys.string,
                          LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
        }

        LV2_State_Status restore (LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle stateHandle,
                                  uint32_t, const LV2_Feature* const* features)
        {
            auto& instance = *static_cast<PluginInstance*> (handle);
            const auto keys = keysFrom (*mapFor (handle, features));

            size_t size = 0;
            uint32_t type = 0;
            uint32_t flags = 0;
            const auto* value = static_cast<const char*> (retrieve (stateHandle, keys.state, &size, &type, &flags));

            if (value == nullptr)
                return LV2_STATE_ERR_NO_PROPERTY;

            // The size is tested before the last byte is read, since size - 1 would wrap round at
            // zero. The closing zero matters because the decoder below takes the value as a C
            // string.
            if (type != keys.string || size == 0 || value[size - 1] != 0)
                return LV2_STATE_ERR_BAD_TYPE;

            juce::MemoryBlock blob;

            // Anything but a readable document leaves the settings as they were and says so.
            if (! blob.fromBase64Encoding (value) || StateDocument::readHostBlob (blob.getData(), (int) blob.getSize()) == nullptr)
                return LV2_STATE_ERR_UNKNOWN;

            // On the message thread, where the host's changes reach the state's tree too.
            MessageThread::run ([&instance, &blob] { instance.getProcessor().setStateInformation (blob.getData(), (int) blob.getSize()); });
            return LV2_STATE_SUCCESS;
        }
    }

    const LV2_State_Interface& interface()
    {
        // Static, so the pointer the host receives stays valid after the call.
        static const LV2_State_Interface functions { save, restore };
        return functions;
    }
}
