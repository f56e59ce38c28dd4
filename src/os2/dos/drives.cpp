// SPDX-License-Identifier: GPL-2.0-or-later
#include "dos/drives.h"
#include "base/processwide.h"

#include "cp850/cp850.h"
#include "dos/names.h"

#include <os2/errors.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace os2::dos {

namespace {

// Translates between drive paths and Linux paths over a table of 26 optional drives, and remembers
// where each drive stands. The public methods take the mutex, and all but reconfigure then fill
// the table on first use; the private ones expect the mutex to be held, as it cannot be locked
// twice by one thread. Resolving a path yields the names as stored, which setCurrentDirectory
// keeps as the drive's current directory. The free functions at the end work on the process-wide
// object.
bool isDirectory(const std::string& linuxPath)
{
    struct stat st;
    return stat(linuxPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An absolute Linux path without "." and ".." and without a trailing "/"
// (but for "/" itself); empty for a relative path.
std::string normalLinuxPath(std::string_view path)
{
    if (!path.starts_with('/'))
        return {};
    std::string normal = std::filesystem::path(path).lexically_normal().string();
    while (normal.size() > 1 && normal.back() == '/')
        normal.pop_back();
    return normal;
}

// The part of `path` below `root`, or nothing when root does not hold it.
std::optional<std::string_view> below(std::string_view path, std::string_view root)
{
    // Every absolute path lies below "/". It needs its own case because removing "/" as a prefix
    // would also remove the separator that the test further down looks for.
    if (root == "/")
        return path.substr(1);
    if (!path.starts_with(root))
        return std::nullopt;
    std::string_view rest = path.substr(root.size());
    if (rest.empty())
        return rest;
    // The prefix must end at a whole name: "/media/cdrom" starts with "/media/cd", but the rest
    // "rom" has no leading "/", so that root does not hold it.
    if (rest.front() != '/')
        return std::nullopt;
    return rest.substr(1);
}

std::string realPath(const std::string& path)
{
    // With a null buffer realpath allocates the result with malloc, so it is released with free. A
    // path that cannot be resolved gives an empty string, which toDrivePathLocked skips.
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

bool isSeparator(char c)
{
    return c == '\\' || c == '/';
}

} // namespace

void Drives::reconfigure()
{
    std::lock_guard lock(mutex_);
    configure();
}

void Drives::ensureConfigured()
{
    if (!configured_)
        configure();
}

void Drives::configure()
{
    configured_ = true;
    drives_ = {};
    current_ = 0;

    auto map = [this](char letter, std::string_view dir) {
        std::string root = normalLinuxPath(dir);
        if (root.empty())
            return false;
        // A letter given twice keeps its last directory. The index is in range because callers
        // pass only 'A' to 'Z'.
        drives_[letter - 'A'] = Drive { root, {} };
        return true;
    };

    bool mapped = false;
    if (const char* driveMap = std::getenv("OS2_DRIVES")) {
        std::string_view rest = driveMap;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view entry = rest.substr(0, comma);
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
            // An entry shorter than two characters gets letter 0, which fails the range test below
            // before entry[1] is read. The cast to unsigned char is needed because toupper is
            // undefined for other negative values.
            char letter = entry.size() >= 2 ? static_cast<char>(std::toupper(static_cast<unsigned char>(entry[0]))) : 0;
            if (letter >= 'A' && letter <= 'Z' && entry[1] == '=' && map(letter, entry.substr(2)))
                mapped = true;
            else if (!entry.empty())
                std::fprintf(stderr, "OS2_DRIVES: ignoring \"%.*s\" (expected a letter, \"=\" and an absolute path)\n",
                    int(entry.size()), entry.data());
        }
        if (!mapped)
            std::fprintf(stderr, "OS2_DRIVES: no drive given, using C=/ and H=$HOME\n");
    }
    // One usable entry is enough to drop both defaults. C: can always be mapped here, so the table
    // is never left without a drive.
    if (!mapped) {
        map('C', "/");
        if (const char* home = std::getenv("HOME"))
            map('H', home);
    }

    // Start on the drive that holds the working directory. A working
    // directory that CP850 cannot name gives way to the closest directory
    // above it that it can; one that no drive holds to the first drive's root.
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd)) {
        std::filesystem::path dir = cwd;
        for (;;) {
            Result<std::string> drivePath = toDrivePathLocked(dir.string());
            if (drivePath) {
                current_ = ULONG((*drivePath)[0] - 'A' + 1);
                // Resolving the path again gives the names for the drive's current directory. If
                // that fails, the drive starts at its root.
                if (Result<DrivePath> start = resolveLocked(*drivePath); start && start->exists)
                    drive(current_)->current = std::move(start->names);
                if (dir != cwd)
                    followCurrentDirectory();
                return;
            }
            // Only a name that CP850 cannot express is worth another try one level up. At "/" the
            // parent is the path itself, which ends the climb.
            if (drivePath.error() != ERROR_INVALID_NAME || dir == dir.parent_path())
                break;
            dir = dir.parent_path();
        }
    }
    for (ULONG d = 1; d <= 26; ++d)
        if (drives_[d - 1]) {
            current_ = d;
            break;
        }
    followCurrentDirectory();
}

Drives::Drive* Drives::drive(ULONG number)
{
    // Drive numbers start at 1, so 0 and unmapped letters both give null. The pointer leads into
    // the table and holds only until configure fills it anew, so use it under the lock.
    if (number < 1 || number > 26 || !drives_[number - 1])
        return nullptr;
    return &*drives_[number - 1];
}

ULONG Drives::currentDrive()
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    return current_;
}

ULONG Drives::driveMap()
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    ULONG map = 0;
    // With only C: and H: mapped, bits 2 and 7 are set and the result is 4 + 128 = 132.
    for (int d = 0; d < 26; ++d)
        if (drives_[d])
            map |= 1UL << d;
    return map;
}

APIRET Drives::setCurrentDrive(ULONG number)
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    if (!drive(number))
        return ERROR_INVALID_DRIVE;
    current_ = number;
    followCurrentDirectory();
    return NO_ERROR;
}

Result<std::string> Drives::currentDirectory(ULONG number)
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    Drive* d = drive(number == 0 ? current_ : number);
    if (!d)
        return Failure { ERROR_INVALID_DRIVE };
    if (!isDirectory(d->root))
        return Failure { ERROR_NOT_READY };
    std::string directory;
    // The names are joined without drive letter or leading separator: "DOCS" and "OLD" give
    // "DOCS\OLD", and the root gives an empty text.
    for (const auto& name : d->current) {
        if (!directory.empty())
            directory += '\\';
        directory += name;
    }
    return directory;
}

APIRET Drives::setCurrentDirectory(std::string_view drivePath)
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    Result<DrivePath> target = resolveLocked(drivePath);
    if (!target)
        return target.error();
    if (!target->exists || !isDirectory(target->linuxPath))
        return ERROR_PATH_NOT_FOUND;
    // Tested separately because a drive that is not current gets no chdir that would reveal a
    // missing permission.
    if (access(target->linuxPath.c_str(), X_OK) != 0)
        return ERROR_ACCESS_DENIED;
    // The working directory moves before the record changes, so a failed chdir leaves both as they
    // were. A path on another drive changes that drive's record alone; the current drive stays.
    if (target->drive == current_ && chdir(target->linuxPath.c_str()) != 0)
        return ERROR_ACCESS_DENIED;
    drive(target->drive)->current = std::move(target->names);
    return NO_ERROR;
}

Result<DrivePath> Drives::resolve(std::string_view drivePath)
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    return resolveLocked(drivePath);
}

Result<std::string> Drives::toDrivePath(std::string_view linuxPath)
{
    std::lock_guard lock(mutex_);
    ensureConfigured();
    return toDrivePathLocked(linuxPath);
}

Result<DrivePath> Drives::resolveLocked(std::string_view path)
{
    ULONG number = current_;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
        // Anything but a letter before the colon becomes 0, which drive() turns into null and so
        // into ERROR_INVALID_DRIVE.
        number = letter >= 'A' && letter <= 'Z' ? ULONG(letter - 'A' + 1) : 0;
        path.remove_prefix(2);
    }
    Drive* d = drive(number);
    if (!d)
        return Failure { ERROR_INVALID_DRIVE };
    if (!isDirectory(d->root))
        return Failure { ERROR_NOT_READY };

    std::vector<std::string> names;
    // "D:PAPER.TEX" starts from the current directory of D:, "D:\PAPER.TEX" from its root.
    if (path.empty() || !isSeparator(path.front()))
        names = d->current;
    while (!path.empty()) {
        size_t end = 0;
        while (end < path.size() && !isSeparator(path[end]))
            ++end;
        std::string_view name = path.substr(0, end);
        // Takes the separator along with the name if there is one. Doubled or trailing separators
        // then give empty names, which are skipped.
        path.remove_prefix(end < path.size() ? end + 1 : end);
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // A drive's root has no parent.
            if (names.empty())
                return Failure { ERROR_PATH_NOT_FOUND };
            // Works on the text before anything is looked up, so "C:\NOSUCH\..\DOCS" becomes
            // "DOCS" whether or not NOSUCH exists.
            names.pop_back();
            continue;
        }
        names.emplace_back(name);
    }

    std::string linuxPath = d->root;
    bool exists = true;
    // Walks down from the root one name at a time, replacing each typed name with its stored
    // spelling. Only the last name may be missing or be something other than a directory; callers
    // that need a directory must check for it.
    for (size_t i = 0; i < names.size(); ++i) {
        bool last = i + 1 == names.size();
        std::string linuxName = findEntry(linuxPath, names[i]);
        if (linuxName.empty()) {
            if (!last)
                return Failure { ERROR_PATH_NOT_FOUND };
            linuxPath = joinLinux(linuxPath, cp850::toUtf8(names[i]));
            exists = false;
            break;
        }
        linuxPath = joinLinux(linuxPath, linuxName);
        names[i] = *cp850::fromUtf8(linuxName);
        if (!last && !isDirectory(linuxPath))
            return Failure { ERROR_PATH_NOT_FOUND };
    }
    return DrivePath { number, std::move(names), std::move(linuxPath), exists };
}

Result<std::string> Drives::toDrivePathLocked(std::string_view linuxPath)
{
    std::string path = normalLinuxPath(linuxPath);
    if (path.empty())
        return Failure { ERROR_PATH_NOT_FOUND };

    // The closest drive is the one with the longest directory that holds the
    // path, its directory taken as written or with its links resolved.
    ULONG best = 0;
    std::string_view bestRest;
    size_t bestLength = 0;
    for (ULONG n = 1; n <= 26; ++n) {
        const Drive* d = drive(n);
        if (!d)
            continue;
        const std::string real = realPath(d->root);
        for (const std::string& root : { d->root, real }) {
            if (root.empty())
                continue;
            auto rest = below(path, root);
            // With C: at "/" and H: at "/home/user", the path "/home/user/docs" matches both, with
            // lengths 1 and 10, so H: wins with the rest "docs". On equal lengths the lower letter
            // stays. The rest is a view into the local path, not into root, so it outlives this
            // loop.
            if (rest && (best == 0 || root.size() > bestLength)) {
                best = n;
                bestRest = *rest;
                bestLength = root.size();
            }
        }
    }
    if (best == 0)
        return Failure { ERROR_PATH_NOT_FOUND };

    std::string result = { char('A' + best - 1), ':', '\\' };
    auto rest = cp850::fromUtf8(bestRest);
    // A backslash is legal in a Linux name but would read as a separator in a drive path, so such
    // a name is refused.
    if (!rest || rest->find('\\') != std::string::npos)
        return Failure { ERROR_INVALID_NAME };
    for (char c : *rest)
        result += c == '/' ? '\\' : c;
    return result;
}

bool Drives::followCurrentDirectory()
{
    Drive* d = drive(current_);
    if (!d)
        return false;
    std::string path = d->root;
    for (const auto& name : d->current)
        path = joinLinux(path, cp850::toUtf8(name));
    // A drive that is not ready, or a directory removed meanwhile, leaves the
    // working directory where it was; the drive calls report the problem.
    return chdir(path.c_str()) == 0;
}

Result<DrivePath> resolveDrivePath(std::string_view drivePath)
{
    return processWide<Drives>().resolve(drivePath);
}

Result<std::string> toLinuxPath(std::string_view drivePath)
{
    // A last name that does not exist yet still yields a path; whether it exists is not passed on.
    return OS2_TRY(resolveDrivePath(drivePath)).linuxPath;
}

Result<std::string> toDrivePath(std::string_view linuxPath)
{
    return processWide<Drives>().toDrivePath(linuxPath);
}

} // namespace os2::dos
