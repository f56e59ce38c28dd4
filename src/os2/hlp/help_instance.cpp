// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/help_instance.h"

#include "cp850/cp850.h"
#include "hlp/library_search.h"
#include "trace/trace.h"

#include <QApplication>

#include <cstddef>

namespace os2::hlp {
namespace {

// Field offsets in the OS/2 record: a field is filled when cb reaches past it.
constexpr ULONG kHelpTableEnd = 16;
constexpr ULONG kHelpTableModuleEnd = 20;
constexpr ULONG kWindowTitleEnd = 36;
constexpr ULONG kLibraryNameEnd = 44;

const char* kindName(Page::Kind kind)
{
    switch (kind) {
    case Page::Kind::panel:
        return "panel";
    case Page::Kind::index:
        return "index";
    case Page::Kind::usingHelp:
        return "using";
    case Page::Kind::missing:
        return "missing";
    }
    return "";
}

// Zero for window or item means that the request had none, and the field is left out. Only a panel
// or a missing panel has an id worth tracing; the callers here give the other kinds 0.
void traceShow(const Page& page, const char* why, uint16_t window, uint16_t item)
{
    if (!trace::enabled(trace::Channel::help))
        return;
    trace::Event event(trace::Channel::help);
    event.text("op", "show").text("page", kindName(page.kind));
    if (page.kind == Page::Kind::panel || page.kind == Page::Kind::missing)
        event.number("panel", page.id);
    event.text("why", why);
    if (window)
        event.number("window", window);
    if (item)
        event.number("item", item);
    event.write();
}

void traceCreateFailed(std::string_view name, std::string_view error)
{
    trace::Event(trace::Channel::help).text("op", "create").text("library", name).text("error", error).write();
}

} // namespace

// The checks run in order: the record, the help table, the library file, then its content. The
// first that fails sets code, writes a trace event and returns null; code becomes 0 only once all
// have passed.
std::unique_ptr<HelpInstance> HelpInstance::create(const HELPINIT& init, const RESOURCEMODULE& module,
    const std::vector<std::filesystem::path>& searchPath, ULONG& code)
{
    if (init.cb < kLibraryNameEnd || !init.pszHelpLibraryName) {
        code = HMERR_INVALID_INIT;
        traceCreateFailed("", "the HELPINIT record names no help library");
        return nullptr;
    }
    std::string name = cp850::toUtf8(init.pszHelpLibraryName);
    // The check above already demands that cb reaches the end of the library name, so the two help
    // table fields, which end earlier, can be read without checks of their own.
    static_assert(kHelpTableEnd <= kLibraryNameEnd && kHelpTableModuleEnd <= kLibraryNameEnd);
    // Help tables are resources of the program itself: MAKEULONG(id, 0xFFFF) in module 0.
    std::optional<HelpTable> table;
    // A high word of 0xFFFF marks the value as a resource id and not a pointer: 0xFFFF0064 looks
    // up table 100. Any other value, or another module, leaves table empty and ends in
    // HMERR_HELPTABLE_NOT_FOUND.
    if (HIUSHORT(init.phtHelpTable) == 0xFFFF && init.hmodHelpTableModule == 0)
        table = HelpTable::find(module, LOUSHORT(init.phtHelpTable));
    if (!table) {
        code = HMERR_HELPTABLE_NOT_FOUND;
        traceCreateFailed(name, "the help table is not a resource of the program");
        return nullptr;
    }
    std::optional<std::filesystem::path> file = findLibrary(name, searchPath);
    if (!file) {
        code = HMERR_NO_LIBRARY;
        traceCreateFailed(name, "no help library of that name was found");
        return nullptr;
    }
    Result<HelpLibrary, std::string> library = HelpLibrary::load(*file);
    if (!library) {
        code = HMERR_DAMAGED_LIBRARY;
        traceCreateFailed(file->string(), library.error());
        return nullptr;
    }
    // A null or empty title becomes "Help"; a given one is converted from code page 850, as title_
    // holds UTF-8.
    std::string title = init.cb >= kWindowTitleEnd && init.pszHelpWindowTitle && *init.pszHelpWindowTitle
        ? cp850::toUtf8(init.pszHelpWindowTitle)
        : std::string("Help");
    trace::Event(trace::Channel::help)
        .text("op", "create")
        .text("library", file->string())
        .number("panels", static_cast<long long>(library->size()))
        .write();
    code = 0;
    // The constructor is private, so std::make_unique could not call it. The path is moved only
    // now, after its last use in the trace.
    return std::unique_ptr<HelpInstance>(
        new HelpInstance(std::move(*library), *table, std::move(*file), std::move(title)));
}

// The table keeps pointers into the program's RESOURCEMODULE, so the module must outlive the
// instance.
HelpInstance::HelpInstance(HelpLibrary library, HelpTable table, std::filesystem::path file, std::string title)
    : library_(std::move(library))
    , table_(table)
    , file_(std::move(file))
    , title_(std::move(title))
{
}

// Members go in reverse order of declaration, so window_ is destroyed before library_, which it
// was given by reference.
HelpInstance::~HelpInstance() = default;

// Tries the item's own panel, then the program through notFound, then the window's extended help.
// When the window has no extended panel either, nothing is shown or traced.
void HelpInstance::help(uint16_t windowId, uint16_t itemId, bool fromMenu, const std::function<bool()>& notFound)
{
    if (std::optional<uint16_t> panel = table_.itemPanel(windowId, itemId)) {
        show(Page { Page::Kind::panel, *panel }, Why { fromMenu ? "menu item" : "item", windowId, itemId });
        return;
    }
    // An empty notFound counts as the answer FALSE. TRUE means that the program has dealt with the
    // request, so no panel follows.
    if (notFound && notFound()) {
        trace::Event(trace::Channel::help)
            .text("op", "handled")
            .number("window", windowId)
            .number("item", itemId)
            .write();
        return;
    }
    if (std::optional<uint16_t> panel = table_.extendedPanel(windowId))
        show(Page { Page::Kind::panel, *panel }, Why { "extended", windowId, itemId });
}

void HelpInstance::extendedHelp(uint16_t windowId)
{
    if (std::optional<uint16_t> panel = table_.extendedPanel(windowId))
        show(Page { Page::Kind::panel, *panel }, Why { "extended", windowId });
}

void HelpInstance::keysHelp(uint16_t windowId, uint16_t keysPanel)
{
    // 0 is the answer of a window without a keys panel: it is traced and no window opens.
    if (keysPanel == 0) {
        trace::Event(trace::Channel::help).text("op", "nokeys").number("window", windowId).write();
        return;
    }
    show(Page { Page::Kind::panel, keysPanel }, Why { "keys", windowId });
}

void HelpInstance::index()
{
    show(Page { Page::Kind::index, 0 }, Why { "index" });
}

void HelpInstance::usingHelp()
{
    show(Page { Page::Kind::usingHelp, 0 }, Why { "using" });
}

void HelpInstance::displayPanel(uint16_t panel)
{
    show(Page { Page::Kind::panel, panel }, Why { "display" });
}

void HelpInstance::show(Page page, const Why& why)
{
    // Changed before the trace, so that the trace and the window agree on a panel the library
    // lacks. The id stays, as the page shown instead names it.
    if (page.kind == Page::Kind::panel && !library_.panel(page.id))
        page.kind = Page::Kind::missing;
    traceShow(page, why.reason, why.window, why.item);
    // Without a display there is no window to show the panel in.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    // Made at the first request and kept, so its history lasts across later ones. The callback
    // traces moves made inside the window; display() does not call it, so a request from here is
    // traced once, above.
    if (!window_)
        window_ = std::make_unique<HelpWindow>(library_, QString::fromStdString(title_),
            [](const Page& reached, const char* how) { traceShow(reached, how, 0, 0); });
    window_->display(page);
}

} // namespace os2::hlp
