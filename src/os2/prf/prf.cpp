// SPDX-License-Identifier: GPL-2.0-or-later
// The profile calls. The user profile is the SQLite file named by USER_INI,
// by default $XDG_CONFIG_HOME/os2/os2.ini.

#include "base/processwide.h"
#include "cp850/cp850.h"
#include "dos/drivepath.h"
#include "pm/window.h"
#include "prf/profile_file.h"
#include "trace/trace.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <os2/errors.h>
#include <os2/prf.h>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace os2::prf {
namespace {

namespace fs = std::filesystem;

// The shell moves the working directory with its current drive, so a
// relative USER_INI is taken relative to the directory the program was
// started in.
const fs::path startDirectory = [] {
    // Set before main runs, ahead of any change of directory. If the directory cannot be read, the
    // path is empty and a relative USER_INI stays relative.
    std::error_code ec;
    return fs::current_path(ec);
}();

// An unset, empty or relative value gives nothing, and the caller goes on to its next choice.
std::optional<fs::path> absoluteDirectory(const char* value)
{
    if (!value || value[0] != '/')
        return std::nullopt;
    return fs::path(value);
}

// isDefault tells whether the path was worked out here; only then does a write create its
// directories.
struct Location {
    fs::path file;
    bool isDefault = false;
};

// The environment is read at each call, so a changed USER_INI takes effect with the next one. An
// empty value counts as unset.
std::optional<Location> userProfile()
{
    // Joining with an absolute path yields that path alone: "/tmp/a.ini" stays as it is, while
    // "a.ini" is put under the start directory.
    if (const char* named = std::getenv("USER_INI"); named && *named)
        return Location { startDirectory / named, false };
    // Relative values of XDG_CONFIG_HOME are to be ignored.
    std::optional<fs::path> config = absoluteDirectory(std::getenv("XDG_CONFIG_HOME"));
    if (!config) {
        std::optional<fs::path> home = absoluteDirectory(std::getenv("HOME"));
        if (!home)
            return std::nullopt;
        config = *home / ".config";
    }
    return Location { *config / "os2" / "os2.ini", true };
}

// Creates the missing directories of the default profile, private to the
// user like the profile itself.
Step createDirectories(const fs::path& dir)
{
    fs::path partial;
    // Goes down from the root: for "/home/u/.config/os2" it tries "/", "/home", "/home/u" and so
    // on. Those that exist answer EEXIST, which is no failure. The first other error ends the walk
    // and names the directory concerned.
    for (const fs::path& part : dir) {
        partial /= part;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            return Failure { partial.string() + ": " + std::error_code(errno, std::generic_category()).message() };
    }
    return Done {};
}

// The user profile's file, kept open from one call to the next; opened anew
// when USER_INI names another.
class UserProfile {
public:
    // The lock is held while f runs, so calls from several threads take turns on the one open
    // file. f must not call with or tell itself, as the mutex is not recursive. The result is
    // returned by value, so no reference to the file gets out.
    template <typename F> auto with(const fs::path& path, F f)
    {
        std::lock_guard lock(mutex_);
        if (!file_ || file_->path() != path)
            file_.emplace(path);
        return f(*file_);
    }

    // Each reason why the profile could not be read goes once to standard
    // error: the shell reads several entries at start.
    void tell(const fs::path& path, const std::string& error)
    {
        std::lock_guard lock(mutex_);
        // insert reports whether the text is new. Path and reason form the key together, so the
        // same reason is told again for another file.
        if (told_.insert(path.string() + '\n' + error).second)
            std::fprintf(stderr, "%s: the profile cannot be read: %s\n", path.c_str(), error.c_str());
    }

private:
    std::mutex mutex_;
    std::optional<ProfileFile> file_;
    // Grows by one entry for each distinct pair of path and reason, and is kept as long as this
    // object.
    std::set<std::string> told_;
};

void traceCall(
    std::string_view op, std::string_view app, std::string_view key, long long size, bool ok, const std::string& error)
{
    if (!trace::enabled(trace::Channel::profile))
        return;
    trace::Event event(trace::Channel::profile);
    // Names arrive in CP850 and are converted for the trace. For a query the size is the stored
    // size, for a write the number of bytes given.
    event.text("op", op).text("app", cp850::toUtf8(app)).text("key", cp850::toUtf8(key)).number("size", size);
    event.flag("ok", ok);
    if (!error.empty())
        event.text("error", error);
    event.write();
}

} // namespace
} // namespace os2::prf

using namespace os2::prf;
namespace cp850 = os2::cp850;

BOOL APIENTRY PrfQueryProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pBuffer, PULONG pulBufferMax)
{
    // A null buffer is accepted only with a size of 0, which is how a caller asks for the size of
    // an entry. Bad arguments return at once, without a last error or a trace.
    if (hini != HINI_USERPROFILE || !pszApp || !pszKey || !pulBufferMax || (!pBuffer && *pulBufferMax))
        return FALSE;
    std::optional<Location> location = userProfile();
    QueryResult result;
    if (location)
        result = os2::processWide<UserProfile>().with(location->file,
            [&](ProfileFile& file) { return file.query(cp850::toUtf8(pszApp), cp850::toUtf8(pszKey), *pulBufferMax); });
    else
        result.error = "no HOME for the user profile";
    if (!result.value) {
        // A lock is reported ahead of other reasons. No value and no error text means that the
        // entry does not exist; anything else, a missing HOME too, counts as unreadable.
        os2::pm::setLastError(result.locked ? PMERR_PROFILE_LOCKED
                : result.error.empty()      ? PMERR_PROFILE_NO_ENTRY
                                            : PMERR_PROFILE_UNREADABLE);
        // Called after with has returned, since both take the same mutex. Without a location there
        // is no path to name.
        if (!result.error.empty() && location)
            os2::processWide<UserProfile>().tell(location->file, result.error);
    }
    long long stored = 0;
    if (result.value) {
        const std::vector<unsigned char>& value = *result.value;
        // An empty value is skipped because pBuffer may then be null. The copy has no bound of its
        // own: it relies on query having kept to the size passed to it.
        if (!value.empty())
            std::memcpy(pBuffer, value.data(), value.size());
        *pulBufferMax = static_cast<ULONG>(std::min<size_t>(result.size, ULONG(-1)));
        // The size reported is result.size, not the number of bytes copied.
        stored = static_cast<long long>(result.size);
    } else {
        *pulBufferMax = 0;
    }
    traceCall("query", pszApp, pszKey, stored, result.value.has_value(), result.error);
    return result.value ? TRUE : FALSE;
}

BOOL APIENTRY PrfWriteProfileData(HINI hini, PCSZ pszApp, PCSZ pszKey, PVOID pData, ULONG cbData)
{
    if (hini != HINI_USERPROFILE || !pszApp || !pszKey || !pData)
        return FALSE;
    std::optional<Location> location = userProfile();
    // Starts out as the failure for a missing location, so that the trace below has a reason to
    // give if nothing is tried.
    Step written = os2::Failure { "no HOME for the user profile" };
    if (location) {
        // Directories are made only for the default profile; a USER_INI in a missing directory is
        // left to fail. If making them fails, the write is skipped and that error is kept.
        written = location->isDefault ? createDirectories(location->file.parent_path()) : Step(os2::Done {});
        if (written)
            written = os2::processWide<UserProfile>().with(location->file, [&](ProfileFile& file) {
                return file.write(
                    cp850::toUtf8(pszApp), cp850::toUtf8(pszKey), { static_cast<const unsigned char*>(pData), cbData });
            });
    }
    traceCall("write", pszApp, pszKey, cbData, bool(written), written ? std::string() : written.error());
    return written ? TRUE : FALSE;
}

BOOL APIENTRY PrfQueryProfile(HAB, PPRFPROFILE pPrfProfile)
{
    if (!pPrfProfile)
        return FALSE;
    std::optional<Location> location = userProfile();
    std::string name;
    if (location) {
        os2::Result<std::string> drivePath = os2::dos::toDrivePath(location->file.string());
        // A path without a drive form is given as the Unix path in CP850, and one that CP850
        // cannot hold as an empty name.
        name = drivePath ? *drivePath : cp850::fromUtf8(location->file.string()).value_or(std::string());
    }
    ULONG cchUser = static_cast<ULONG>(name.size() + 1);
    // Both sizes 0 is a question for the sizes: nothing is copied and the call succeeds.
    bool sizesOnly = pPrfProfile->cchUserName == 0 && pPrfProfile->cchSysName == 0;
    // Sizes include the terminating zero. A name of 20 bytes needs 21; with a buffer of 20 nothing
    // is copied and the call returns FALSE.
    bool fits = sizesOnly
        || (pPrfProfile->pszUserName && pPrfProfile->cchUserName >= cchUser && pPrfProfile->pszSysName
            && pPrfProfile->cchSysName >= 1);
    if (fits && !sizesOnly) {
        std::memcpy(pPrfProfile->pszUserName, name.c_str(), cchUser);
        // There is no system profile to name, so its name is empty and takes one byte.
        pPrfProfile->pszSysName[0] = '\0';
    }
    // Written last, as the checks above need the caller's sizes. It is done on failure too, so the
    // caller can allocate and try again.
    pPrfProfile->cchUserName = cchUser;
    pPrfProfile->cchSysName = 1;
    return fits ? TRUE : FALSE;
}
