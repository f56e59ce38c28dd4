// SPDX-License-Identifier: GPL-2.0-or-later
// Where a queue's socket lives: \QUEUES\X\Y.QUE is <runtime>/QUEUES/X/Y.QUE.
#pragma once

#include "que/runtimedir.h"

namespace os2::que {

// A queue name's place below the runtime directory, "QUEUES/X/Y.QUE" in
// UTF-8; fails with ERROR_INVALID_NAME for an invalid name.
Result<std::string> queueFile(const char* name);

// The socket path of a queue name (CP850, "\" or "/" separated, case
// ignored). Invalid names fail with ERROR_INVALID_NAME, names whose last part
// is too long for a socket with ERROR_FILENAME_EXCED_RANGE (a long runtime
// directory is no matter: see socketAddress). With createFolders the folders
// below the runtime directory are made (mode 0700) where missing.
Result<std::string> socketPath(const char* name, bool createFolders);

} // namespace os2::que
