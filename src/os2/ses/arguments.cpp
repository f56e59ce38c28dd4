#include "ses/arguments.h"

namespace os2::ses {

std::vector<std::string> splitArguments(std::string_view inputs)
{
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (char c : inputs) {
        if (c == '"') {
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

#include <os2/errors.h>

namespace os2::ses {

APIRET programPath(std::string_view name, std::string& path)
{
    path = cp850::toUtf8(name);
    return NO_ERROR;
}

APIRET linuxArgument(std::string_view argument, std::string& translated)
{
    translated = cp850::toUtf8(argument);
    return NO_ERROR;
}

} // namespace os2::ses
