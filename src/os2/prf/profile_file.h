// SPDX-License-Identifier: GPL-2.0-or-later
// One profile file: an SQLite database holding the table
// profile(app TEXT, key TEXT, value BLOB, PRIMARY KEY(app, key)).
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace os2::prf {

struct QueryResult {
    std::optional<std::vector<unsigned char>> value; // std::nullopt when absent or unreadable
    size_t size = 0; // of the stored value, which may be longer than value
    std::string error; // why the file could not be read, else empty
};

struct WriteResult {
    bool ok = false;
    std::string error; // why the value was not stored, else empty
};

// Each operation opens the file for itself, so that changes by other
// programs are seen and nothing stays locked between calls. Another
// program's transaction is waited for a short time.
class ProfileFile {
public:
    explicit ProfileFile(std::filesystem::path path)
        : path_(std::move(path))
    {
    }

    // Reads at most `limit` bytes of the value: a stored value of any size
    // costs no more than that. Reading never creates the file.
    QueryResult query(std::string_view app, std::string_view key, size_t limit) const;

    // Creates the file (mode 0600) when it does not exist. A file that is not
    // a profile is left exactly as it is.
    WriteResult write(std::string_view app, std::string_view key, std::span<const unsigned char> value) const;

private:
    std::filesystem::path path_;
};

} // namespace os2::prf
