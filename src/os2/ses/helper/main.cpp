// SPDX-License-Identifier: GPL-2.0-or-later
// os2-session: runs one program as a session of the OS/2 platform. The
// platform starts it; it is not meant to be run by hand.

#include "ses/helper/supervisor.h"
#include "ses/helper/wrapper.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace os2::ses;

namespace {

int usage()
{
    std::fputs(
        "os2-session: runs a program as a session for the OS/2 platform; it is started by the platform\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    SupervisorOptions options;
    int reportFd = -1;
    bool haveId = false;
    int i = 1;
    for (; i < argc; ++i) {
        std::string_view arg = argv[i];
        auto value = [&](std::string_view option) { return std::string(arg.substr(option.size())); };
        if (arg == "--") {
            ++i;
            break;
        } else if (arg.starts_with("--id=")) {
            long id = std::strtol(argv[i] + 5, nullptr, 10);
            if (id <= 0 || id > 0xFFFF)
                return usage();
            options.id = static_cast<USHORT>(id);
            haveId = true;
        } else if (arg == "--queue") {
            options.queue = true;
        } else if (arg.starts_with("--log=")) {
            options.log = value("--log=");
        } else if (arg.starts_with("--terminal=")) {
            options.terminal.push_back(value("--terminal="));
        } else if (arg.starts_with("--title=")) {
            options.title = value("--title=");
        } else if (arg.starts_with("--report=")) {
            reportFd = std::atoi(argv[i] + 9);
        } else {
            return usage();
        }
    }
    options.command.assign(argv + i, argv + argc);
    if (options.command.empty())
        return usage();
    if (reportFd >= 0)
        return runWrapper(reportFd, options.command);
    if (!haveId)
        return usage();
    return runSupervisor(options);
}
