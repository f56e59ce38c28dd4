// SPDX-License-Identifier: GPL-2.0-or-later
// Looking up the executable's resource tables, and the pointer (icon) handles.
#pragma once

#include <os2/pm.h>

#include <QIcon>

namespace os2::pm {

const DLGTEMPLATEDEF* findDialogTemplate(ULONG id);
const MENUDEF* findMenu(ULONG id);
const ACCELTABLEDEF* findAccelTable(ULONG id);

// The icon of a pointer handle; an empty icon for an unknown one.
QIcon iconOf(HPOINTER pointer);

} // namespace os2::pm
