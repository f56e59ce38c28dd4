// SPDX-License-Identifier: GPL-2.0-or-later
// Files opened to be read. A file handle is the Linux descriptor itself, as
// OS/2's are small numbers too; only handles opened here are taken.

#include "base/processwide.h"
#include "base/uniquefd.h"
#include "dos/drivepath.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>
#include <string>

namespace {

// Opens regular files for reading and hands out their Linux descriptors as OS/2 handles. DosOpen
// records each descriptor in the process-wide set, DosRead accepts only recorded ones, and
// DosClose takes them out again. A descriptor that the process got elsewhere is thus refused with
// ERROR_INVALID_HANDLE.
class OpenFiles {
public:
    void add(int fd)
    {
        std::lock_guard lock(mutex_);
        fds_.insert(fd);
    }
    bool remove(int fd)
    {
        std::lock_guard lock(mutex_);
        return fds_.erase(fd) == 1;
    }
    bool contains(int fd)
    {
        std::lock_guard lock(mutex_);
        return fds_.contains(fd);
    }

private:
    std::mutex mutex_;
    std::set<int> fds_;
};

APIRET fromErrno(int error)
{
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

} // namespace

APIRET APIENTRY DosOpen(
    PCSZ pszFileName, PHFILE phf, PULONG pulAction, ULONG, ULONG, ULONG fsOpenFlags, ULONG fsOpenMode, PVOID peaop2)
{
    // Only opening an existing file read-only is supported; the mask lets the deny-none sharing
    // bits be set or not.
    if (!pszFileName || !phf || !pulAction || peaop2 || fsOpenFlags != OPEN_ACTION_OPEN_IF_EXISTS
        || (fsOpenMode & ~OPEN_SHARE_DENYNONE) != OPEN_ACCESS_READONLY)
        return ERROR_INVALID_PARAMETER;
    os2::Result<std::string> linuxPath = os2::dos::toLinuxPath(pszFileName);
    if (!linuxPath)
        return linuxPath.error();
    const std::string& path = *linuxPath;
    // Non-blocking: a FIFO named like a file must not hang the caller.
    os2::UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file)
        return fromErrno(errno);
    struct stat status;
    // Checked on the open descriptor, not the path, so the answer concerns the very file that will
    // be read.
    if (fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return ERROR_ACCESS_DENIED;
    // Non-blocking mode was needed only for the open itself; the other status flags are kept.
    fcntl(file.get(), F_SETFL, fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    // From here the set's entry stands for the descriptor, and DosClose has to close it.
    int fd = file.release();
    os2::processWide<OpenFiles>().add(fd);
    *phf = HFILE(fd);
    *pulAction = FILE_OPENED;
    return NO_ERROR;
}

APIRET APIENTRY DosRead(HFILE hFile, PVOID pBuffer, ULONG cbRead, PULONG pcbActual)
{
    if (!pBuffer || !pcbActual)
        return ERROR_INVALID_PARAMETER;
    if (!os2::processWide<OpenFiles>().contains(int(hFile)))
        return ERROR_INVALID_HANDLE;
    ssize_t n;
    // A signal that arrives before any data is read makes read fail with EINTR, so the call is
    // repeated.
    do
        n = read(int(hFile), pBuffer, cbRead);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return fromErrno(errno);
    *pcbActual = ULONG(n);
    return NO_ERROR;
}

APIRET APIENTRY DosClose(HFILE hFile)
{
    // Removed before closing: once closed, the number may be given to a new file, whose entry
    // would otherwise be erased. Of two closes of one handle, only one gets past this test.
    if (!os2::processWide<OpenFiles>().remove(int(hFile)))
        return ERROR_INVALID_HANDLE;
    close(int(hFile));
    return NO_ERROR;
}
