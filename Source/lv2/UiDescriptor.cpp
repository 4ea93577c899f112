/*
 * Gives the host the table of functions that creates, drives and deletes the editor's UI.
 * instantiate() makes an EditorUi on the plug-in instance found among the host's features, and its
 * pointer is the handle that the later calls cast back. Idle and resize calls reach it through the
 * interfaces that extensionData() hands out.
 */
#include "lv2/EditorUi.h"
#include "lv2/Features.h"
#include "lv2/Lv2Uris.h"

#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <cstring>

namespace
{
    EditorUi& uiOf (LV2UI_Handle handle)
    {
        return *static_cast<EditorUi*> (handle);
    }

    // The editor reaches the processor directly, so the UI runs only beside its own instance.
    LV2UI_Handle instantiate (const LV2UI_Descriptor*, const char* pluginUri, const char*, LV2UI_Write_Function write,
                              LV2UI_Controller controller, LV2UI_Widget* widget, const LV2_Feature* const* features)
    {
        auto* instance = static_cast<PluginInstance*> (const_cast<void*> (Features::find (features, LV2_INSTANCE_ACCESS_URI)));
        auto* parent = const_cast<void*> (Features::find (features, LV2_UI__parent));

        // A null handle tells the host that the UI could not be made. The resize feature is not
        // required here, so EditorUi may receive a null for it.
        if (instance == nullptr || parent == nullptr || write == nullptr || std::strcmp (pluginUri, Lv2Uris::plugin.c_str()) != 0)
            return nullptr;

        const auto* resize = static_cast<const LV2UI_Resize*> (Features::find (features, LV2_UI__resize));
        auto ui = std::make_unique<EditorUi> (*instance, EditorUi::Host { write, controller, resize, parent });

        // On this return the unique_ptr deletes the UI; on success release() passes ownership to
        // the host, which gives it back in cleanup().
        if (ui->nativeWindow() == nullptr)
            return nullptr;

        *widget = ui->nativeWindow();
        return ui.release();
    }

    void cleanup (LV2UI_Handle handle) { delete &uiOf (handle); }

    int idle (LV2UI_Handle handle)
    {
        uiOf (handle).idle();
        // Zero tells the host that the UI is still open; any other value would end the idle calls.
        return 0;
    }

    int hostResized (LV2UI_Feature_Handle handle, int width, int height)
    {
        uiOf (handle).resizeTo (width, height);
        return 0;
    }

    const void* extensionData (const char* uri)
    {
        static const LV2UI_Idle_Interface idleInterface { idle };
        // The null is only the struct's own handle field: the host has to pass the UI's handle
        // when it calls hostResized(), which casts it to EditorUi.
        static const LV2UI_Resize resizeInterface { nullptr, hostResized };

        if (std::strcmp (uri, LV2_UI__idleInterface) == 0)
            return &idleInterface;

        if (std::strcmp (uri, LV2_UI__resize) == 0)
            return &resizeInterface;

        return nullptr;
    }

    const LV2UI_Descriptor descriptor { Lv2Uris::ui.c_str(), instantiate, cleanup, nullptr, extensionData };
}

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor (uint32_t index)
{
    // Hosts count up from 0 until they get null, so one UI is listed.
    return index == 0 ? &descriptor : nullptr;
}
