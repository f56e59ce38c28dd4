// SPDX-License-Identifier: GPL-2.0-or-later
// File search: the entries of one directory whose names match a pattern and
// whose attributes the caller asked for, handed out a few at a time.

#include "base/processwide.h"
#include "base/uniquefd.h"
#include "dos/drivepath.h"
#include "dos/names.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace os2::dos;

// Attributes that keep an entry out of a search unless the caller asks for them.
constexpr ULONG selectiveAttributes = FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;
// The attributes that a search may ask an entry to have (MUST_HAVE_...).
constexpr ULONG mustHaveAttributes = FILE_READONLY | FILE_HIDDEN | FILE_SYSTEM | FILE_DIRECTORY;

// Whether the type that reading the directory gave already keeps the entry
// out, so that it need not be looked up: a directory where none is asked
// for, anything else where only directories are. Links and unknown types
// are looked up.
bool typeKeepsOut(unsigned char type, ULONG attributes)
{
    bool mustBeDirectory = (attributes >> 8) & FILE_DIRECTORY;
    if (type == DT_DIR)
        return !(attributes & FILE_DIRECTORY);
    return mustBeDirectory && type != DT_LNK && type != DT_UNKNOWN;
}

ULONG clampToUlong(long long v)
{
    return v < 0 ? 0 : v > 0xFFFFFFFFLL ? 0xFFFFFFFFUL : ULONG(v);
}

void setDateTime(time_t t, FDATE& date, FTIME& time)
{
    struct tm tm { };
    localtime_r(&t, &tm);
    int year = tm.tm_year + 1900;
    if (year < 1980) {
        date = FDATE { 1, 1, 0 };
        time = FTIME { 0, 0, 0 };
        return;
    }
    date.day = USHORT(tm.tm_mday);
    date.month = USHORT(tm.tm_mon + 1);
    date.year = USHORT(std::min(year - 1980, 127));
    time.twosecs = USHORT(tm.tm_sec / 2);
    time.minutes = USHORT(tm.tm_min);
    time.hours = USHORT(tm.tm_hour);
}

// The user and groups whose permission bits apply, read once for a whole
// search rather than once for every entry of a large directory.
class Credentials {
public:
    Credentials()
        : uid_(geteuid())
        , gid_(getegid())
    {
        int n = getgroups(0, nullptr);
        groups_.resize(n > 0 ? n : 0);
        n = getgroups(int(groups_.size()), groups_.data());
        groups_.resize(n > 0 ? n : 0);
    }

    // Read-only is a property of the file, as on OS/2: the write permission
    // of the mode bits that apply to this user, even where the superuser
    // could write anyway.
    bool mayWrite(const struct stat& st) const
    {
        if (st.st_uid == uid_)
            return st.st_mode & S_IWUSR;
        if (st.st_gid == gid_ || std::find(groups_.begin(), groups_.end(), st.st_gid) != groups_.end())
            return st.st_mode & S_IWGRP;
        return st.st_mode & S_IWOTH;
    }

private:
    uid_t uid_;
    gid_t gid_;
    std::vector<gid_t> groups_;
};

// The entry `linuxName` of the open directory `dirFd`, looked up relative to
// it so that the directory's own path is not walked again for every entry.
FILEFINDBUF3 describe(const std::string& name, int dirFd, const char* linuxName, const Credentials& credentials)
{
    FILEFINDBUF3 info {};
    struct stat st;
    bool followed = fstatat(dirFd, linuxName, &st, 0) == 0;
    if (!followed && fstatat(dirFd, linuxName, &st, AT_SYMLINK_NOFOLLOW) != 0)
        std::memset(&st, 0, sizeof st);

    // A link that leads nowhere, a device, a socket or a pipe is no file a
    // program could work on: such entries count as system entries.
    ULONG attr = 0;
    if (followed && S_ISDIR(st.st_mode))
        attr |= FILE_DIRECTORY;
    else if (!followed || !S_ISREG(st.st_mode))
        attr |= FILE_SYSTEM;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        attr |= FILE_HIDDEN;
    if (!credentials.mayWrite(st))
        attr |= FILE_READONLY;
    info.attrFile = attr;

    if (!(attr & FILE_DIRECTORY)) {
        info.cbFile = clampToUlong(st.st_size);
        info.cbFileAlloc = clampToUlong((long long)st.st_blocks * 512);
    }
    // Linux keeps no creation time that every file system gives; the last
    // change of the contents stands in for it.
    setDateTime(st.st_mtime, info.fdateLastWrite, info.ftimeLastWrite);
    info.fdateCreation = info.fdateLastWrite;
    info.ftimeCreation = info.ftimeLastWrite;
    if (st.st_atime == st.st_mtime) {
        info.fdateLastAccess = info.fdateLastWrite;
        info.ftimeLastAccess = info.ftimeLastWrite;
    } else {
        setDateTime(st.st_atime, info.fdateLastAccess, info.ftimeLastAccess);
    }
    info.cchName = UCHAR(name.size());
    std::memcpy(info.achName, name.c_str(), name.size() + 1);
    return info;
}

// An entry described by its name and the type reading the directory gave,
// without looking it up: a type that says what the entry is, and no need
// for its permissions.
std::optional<FILEFINDBUF3> describeByType(const std::string& name, unsigned char type)
{
    if (type == DT_LNK || type == DT_UNKNOWN)
        return std::nullopt;
    FILEFINDBUF3 info {};
    if (type == DT_DIR)
        info.attrFile |= FILE_DIRECTORY;
    else if (type != DT_REG)
        info.attrFile |= FILE_SYSTEM;
    if (name.size() > 1 && name[0] == '.' && name != "..")
        info.attrFile |= FILE_HIDDEN;
    info.cchName = UCHAR(name.size());
    std::memcpy(info.achName, name.c_str(), name.size() + 1);
    return info;
}

// What a search for names only gives of an entry that had to be looked up.
void keepNameAndType(FILEFINDBUF3& info, bool readOnly)
{
    FILEFINDBUF3 bare {};
    bare.attrFile = readOnly ? info.attrFile : info.attrFile & ~ULONG(FILE_READONLY);
    bare.cchName = info.cchName;
    std::memcpy(bare.achName, info.achName, info.cchName + 1u);
    info = bare;
}

// FILEFINDBUF3 up to its name.
constexpr size_t kHeadSize = offsetof(FILEFINDBUF3, achName);

// A found entry as a search hands it out, its name apart: a search of a
// large directory holds no full buffer for every entry.
struct Found {
    explicit Found(const FILEFINDBUF3& info)
        : name(info.achName, info.cchName)
    {
        FILEFINDBUF3 copy = info;
        copy.oNextEntryOffset = 0; // set when handed out
        std::memcpy(head.data(), &copy, kHeadSize);
    }
    std::array<std::byte, kHeadSize> head;
    std::string name;
};

class Search {
public:
    APIRET first(std::string_view searchPattern, ULONG attributes, PVOID buffer, ULONG cb, PULONG count, bool namesOnly)
    {
        if (!count || *count == 0 || !buffer)
            return ERROR_INVALID_PARAMETER;
        std::lock_guard lock(mutex_);
        entries_.clear();
        next_ = 0;
        open_ = false;
        if (APIRET rc = collect(searchPattern, attributes, namesOnly))
            return rc;
        open_ = true;
        return handOut(buffer, cb, count);
    }

    APIRET next(PVOID buffer, ULONG cb, PULONG count)
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return ERROR_INVALID_HANDLE;
        return handOut(buffer, cb, count);
    }

    APIRET close()
    {
        std::lock_guard lock(mutex_);
        if (!open_)
            return ERROR_INVALID_HANDLE;
        open_ = false;
        entries_.clear();
        return NO_ERROR;
    }

private:
    APIRET collect(std::string_view searchPattern, ULONG attributes, bool namesOnly)
    {
        size_t start = searchPattern.size() >= 2 && searchPattern[1] == ':' ? 2 : 0;
        size_t cut = searchPattern.find_last_of("\\/");
        cut = cut == std::string_view::npos || cut < start ? start : cut + 1;
        std::string_view namePattern = searchPattern.substr(cut);

        os2::Result<DrivePath> resolved = resolveDrivePath(searchPattern.substr(0, cut));
        if (!resolved)
            return resolved.error();
        const DrivePath& dir = *resolved;
        if (!dir.exists)
            return ERROR_PATH_NOT_FOUND;
        // O_PATH: a directory the user may pass through but not read still
        // has its "." and "..".
        os2::UniqueFd dirFd(open(dir.linuxPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!dirFd)
            return ERROR_PATH_NOT_FOUND;
        if (namePattern.empty())
            return ERROR_NO_MORE_FILES;

        Credentials credentials;
        ULONG mustHave = (attributes >> 8) & mustHaveAttributes;
        // Read-only needs the entry's permissions, even for names only.
        bool byType = namesOnly && !(mustHave & FILE_READONLY);
        auto add = [&](const std::string& name, const char* linuxName, unsigned char type) {
            if (typeKeepsOut(type, attributes) || !matchesPattern(namePattern, name))
                return;
            std::optional<FILEFINDBUF3> known = byType ? describeByType(name, type) : std::nullopt;
            FILEFINDBUF3 info = known ? *known : describe(name, dirFd.get(), linuxName, credentials);
            if (namesOnly && !known)
                keepNameAndType(info, !byType);
            if ((info.attrFile & selectiveAttributes & ~attributes) == 0 && (info.attrFile & mustHave) == mustHave)
                entries_.push_back(Found(info));
        };
        // A drive's root has no "." and "..", as on OS/2.
        if (!dir.names.empty()) {
            add(".", ".", DT_DIR);
            add("..", "..", DT_DIR);
        }
        std::shared_ptr<const std::vector<DirEntry>> listing = listDirectory(dir.linuxPath);
        entries_.reserve(listing->size() + 2);
        for (const auto& e : *listing)
            add(e.name, e.linuxName.c_str(), e.type);
        return entries_.empty() ? ERROR_NO_MORE_FILES : NO_ERROR;
    }

    APIRET handOut(PVOID buffer, ULONG cb, PULONG count)
    {
        if (!count || *count == 0 || !buffer)
            return ERROR_INVALID_PARAMETER;
        if (next_ == entries_.size())
            return ERROR_NO_MORE_FILES;

        auto* out = static_cast<std::byte*>(buffer);
        size_t offset = 0, previous = 0;
        ULONG written = 0;
        while (written < *count && next_ < entries_.size()) {
            const Found& found = entries_[next_];
            size_t size = kHeadSize + found.name.size() + 1;
            if (offset + size > cb)
                break;
            if (written > 0) {
                ULONG step = ULONG(offset - previous);
                std::memcpy(out + previous + offsetof(FILEFINDBUF3, oNextEntryOffset), &step, sizeof step);
            }
            std::memcpy(out + offset, found.head.data(), kHeadSize);
            std::memcpy(out + offset + kHeadSize, found.name.c_str(), found.name.size() + 1);
            previous = offset;
            offset = (offset + size + alignof(FILEFINDBUF3) - 1) / alignof(FILEFINDBUF3) * alignof(FILEFINDBUF3);
            ++written;
            ++next_;
        }
        if (written == 0)
            return ERROR_BUFFER_OVERFLOW;
        *count = written;
        return NO_ERROR;
    }

    std::mutex mutex_;
    bool open_ = false;
    std::vector<Found> entries_;
    size_t next_ = 0;
};

} // namespace

// HDIR_SYSTEM is the one search of the process: it needs no handle of its own.

APIRET APIENTRY DosFindFirst(PCSZ pszFileSpec, PHDIR phdir, ULONG flAttribute, PVOID pfindbuf, ULONG cbBuf,
    PULONG pcFileNames, ULONG ulInfoLevel)
{
    if (!pszFileSpec || !phdir)
        return ERROR_INVALID_PARAMETER;
    if (ulInfoLevel != FIL_STANDARD && ulInfoLevel != FIL_NAMESONLY)
        return ERROR_INVALID_LEVEL;
    if (*phdir != HDIR_SYSTEM)
        return ERROR_INVALID_HANDLE;
    return os2::processWide<Search>().first(
        pszFileSpec, flAttribute, pfindbuf, cbBuf, pcFileNames, ulInfoLevel == FIL_NAMESONLY);
}

APIRET APIENTRY DosFindNext(HDIR hDir, PVOID pfindbuf, ULONG cbfindbuf, PULONG pcFilenames)
{
    if (hDir != HDIR_SYSTEM)
        return ERROR_INVALID_HANDLE;
    return os2::processWide<Search>().next(pfindbuf, cbfindbuf, pcFilenames);
}

APIRET APIENTRY DosFindClose(HDIR hDir)
{
    if (hDir != HDIR_SYSTEM)
        return ERROR_INVALID_HANDLE;
    return os2::processWide<Search>().close();
}
