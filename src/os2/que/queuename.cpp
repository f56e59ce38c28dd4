// SPDX-License-Identifier: GPL-2.0-or-later
#include "que/queuename.h"

#include "cp850/cp850.h"
#include "que/element.h"

#include <os2/errors.h>

#include <cerrno>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace os2::que {

// Every accepted spelling of a name gives one string, so ownedAt can find a queue by plain
// comparison: "\queues\a.que" and "/QUEUES/A.QUE" both become "QUEUES/A.QUE".
Result<std::string> queueFile(const char* name)
{
    if (!name)
        return Failure { ERROR_INVALID_NAME };
    // OS/2 names are case-insensitive: one spelling on disk for all of them.
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');

    // The parts are views into upper, which must stay unchanged until file is built.
    std::vector<std::string_view> parts;
    std::string_view rest(upper);
    while (!rest.empty() || parts.empty()) {
        size_t cut = rest.find_first_of("\\/");
        parts.push_back(rest.substr(0, cut));
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        // A trailing separator leaves rest empty and ends the loop, so its empty last part is
        // added here: "\QUEUES\A\" gives "", "QUEUES", "A", "" and is refused below.
        if (cut != std::string_view::npos && rest.empty())
            parts.push_back({});
    }
    // "\QUEUES\NAME" at least: an empty first part (the leading separator),
    // "QUEUES", then one or more names.
    if (parts.size() < 3 || !parts[0].empty() || parts[1] != "QUEUES")
        return Failure { ERROR_INVALID_NAME };
    std::string file;
    for (size_t i = 1; i < parts.size(); ++i) {
        // A ".." would lead out of the QUEUES folder.
        if (parts[i].empty() || parts[i] == "." || parts[i] == "..")
            return Failure { ERROR_INVALID_NAME };
        if (i > 1)
            file += '/';
        file += cp850::toUtf8(parts[i]);
    }
    return file;
}

Result<std::string> socketPath(const char* name, bool createFolders)
{
    Result<std::string> file = queueFile(name);
    if (!file)
        return file;
    Result<std::string> runtime = runtimeDirectory();
    if (!runtime)
        return runtime;
    std::string path = *runtime + '/' + *file;
    // The search starts behind the runtime directory's slash and stops at the last one, so for
    // QUEUES/X/Y.QUE it makes QUEUES and QUEUES/X, but never Y.QUE.
    if (createFolders)
        for (size_t cut = runtime->size() + 1; (cut = path.find('/', cut)) != std::string::npos; ++cut)
            if (mkdir(path.substr(0, cut).c_str(), 0700) != 0 && errno != EEXIST)
                return Failure { ERROR_PATH_NOT_FOUND };
    if (!fitsSocketName(path))
        return Failure { ERROR_FILENAME_EXCED_RANGE };
    return path;
}

} // namespace os2::que
