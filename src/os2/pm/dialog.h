// SPDX-License-Identifier: GPL-2.0-or-later
// Dialogs from templates: dialog units, loading, the modal loop, the keys
// a dialog handles itself.
#pragma once

#include <os2/pm.h>

#include <QFont>

class QKeyEvent;

namespace os2::pm {

// Dialog units of a font: a quarter of its average character width across,
// an eighth of its height up.
struct DialogUnits {
    explicit DialogUnits(const QFont& font);
    LONG x(LONG du) const;
    LONG y(LONG du) const;
    int cxChar;
    int cyChar;
};

// Enter presses the default button, Esc cancels; true when the key was one
// of them and the frame is a dialog.
bool dialogKey(HWND frame, QKeyEvent* event);

} // namespace os2::pm
