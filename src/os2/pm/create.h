// SPDX-License-Identifier: GPL-2.0-or-later
// Creating windows: the class registry and the one path every window of
// the PM core is made by.
#pragma once

#include "pm/window.h"

#include <os2/res.h>

#include <QFont>

#include <functional>
#include <span>

namespace os2::pm {

struct WindowClass {
    PFNWP proc = nullptr;
    ULONG style = 0;
    // Makes the widget of a window of the class, inside the parent's
    // container (nullptr for a top-level window); nullptr: a plain container.
    void (*makeWidget)(Window& window, QWidget* parent) = nullptr;
};

const WindowClass* findClass(const std::string& name);

struct CreateParams {
    HWND parent = HWND_DESKTOP;
    HWND owner = NULLHANDLE;
    std::string className;
    std::string text; // CP850
    ULONG style = 0;
    LONG x = 0, y = 0, cx = 0, cy = 0; // pixels, y from the bottom of the parent
    USHORT id = 0;
    ULONG createFlags = 0; // FCF_* of a frame
    std::span<const RESPRESPARAM> presParams;
    PVOID ctlData = nullptr;
    // Called once the record and its widget exist, before WM_CREATE.
    std::function<void(Window&)> prepare;
};

// Makes the window and sends it WM_CREATE; NULLHANDLE on failure.
HWND createWindow(const CreateParams& params);

// The font of a PP_FONTNAMESIZE text such as "8.Helv".
QFont fontOf(const char* fontName);

// A frame's top-level widget, for an owner's dialogs; nullptr if none.
QWidget* topWidgetOf(HWND hwnd);

} // namespace os2::pm
