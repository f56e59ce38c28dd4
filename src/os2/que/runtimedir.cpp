#include "que/runtimedir.h"

#include <os2/errors.h>

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace os2::que {

PathResult runtimeDirectory()
{
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string dir = xdg && *xdg ? std::string(xdg) + "/os2" : "/tmp/os2-" + std::to_string(getuid());
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return { {}, ERROR_PATH_NOT_FOUND };
    // lstat, so that a symbolic link planted in a shared /tmp is refused too.
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return { {}, ERROR_PATH_NOT_FOUND };
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid())
        return { {}, ERROR_ACCESS_DENIED };
    if ((st.st_mode & 07777) != 0700 && chmod(dir.c_str(), 0700) != 0)
        return { {}, ERROR_ACCESS_DENIED };
    return { dir };
}

} // namespace os2::que
