// SPDX-License-Identifier: GPL-2.0-or-later
#include "pm/resources.h"
#include "base/handletable.h"
#include "base/processwide.h"

#include "pm/window.h"

#include <QBuffer>
#include <QImageReader>
#include <QPixmap>

#include <cstring>
#include <map>

namespace os2::pm {
namespace {

// Looks up resources by id in the executable's ExeResources tables and hands out handles for
// icons. The lookups share a linear search in which the first entry with the id wins and an empty
// table gives nullptr. Strings are copied to the caller's buffer, while a pointer's images are
// decoded on first request and the finished icon is kept in Pointers, so later calls for that id
// return the same handle. Module handles other than NULLHANDLE find nothing.
template <class T> const T* findById(const T* table, USHORT count, ULONG id)
{
    for (USHORT i = 0; i < count; ++i)
        if (table[i].id == id)
            return &table[i];
    return nullptr;
}

struct Pointers {
    HandleTable<HPOINTER, QIcon> icons;
    std::map<ULONG, HPOINTER> byResource; // under the icons' lock
};

} // namespace

const DLGTEMPLATEDEF* findDialogTemplate(ULONG id)
{
    return findById(ExeResources.pDialogs, ExeResources.cDialogs, id);
}

const MENUDEF* findMenu(ULONG id)
{
    return findById(ExeResources.pMenus, ExeResources.cMenus, id);
}

const ACCELTABLEDEF* findAccelTable(ULONG id)
{
    return findById(ExeResources.pAccelTables, ExeResources.cAccelTables, id);
}

QIcon iconOf(HPOINTER pointer)
{
    return processWide<Pointers>().icons.find(pointer).value_or(QIcon());
}

} // namespace os2::pm

using namespace os2::pm;

LONG APIENTRY WinLoadString(HAB, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer)
{
    if (!pchBuffer || cchMax <= 0) {
        setLastError(PMERR_INVALID_PARAMETER);
        return 0;
    }
    // Written before the lookup, so a string that is not found leaves an empty buffer text.
    pchBuffer[0] = '\0';
    const STRINGDEF* string = hmod == NULLHANDLE ? findById(ExeResources.pStrings, ExeResources.cStrings, id) : nullptr;
    if (!string || !string->psz) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return 0;
    }
    // One byte is kept for the terminator: a five-character string with cchMax 4 gives min(5, 3) =
    // 3 characters and returns 3.
    size_t length = std::min<size_t>(std::strlen(string->psz), static_cast<size_t>(cchMax - 1));
    std::memcpy(pchBuffer, string->psz, length);
    pchBuffer[length] = '\0';
    return static_cast<LONG>(length);
}

HPOINTER APIENTRY WinLoadPointer(HWND, HMODULE hmod, ULONG idres)
{
    const POINTERDEF* def
        = hmod == NULLHANDLE ? findById(ExeResources.pPointers, ExeResources.cPointers, idres) : nullptr;
    if (!def) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    Pointers& table = os2::processWide<Pointers>();
    // Held to the end, so the check of byResource, the load and both insertions are one step and
    // no second thread can make another handle for the id.
    auto icons = table.icons.locked();
    // One handle per resource, as the icon never changes.
    if (auto it = table.byResource.find(idres); it != table.byResource.end())
        return it->second;
    QIcon icon;
    for (USHORT i = 0; i < def->cImages; ++i) {
        // Read as PNG and nothing else: asked to tell the format itself, the
        // reader would load every image plug-in first.
        QByteArray png = QByteArray::fromRawData(
            reinterpret_cast<const char*>(def->pImages[i].pbPng), static_cast<qsizetype>(def->pImages[i].cbPng));
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "png");
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        QImage image = reader.read();
        // An image that cannot be read is skipped; the load fails only when none can, and then
        // nothing is remembered and the next call tries again.
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(std::move(image)));
    }
    if (icon.isNull()) {
        setLastError(PMERR_RESOURCE_NOT_FOUND);
        return NULLHANDLE;
    }
    HPOINTER pointer = icons.add(icon);
    table.byResource.emplace(idres, pointer);
    return pointer;
}
