// SPDX-License-Identifier: GPL-2.0-or-later
// A test's own directory under the temporary directory ($TMPDIR), gone with
// everything in it when the test is done.
#pragma once

#include <filesystem>
#include <string>

namespace support {

class ScratchDir {
public:
    // Named "<prefix>-XXXXXX", mode 0700.
    explicit ScratchDir(const std::string& prefix = "varek");
    // Removes it whole, also what a test made read-only inside it.
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

} // namespace support
