// SPDX-License-Identifier: GPL-2.0-or-later
// One queue element on the wire: a datagram of the writer's 32-bit request
// word followed by the element's data. The kernel adds the writer's
// credentials, so a reader learns the writer's process id from them.
#pragma once

#include "base/uniquefd.h"

#include <os2/base.h>

#include <cstddef>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>

namespace os2::que {

constexpr size_t kMaxElementData = 65536;

// A socket's address for bind and connect. A path too long for a socket name
// is reached through its folder, held open for as long as the address is:
// /proc/self/fd/N/NAME.
struct SocketAddress {
    UniqueFd folder;
    sockaddr_un address {};

    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }
    socklen_t size() const { return sizeof address; }
};

// Whether a socket can be bound or reached at the path.
bool fitsSocketName(const std::string& path);

// Empty when even the last part of the path is too long for a socket name,
// or its folder cannot be opened.
std::optional<SocketAddress> socketAddress(const std::string& path);

// Sends one element on a connected socket, waiting while the queue is full.
// Returns 0 or the errno of the failure.
int sendElement(int fd, ULONG request, const void* data, size_t length);

} // namespace os2::que
