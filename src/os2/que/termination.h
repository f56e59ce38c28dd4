// SPDX-License-Identifier: GPL-2.0-or-later
// Termination queues: the queue a session's start data names, into which the
// session's helper writes the element of the session's end.
#pragma once

#include "base/result.h"
#include "base/uniquefd.h"

#include <os2/base.h>

#include <string>
#include <sys/types.h>
#include <vector>

namespace os2::que {

// Whether an element of this writer may enter a termination queue.
using Admission = bool (*)(pid_t writer, const std::vector<char>& data);

// A socket connected to the queue named `name`, for a helper to write its
// session's end with; empty when there is no such queue. A queue of this
// process is reached wherever its socket now lies, and the socket stays
// connected when the path is removed, so ends arrive whatever becomes of the
// runtime directory. A queue of this process takes from then on only elements
// that `admit` lets in; it drops the others and traces them.
Result<UniqueFd> endWriter(const char* name, Admission admit);

} // namespace os2::que
