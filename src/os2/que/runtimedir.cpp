// SPDX-License-Identifier: GPL-2.0-or-later
#include "que/runtimedir.h"

#include <os2/errors.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace os2::que {
namespace {

// Relative values of the XDG variables are to be ignored.
std::string absolute(const char* value)
{
    return value && value[0] == '/' ? std::string(value) : std::string();
}

// The directories above the fallback that are missing, made private to the
// user as they would be by the desktop.
bool makeParents(const std::string& dir)
{
    for (size_t cut = dir.find('/', 1); cut != std::string::npos; cut = dir.find('/', cut + 1))
        if (mkdir(dir.substr(0, cut).c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    return true;
}

} // namespace

Result<std::string> runtimeDirectory()
{
    std::string dir;
    if (std::string runtime = absolute(std::getenv("XDG_RUNTIME_DIR")); !runtime.empty()) {
        dir = runtime + "/os2";
    } else {
        // A shared temporary directory would let another user make the
        // directory first: the fallback lies in the user's own home.
        std::string state = absolute(std::getenv("XDG_STATE_HOME"));
        if (state.empty()) {
            std::string home = absolute(std::getenv("HOME"));
            if (home.empty())
                return Failure { ERROR_PATH_NOT_FOUND };
            state = home + "/.local/state";
        }
        dir = state + "/os2";
        if (!makeParents(dir))
            return Failure { ERROR_PATH_NOT_FOUND };
    }
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return Failure { ERROR_PATH_NOT_FOUND };
    // lstat, so that a symbolic link planted in its place is refused too.
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return Failure { ERROR_PATH_NOT_FOUND };
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return Failure { ERROR_ACCESS_DENIED };
    if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0)
        return Failure { ERROR_ACCESS_DENIED };
    return dir;
}

} // namespace os2::que
