// SPDX-License-Identifier: GPL-2.0-or-later
// One profile file: an SQLite database holding the table
// profile(app TEXT, key TEXT, value BLOB, PRIMARY KEY(app, key)).
#pragma once

#include "base/result.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

struct sqlite3;

namespace os2::prf {

struct QueryResult {
    std::optional<std::vector<unsigned char>> value; // std::nullopt when absent or unreadable
    size_t size = 0; // of the stored value, which may be longer than value
    std::string error; // why the file could not be read, else empty
    bool locked = false; // the error is another program's lock
};

// A step on the file: done, or why not.
using Step = Result<Done, std::string>;

// The file is opened once and the connection kept, so that a start reads
// every entry through one open; each operation is its own transaction, so
// changes by other programs are seen and nothing stays locked between calls.
// A file that was removed or replaced since is opened anew. Another
// program's transaction is waited for a short time: a read briefly (the
// shell's window waits for it), a write longer. Not thread-safe: one user
// at a time.
class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path);
    ~ProfileFile();
    ProfileFile(const ProfileFile&) = delete;
    ProfileFile& operator=(const ProfileFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Reads at most `limit` bytes of the value: a stored value of any size
    // costs no more than that. Reading never creates the file.
    QueryResult query(std::string_view app, std::string_view key, size_t limit);

    // Creates the file (mode 0600) when it does not exist. A file that is not
    // a profile is left exactly as it is.
    Step write(std::string_view app, std::string_view key, std::span<const unsigned char> value);

private:
    // The connection to the file as it is now, or why it cannot be opened.
    Result<sqlite3*, std::string> connection();

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    dev_t device_ = 0;
    ino_t inode_ = 0;
};

} // namespace os2::prf
