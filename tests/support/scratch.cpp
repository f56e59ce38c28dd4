// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/scratch.h"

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
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code walk;
    for (auto it = fs::recursive_directory_iterator(path_, walk); !walk && it != fs::recursive_directory_iterator();
         it.increment(walk))
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec)
        ADD_FAILURE() << path_ << " is left behind: " << ec.message();
}

} // namespace support
