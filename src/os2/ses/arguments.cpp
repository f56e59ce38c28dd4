// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/arguments.h"

namespace os2::ses {

std::vector<std::string> splitArguments(std::string_view inputs)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (size_t i = 0; i < inputs.size(); ++i) {
        char c = inputs[i];
        if (c == '"' && quoted && i + 1 < inputs.size() && inputs[i + 1] == '"') {
            current += c;
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument)
                arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.push_back(std::move(current));
    return arguments;
}

} // namespace os2::ses

#include "cp850/cp850.h"
#include "dos/drivepath.h"

#include <os2/errors.h>

namespace os2::ses {

Result<std::string> programPath(std::string_view name)
{
    return dos::toLinuxPath(name);
}

namespace {

bool isDrivePath(std::string_view argument)
{
    return argument.size() >= 2 && argument[1] == ':'
        && ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
}

} // namespace

std::string linuxArgument(std::string_view argument)
{
    // TeX takes a file name with blanks in quotes of its own ("C:/MY
    // DOCS/A".TEX): such a drive path becomes its Linux path in quotes.
    if (argument.starts_with('"')) {
        std::string unquoted;
        for (char c : argument)
            if (c != '"')
                unquoted += c;
        if (isDrivePath(unquoted))
            if (Result<std::string> path = dos::toLinuxPath(unquoted))
                return '"' + *path + '"';
        return cp850::toUtf8(argument);
    }
    bool drivePath = isDrivePath(argument);
    // What looks like a drive path on a drive that is not mapped may be no
    // path at all: it goes to the program as written.
    if (drivePath)
        if (Result<std::string> path = dos::toLinuxPath(argument))
            return *path;
    return cp850::toUtf8(argument);
}

} // namespace os2::ses
