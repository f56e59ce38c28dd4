// One queue element on the wire: a datagram of the writer's 32-bit request
// word followed by the element's data. The kernel adds the writer's
// credentials, so a reader learns the writer's process id from them.
#pragma once

#include <os2/base.h>

#include <cstddef>
#include <optional>
#include <string>
#include <sys/un.h>

namespace os2::que {

constexpr size_t kMaxElementData = 65536;

std::optional<sockaddr_un> socketAddress(const std::string& path);

// Sends one element to the socket at `to`, waiting while the queue is full.
// Returns 0 or the errno of the failure.
int sendElement(int fd, const sockaddr_un& to, ULONG request, const void* data, size_t length);

} // namespace os2::que
