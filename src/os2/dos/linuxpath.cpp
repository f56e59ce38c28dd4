// SPDX-License-Identifier: GPL-2.0-or-later
// Linux paths given to the shell, as the drive paths it works with.

#include "base/processwide.h"
#include "base/result.h"
#include "cp850/cp850.h"
#include "dos/drives.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Turns Linux paths into drive paths for the two API calls at the end. Text passes through UTF-8
// on the way to the process-wide Drives object, which maps absolute Linux paths to drives.
// DosTranslateLinuxPath converts one path and fills the caller's buffer even when it fails, with a
// form of the input fit for a message. DosSearchPath walks the directories in an environment
// variable and converts the first executable it finds.
bool isDrivePath(std::string_view path)
{
    return path.size() >= 2 && path[1] == ':'
        && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// What a message can show of a UTF-8 text: each character CP850 has, "?" for
// each it lacks and for each byte that is not UTF-8.
std::string shownInCp850(std::string_view utf8)
{
    std::string shown;
    size_t i = 0;
    while (i < utf8.size()) {
        auto lead = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the sequence length: 0xC3 >> 5 is 6, so two bytes. A stray
        // continuation byte counts as one.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
        bool whole = i + length <= utf8.size();
        for (size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        // A cut or broken sequence gives up one byte only, so the scan resumes at the next: C3 41
        // becomes "?" and then "A".
        if (!whole)
            length = 1;
        auto character = os2::cp850::fromUtf8(utf8.substr(i, length));
        shown += character ? *character : std::string("?");
        i += length;
    }
    return shown;
}

os2::Result<std::string> translate(std::string_view path, ULONG codePage)
{
    std::string utf8 = codePage == TLP_CP850 ? os2::cp850::toUtf8(path) : std::string(path);
    // A "\" names no Linux file that a drive could hold: such a name is a
    // drive path, relative or not.
    if (isDrivePath(utf8) || utf8.find('\\') != std::string::npos) {
        auto converted = os2::cp850::fromUtf8(utf8);
        if (!converted)
            return os2::Failure { ERROR_INVALID_NAME };
        return std::move(*converted);
    }
    // Must come before front(), which needs a non-empty string.
    if (utf8.empty())
        return os2::Failure { ERROR_PATH_NOT_FOUND };
    if (utf8.front() != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return os2::Failure { ERROR_PATH_NOT_FOUND };
        utf8 = std::string(cwd) + "/" + utf8;
    }
    return os2::processWide<os2::dos::Drives>().toDrivePath(utf8);
}

} // namespace

APIRET APIENTRY DosTranslateLinuxPath(PCSZ pszPath, ULONG flCodePage, PSZ pszDrivePath, ULONG cbDrivePath)
{
    if (!pszPath || !pszDrivePath || cbDrivePath == 0 || (flCodePage != TLP_UTF8 && flCodePage != TLP_CP850))
        return ERROR_INVALID_PARAMETER;
    os2::Result<std::string> translated = translate(pszPath, flCodePage);
    std::string drivePath = translated ? *translated : std::string();
    APIRET rc = os2::rcOf(translated);
    // The terminator needs a byte too: an 8-character path takes a buffer of 9.
    if (rc == NO_ERROR && drivePath.size() >= cbDrivePath)
        rc = ERROR_BUFFER_OVERFLOW;
    // On any failure, overflow included, the buffer gets the caller's own path in CP850, cut to
    // fit, and not a partial drive path.
    if (rc != NO_ERROR)
        drivePath = flCodePage == TLP_CP850 ? std::string(pszPath) : shownInCp850(pszPath);
    size_t length = std::min<size_t>(drivePath.size(), cbDrivePath - 1);
    std::memcpy(pszDrivePath, drivePath.data(), length);
    pszDrivePath[length] = '\0';
    return rc;
}

APIRET APIENTRY DosSearchPath(ULONG flSearch, PCSZ pszPathOrName, PCSZ pszFilename, PBYTE pBuf, ULONG cbBuf)
{
    if (flSearch != SEARCH_ENVIRONMENT || !pszPathOrName || !pszFilename || !pBuf || cbBuf == 0)
        return ERROR_INVALID_PARAMETER;
    const char* list = std::getenv(pszPathOrName);
    if (!list)
        return ERROR_ENVVAR_NOT_FOUND;
    std::string name = os2::cp850::toUtf8(pszFilename);
    if (name.empty() || name.find('/') != std::string::npos)
        return ERROR_FILE_NOT_FOUND;
    std::string_view rest = list;
    while (!rest.empty()) {
        std::string_view dir = rest.substr(0, rest.find(':'));
        // Drops the entry and its colon; min covers the last entry, which has none. With
        // "/bin:/usr/bin", 5 characters go first, then min(8, 9) = 8, which ends the loop.
        rest.remove_prefix(std::min(rest.size(), dir.size() + 1));
        std::string file = std::string(dir) + "/" + name;
        struct stat st;
        // Empty and relative entries are skipped, so the current directory is not searched through
        // them.
        if (!dir.starts_with('/') || stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)
            || access(file.c_str(), X_OK) != 0)
            continue;
        os2::Result<std::string> drivePath = os2::processWide<os2::dos::Drives>().toDrivePath(file);
        // The first match decides: if no drive reaches it, later directories are not tried.
        if (!drivePath)
            return ERROR_PATH_NOT_FOUND;
        if (drivePath->size() >= cbBuf)
            return ERROR_BUFFER_OVERFLOW;
        std::memcpy(pBuf, drivePath->c_str(), drivePath->size() + 1);
        return NO_ERROR;
    }
    return ERROR_FILE_NOT_FOUND;
}
