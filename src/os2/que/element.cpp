// SPDX-License-Identifier: GPL-2.0-or-later
#include "que/element.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>

namespace os2::que {
namespace {

constexpr size_t kSocketName = sizeof(sockaddr_un::sun_path);
// "/proc/self/fd/" and the largest descriptor number.
constexpr size_t kFolderPrefix = 14 + 10;

} // namespace

bool fitsSocketName(const std::string& path)
{
    size_t cut = path.rfind('/');
    // Strictly less leaves room for the terminating NUL. With Linux's 108-byte sun_path, the last
    // part and its slash may take 83 characters, since 24 + 83 = 107. A cut of 0 is refused
    // because the folder before it would be an empty string, which open cannot open.
    return path.size() < kSocketName
        || (cut != std::string::npos && cut > 0 && kFolderPrefix + path.size() - cut < kSocketName);
}

std::optional<SocketAddress> socketAddress(const std::string& path)
{
    SocketAddress result;
    std::string name = path;
    if (path.size() >= kSocketName) {
        if (!fitsSocketName(path))
            return std::nullopt;
        size_t cut = path.rfind('/');
        result.folder.reset(open(path.substr(0, cut).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!result.folder)
            return std::nullopt;
        name = "/proc/self/fd/" + std::to_string(result.folder.get()) + path.substr(cut);
    }
    // On Linux a socket name that starts with NUL is an abstract one, not a file.
    if (name.empty())
        return std::nullopt;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, name.c_str(), name.size() + 1);
    return result;
}

int sendElement(int fd, ULONG request, const void* data, size_t length)
{
    if (length > kMaxElementData)
        return EMSGSIZE;
    iovec parts[2] = { { &request, sizeof request }, { const_cast<void*>(data), length } };
    msghdr message {};
    message.msg_iov = parts;
    message.msg_iovlen = length ? 2 : 1;
    // A datagram goes out whole or not at all, so a retry after a signal cannot send part of the
    // element twice.
    while (sendmsg(fd, &message, MSG_NOSIGNAL) < 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace os2::que
