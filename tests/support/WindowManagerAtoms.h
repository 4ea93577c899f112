#pragma once

#include <dlfcn.h>

namespace EditorTestSupport
{
    // The tests' X server has no window manager, so the atoms one registers (WM_PROTOCOLS and
    // the like) do not exist. JUCE, outside an application of its own, then sends requests that
    // name no atom, and the X library ends the process over them. A test program that puts real
    // windows or menus on the screen registers the atoms before JUCE first looks them up, by
    // holding one of these in a static. Its connection stays open until the program ends: an X
    // server that loses its last client starts afresh and forgets its atoms.
    class WindowManagerAtoms
    {
    public:
        WindowManagerAtoms()
        {
            if (x11 == nullptr)
                return;

            using OpenDisplay = void* (*) (const char*);
            using InternAtom = unsigned long (*) (void*, const char*, int);

            auto* openDisplay = reinterpret_cast<OpenDisplay> (dlsym (x11, "XOpenDisplay"));
            auto* internAtom = reinterpret_cast<InternAtom> (dlsym (x11, "XInternAtom"));
            display = openDisplay != nullptr && internAtom != nullptr ? openDisplay (nullptr) : nullptr;

            if (display == nullptr)
                return;

            for (const auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                      "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                internAtom (display, name, 0);
        }

        ~WindowManagerAtoms()
        {
            using CloseDisplay = int (*) (void*);

            if (display != nullptr)
                if (auto* closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (x11, "XCloseDisplay")))
                    closeDisplay (display);
        }

        bool registered() const noexcept { return display != nullptr; }

        WindowManagerAtoms (const WindowManagerAtoms&) = delete;
        WindowManagerAtoms& operator= (const WindowManagerAtoms&) = delete;

    private:
        void* x11 = dlopen ("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
        void* display = nullptr;
    };
}
