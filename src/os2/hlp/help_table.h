// SPDX-License-Identifier: GPL-2.0-or-later
// A program's help table with its subtables, as its resources hold them:
// which panel belongs to a window, and to an item inside it.
#pragma once

#include <os2/res.h>

#include <cstdint>
#include <optional>

namespace os2::hlp {

class HelpTable {
public:
    // The table with this id in the module, or nothing.
    static std::optional<HelpTable> find(const RESOURCEMODULE& module, uint16_t id);

    bool hasWindow(uint16_t windowId) const { return entry(windowId) != nullptr; }
    std::optional<uint16_t> extendedPanel(uint16_t windowId) const;
    // The panel of an item (a control or menu item) of the window, from the
    // window's subtable; nothing when either has no entry.
    std::optional<uint16_t> itemPanel(uint16_t windowId, uint16_t itemId) const;

private:
    HelpTable(const RESOURCEMODULE& module, const HELPTABLEDEF& table)
        : module_(&module)
        , table_(&table)
    {
    }
    const HELPTABLEENTRYDEF* entry(uint16_t windowId) const;

    const RESOURCEMODULE* module_;
    const HELPTABLEDEF* table_;
};

} // namespace os2::hlp
