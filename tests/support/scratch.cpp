// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scratch.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace support {

ScratchDir::ScratchDir(const std::string& prefix)
{
    std::string pattern = ::testing::TempDir() + prefix + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error(pattern + ": " + std::error_code(errno, std::generic_category()).message());
    path_ = fs::canonical(pattern);
}

ScratchDir::~ScratchDir()
{
    // A session helper that ends late may still write into it (the trace
    // it was told of): the removal is done again until it holds, and once
    // the directory is gone nothing more is made in it.
    std::error_code ec;
    bool removed = waitUntil([&] {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        std::error_code walk;
        for (auto it = fs::recursive_directory_iterator(path_, walk); !walk && it != fs::recursive_directory_iterator();
             it.increment(walk))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ec);
        return !ec;
    });
    if (!removed)
        ADD_FAILURE() << path_ << " is left behind: " << ec.message();
}

} // namespace support
