// SPDX-License-Identifier: GPL-2.0-or-later
// One help instance: a program's help library and help table, and the help
// window that shows their panels. It decides which panel a request shows;
// the help manager's entry points turn PM windows and messages into these
// requests.
#pragma once

#include "hlp/help_library.h"
#include "hlp/help_table.h"
#include "hlp/help_window.h"

#include <os2/hlp.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os2::hlp {

class HelpInstance {
public:
    // The instance that the record describes, or nothing with the HMERR_*
    // code in code. The record is read by its OS/2 layout, as far as its
    // cb says it is filled.
    static std::unique_ptr<HelpInstance> create(const HELPINIT& init, const RESOURCEMODULE& module,
        const std::vector<std::filesystem::path>& searchPath, ULONG& code);
    ~HelpInstance();

    // A help request in the associated window windowId for an item of it:
    // the control that has the focus, or the menu item. When the window's
    // subtable has no panel for the item, notFound asks the window
    // (HM_HELPSUBITEM_NOT_FOUND); FALSE from it means the extended help.
    void help(uint16_t windowId, uint16_t itemId, bool fromMenu, const std::function<bool()>& notFound);
    void extendedHelp(uint16_t windowId);
    // keysPanel is the window's answer to HM_QUERY_KEYS_HELP.
    void keysHelp(uint16_t windowId, uint16_t keysPanel);
    void index();
    void usingHelp();
    // HM_DISPLAY_HELP with a panel id.
    void displayPanel(uint16_t panel);

    bool hasWindow(uint16_t windowId) const { return table_.hasWindow(windowId); }
    // The help window, once something has been shown.
    HelpWindow* window() const { return window_.get(); }
    const std::filesystem::path& libraryFile() const { return file_; }

private:
    HelpInstance(HelpLibrary library, HelpTable table, std::filesystem::path file, std::string title);
    struct Why {
        const char* reason;
        uint16_t window = 0;
        uint16_t item = 0;
    };
    void show(Page page, const Why& why);

    HelpLibrary library_;
    HelpTable table_;
    std::filesystem::path file_;
    std::string title_; // UTF-8
    std::unique_ptr<HelpWindow> window_;
};

} // namespace os2::hlp
