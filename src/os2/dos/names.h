// SPDX-License-Identifier: GPL-2.0-or-later
// File names as OS/2 programs see them: CP850 texts, compared without regard
// to case, and the names of a Linux directory that such programs can use.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace os2::dos {

// True when the two CP850 names differ at most in the case of their letters.
bool sameName(std::string_view a, std::string_view b);

// The order of names in listings and sorted lists: below zero when a comes
// first. Letter case does not count, except to break ties.
int compareNames(std::string_view a, std::string_view b);

// `*` stands for any run of characters and `?` for one; a pattern that ends
// in ".*" also matches the name without that part, so "*.*" matches every
// name. Letters match without regard to case.
bool matchesPattern(std::string_view pattern, std::string_view name);

struct DirEntry {
    std::string name; // CP850
    std::string linuxName; // as stored
    unsigned char type; // DT_DIR, DT_REG ... as reading the directory gave it; DT_UNKNOWN where it gave none
};

// The entries of a Linux directory that have a CP850 name, sorted without
// regard to case; names CP850 cannot hold, and names holding a backslash,
// which no drive path could name, are left out. Empty when the directory
// cannot be read. The listing is shared: it stays as it is when the
// directory changes.
std::shared_ptr<const std::vector<DirEntry>> listDirectory(const std::string& linuxDir);

// The Linux name of the entry called `name` (CP850) in a directory: the entry
// of exactly that name if there is one, else the closest of those whose names
// differ only in case (the most letters in the same case, then the first in
// the listing's order). Empty when there is none.
std::string findEntry(const std::string& linuxDir, std::string_view name);

// Joins a Linux directory and a name in it.
std::string joinLinux(const std::string& dir, std::string_view name);

} // namespace os2::dos
