// SPDX-License-Identifier: GPL-2.0-or-later
// The resources of the executable, gathered from the tables of each kind.
#include "resources/tables.h"

const RESOURCEMODULE ExeResources = {
    aStrings,
    cStrings,
    aDialogs,
    cDialogs,
    aMenus,
    cMenus,
    aAccelTables,
    cAccelTables,
    aHelpTables,
    cHelpTables,
    aHelpSubtables,
    cHelpSubtables,
    aPointers,
    cPointers,
};
