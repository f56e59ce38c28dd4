// SPDX-License-Identifier: GPL-2.0-or-later
#include "que/runtimedir.h"

#include "trace/trace.h"

#include <os2/errors.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A shared temporary directory would let another user make the directory
// first: the fallback lies in the user's own home.
Result<std::string> stateDirectory()
{
    std::string state = absolute(std::getenv("XDG_STATE_HOME"));
    if (state.empty()) {
        std::string home = absolute(std::getenv("HOME"));
        if (home.empty())
            return Failure { ERROR_PATH_NOT_FOUND };
        state = home + "/.local/state";
    }
    std::string dir = state + "/os2";
    if (!makeParents(dir))
        return Failure { ERROR_PATH_NOT_FOUND };
    return dir;
}

// Only the desktop makes XDG_RUNTIME_DIR; when it is gone (removed under a
// running session, or never made) nobody here can make it again.
void tellFallbackOnce(const std::string& runtime, const std::string& fallback, int error)
{
    static std::atomic<bool> told = false;
    if (told.exchange(true))
        return;
    std::fprintf(
        stderr, "XDG_RUNTIME_DIR: %s: %s, using %s\n", runtime.c_str(), std::strerror(error), fallback.c_str());
    if (trace::enabled(trace::Channel::queue))
        trace::Event(trace::Channel::queue)
            .text("op", "fallback")
            .text("runtime", runtime)
            .text("reason", std::strerror(error))
            .text("dir", fallback)
            .write();
}

} // namespace

Result<std::string> runtimeDirectory()
{
    std::string dir;
    std::string runtime = absolute(std::getenv("XDG_RUNTIME_DIR"));
    struct stat base;
    int baseError = 0;
    if (!runtime.empty() && stat(runtime.c_str(), &base) != 0)
        baseError = errno;
    else if (!runtime.empty() && !S_ISDIR(base.st_mode))
        baseError = ENOTDIR;
    if (!runtime.empty() && !baseError) {
        dir = runtime + "/os2";
    } else {
        Result<std::string> state = stateDirectory();
        if (!state)
            return state;
        dir = *state;
        if (baseError)
            tellFallbackOnce(runtime, dir, baseError);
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
