// SPDX-License-Identifier: GPL-2.0-or-later
#include "hlp/library_search.h"

#include <algorithm>
#include <cstdlib>
#include <strings.h>
#include <system_error>

#if !defined(VAREK_DATADIR) || !defined(VAREK_DATADIR_FROM_BINDIR)
#error "VAREK_DATADIR and VAREK_DATADIR_FROM_BINDIR must name the installed data directory"
#endif

namespace os2::hlp {

// The directories are listed without checking that they exist; findLibrary passes over those it
// cannot open. HELP is read again on each call.
std::vector<std::filesystem::path> librarySearchPath()
{
    std::vector<std::filesystem::path> dirs;
    if (const char* help = std::getenv("HELP")) {
        std::string_view list = help;
        while (!list.empty()) {
            size_t colon = list.find(':');
            std::string_view dir = list.substr(0, colon);
            // An empty entry would mean the current directory, which changes
            // as the user moves around; it is not searched.
            if (!dir.empty())
                dirs.emplace_back(dir);
            // For "/a::/b" the passes see "/a", "" and "/b". The last entry must empty the list
            // explicitly: npos + 1 wraps to 0, and substr(0) would give the same list for ever.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
    }
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        dirs.push_back(exe.parent_path());
        // Normalised by text, so /usr/bin with ../share/varek becomes /usr/share/varek and the
        // comparison below can recognise it as VAREK_DATADIR.
        dirs.push_back((exe.parent_path() / VAREK_DATADIR_FROM_BINDIR).lexically_normal());
    }
    if (std::find(dirs.begin(), dirs.end(), VAREK_DATADIR) == dirs.end())
        dirs.emplace_back(VAREK_DATADIR);
    return dirs;
}

std::optional<std::filesystem::path> findLibrary(std::string_view name, const std::vector<std::filesystem::path>& dirs)
{
    if (name.empty() || name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos
        || name.find(':') != std::string_view::npos || name == "." || name == "..")
        return std::nullopt;
    std::error_code ec;
    for (const std::filesystem::path& dir : dirs) {
        std::filesystem::path exact = dir / name;
        // Both matches are tried in one directory before the next, so another spelling in an
        // earlier directory wins over the exact name in a later one.
        if (std::filesystem::is_regular_file(exact, ec))
            return exact;
        std::filesystem::directory_iterator entries(dir, ec);
        if (ec)
            continue;
        for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            std::string found = it->path().filename().string();
            // A string_view need not end in a zero, so the sizes are compared first and bound
            // strncasecmp. Among names differing only in case, the first one the iterator reaches
            // is taken.
            if (found.size() == name.size() && ::strncasecmp(found.c_str(), name.data(), name.size()) == 0
                && it->is_regular_file(ec))
                return it->path();
        }
    }
    return std::nullopt;
}

} // namespace os2::hlp
