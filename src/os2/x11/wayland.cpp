// SPDX-License-Identifier: GPL-2.0-or-later
#include "x11/wayland.h"

#include "x11/desktop.h"

#include <cstdlib>

namespace os2::x11 {

bool waylandDesktop()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    return display && *display;
}

bool onXWayland()
{
    return waylandDesktop() && Desktop::shared();
}

bool withoutXWayland()
{
    return waylandDesktop() && !Desktop::shared();
}

const std::vector<std::string>& x11Backends()
{
    static const std::vector<std::string> settings = {
        "GDK_BACKEND=x11", // GTK 3 and 4
        "QT_QPA_PLATFORM=xcb", // Qt 5 and 6
        "SDL_VIDEODRIVER=x11", // SDL 2 (DOS emulators among others)
        "CLUTTER_BACKEND=x11",
        "ELM_DISPLAY=x11", // EFL
        "ELECTRON_OZONE_PLATFORM_HINT=x11", // Electron-based editors
        "MOZ_ENABLE_WAYLAND=0", // Firefox and Thunderbird
    };
    return settings;
}

} // namespace os2::x11
