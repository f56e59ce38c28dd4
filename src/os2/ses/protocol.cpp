// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/protocol.h"

#include <charconv>
#include <csignal>
#include <sys/wait.h>

namespace os2::ses {

USHORT resultCode(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return static_cast<USHORT>(WEXITSTATUS(waitStatus));
    // The status must be that of a program that has ended: what did not exit is taken as killed by
    // a signal.
    int signal = WTERMSIG(waitStatus);
    if (signal == SIGHUP || signal == SIGINT || signal == SIGTERM || signal == SIGKILL)
        return 2;
    // SIGSEGV, 11 on Linux, gives 0x800B.
    return static_cast<USHORT>(0x8000 + signal);
}

std::string encodeStart(const std::vector<std::string>& options, const std::vector<std::string>& environment)
{
    // The count marks where the options stop: options a, b and environment X=1 become 2, a, b,
    // X=1, each followed by a NUL. A string with a NUL inside would be read back as two.
    std::string data = std::to_string(options.size());
    data += '\0';
    for (const auto* strings : { &options, &environment })
        for (const std::string& s : *strings) {
            data += s;
            data += '\0';
        }
    return data;
}

bool decodeStart(std::string_view data, std::vector<std::string>& options, std::vector<std::string>& environment)
{
    std::vector<std::string> strings;
    while (!data.empty()) {
        size_t end = data.find('\0');
        // The last string needs its NUL too, so data cut off inside a string is refused.
        if (end == std::string_view::npos)
            return false;
        strings.emplace_back(data.substr(0, end));
        data.remove_prefix(end + 1);
    }
    if (strings.empty())
        return false;
    size_t count = 0;
    const char* end = strings[0].data() + strings[0].size();
    auto [last, error] = std::from_chars(strings[0].data(), end, count);
    // The count must be all digits and no larger than the number of strings after it, which keeps
    // the ranges below within the vector. Until this check has passed, the output vectors are
    // untouched.
    if (error != std::errc() || last != end || count > strings.size() - 1)
        return false;
    options.assign(strings.begin() + 1, strings.begin() + 1 + static_cast<std::ptrdiff_t>(count));
    environment.assign(strings.begin() + 1 + static_cast<std::ptrdiff_t>(count), strings.end());
    return true;
}

} // namespace os2::ses
