// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_table.h"

namespace os2::hlp {

// Finds the help panel of a window, or of an item in it, by scanning a program's resource arrays
// in order; the first match counts. find picks the table by id, entry the window's row in it, and
// itemPanel follows that row's subtable id to the item. The object copies nothing and points into
// the module, which must outlive it.
std::optional<HelpTable> HelpTable::find(const RESOURCEMODULE& module, uint16_t id)
{
    for (USHORT i = 0; i < module.cHelpTables; ++i)
        if (module.pHelpTables[i].id == id)
            return HelpTable(module, module.pHelpTables[i]);
    return std::nullopt;
}

const HELPTABLEENTRYDEF* HelpTable::entry(uint16_t windowId) const
{
    for (USHORT i = 0; i < table_->cEntries; ++i)
        if (table_->pEntries[i].idAppWindow == windowId)
            return &table_->pEntries[i];
    return nullptr;
}

std::optional<uint16_t> HelpTable::extendedPanel(uint16_t windowId) const
{
    const HELPTABLEENTRYDEF* window = entry(windowId);
    // An idExtPanel of 0 stands for no extended help.
    if (!window || window->idExtPanel == 0)
        return std::nullopt;
    return window->idExtPanel;
}

std::optional<uint16_t> HelpTable::itemPanel(uint16_t windowId, uint16_t itemId) const
{
    const HELPTABLEENTRYDEF* window = entry(windowId);
    if (!window)
        return std::nullopt;
    for (USHORT i = 0; i < module_->cHelpSubtables; ++i) {
        const HELPSUBTABLEDEF& subtable = module_->pHelpSubtables[i];
        if (subtable.id != window->idSubtable)
            continue;
        for (USHORT k = 0; k < subtable.cItems; ++k)
            if (subtable.pItems[k].idItem == itemId)
                return subtable.pItems[k].idPanel;
        // The first subtable with the id decides: an item it lacks is not looked for in a later
        // one with the same id.
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace os2::hlp
