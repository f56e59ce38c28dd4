// SPDX-License-Identifier: GPL-2.0-or-later
// os2-session: runs the sessions of the OS/2 platform. The platform starts
// it; it is not meant to be run by hand.
//
//   os2-session --server                 takes session starts from the shell
//   os2-session --report=FD -- PROGRAM   inside a terminal window: runs the
//                                        program and reports on FD

#include "ses/helper/server.h"
#include "ses/helper/wrapper.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

using namespace os2::ses;

int main(int argc, char** argv)
{
    std::string_view first = argc > 1 ? argv[1] : "";
    if (argc == 2 && first == "--server")
        return runServer();
    if (argc > 3 && first.starts_with("--report=") && std::string_view(argv[2]) == "--")
        return runWrapper(std::atoi(argv[1] + 9), std::vector<std::string>(argv + 3, argv + argc));
    std::fputs("os2-session: runs the sessions of the OS/2 platform; it is started by the platform\n", stderr);
    return 2;
}
