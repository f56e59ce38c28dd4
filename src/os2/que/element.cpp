#include "que/element.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/uio.h>

namespace os2::que {

std::optional<sockaddr_un> socketAddress(const std::string& path)
{
    sockaddr_un address {};
    if (path.empty() || path.size() >= sizeof(address.sun_path))
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

int sendElement(int fd, const sockaddr_un& to, ULONG request, const void* data, size_t length)
{
    if (length > kMaxElementData)
        return EMSGSIZE;
    iovec parts[2] = { { &request, sizeof request }, { const_cast<void*>(data), length } };
    msghdr message {};
    message.msg_name = const_cast<sockaddr_un*>(&to);
    message.msg_namelen = sizeof to;
    message.msg_iov = parts;
    message.msg_iovlen = length ? 2 : 1;
    while (sendmsg(fd, &message, MSG_NOSIGNAL) < 0)
        if (errno != EINTR)
            return errno;
    return 0;
}

} // namespace os2::que
