// SPDX-License-Identifier: GPL-2.0-or-later
// A session's parameter string split into arguments and each translated for
// Linux, and the drive-path translation itself, on a drive tree.
#include "cp850/cp850.h"
#include "dos/drivepath.h"
#include "ses/arguments.h"

#include <os2/dos.h>
#include <os2/errors.h>

#include "drivetree.h"
#include "fuzz.h"

#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzDriveTree::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string inputs(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> arguments = os2::ses::splitArguments(inputs);

    // Quoting every argument, its quotes doubled, and joining them again
    // splits the same way.
    std::string joined;
    for (const std::string& argument : arguments) {
        joined += joined.empty() ? "\"" : " \"";
        for (char c : argument)
            joined += c == '"' ? std::string("\"\"") : std::string(1, c);
        joined += "\"";
    }
    FUZZ_CHECK(os2::ses::splitArguments(joined) == arguments);

    // A Linux path given on the command line or typed as a program: never
    // more than the buffer, always terminated, a drive path when it succeeds.
    char drivePath[80];
    for (ULONG codePage : { ULONG(TLP_UTF8), ULONG(TLP_CP850) }) {
        std::string path = inputs.substr(0, inputs.find('\0'));
        std::memset(drivePath, '#', sizeof drivePath);
        APIRET rc = DosTranslateLinuxPath(path.c_str(), codePage, drivePath, sizeof drivePath);
        FUZZ_CHECK(std::memchr(drivePath, '\0', sizeof drivePath) != nullptr);
        // A drive path: with its drive, or relative, holding a "\".
        if (rc == NO_ERROR)
            FUZZ_CHECK(drivePath[0] != '\0' && (drivePath[1] == ':' || std::strchr(drivePath, '\\')));
    }

    for (const std::string& argument : arguments) {
        std::string translated = os2::ses::linuxArgument(argument);
        FUZZ_CHECK(os2::cp850::fromUtf8(translated).has_value());
        if (os2::Result<std::string> program = os2::ses::programPath(argument))
            FUZZ_CHECK(!program->empty() && program->front() == '/');

        // A drive path that names a Linux path comes back from it.
        os2::Result<std::string> linuxPath = os2::dos::toLinuxPath(argument);
        if (!linuxPath)
            continue;
        FUZZ_CHECK(!linuxPath->empty() && linuxPath->front() == '/');
        if (os2::Result<std::string> drivePath = os2::dos::toDrivePath(*linuxPath)) {
            os2::Result<std::string> again = os2::dos::toLinuxPath(*drivePath);
            FUZZ_CHECK(bool(again));
            FUZZ_CHECK(*again == *linuxPath);
        }
    }
    return 0;
}
