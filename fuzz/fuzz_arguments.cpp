// A session's parameter string split into arguments and each translated for
// Linux, and the drive-path translation itself, on a drive tree.
#include "cp850/cp850.h"
#include "dos/drivepath.h"
#include "ses/arguments.h"

#include <os2/errors.h>

#include "drivetree.h"
#include "fuzz.h"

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

    // Quoting every argument and joining them again splits the same way.
    std::string joined;
    for (const std::string& argument : arguments) {
        FUZZ_CHECK(argument.find('"') == std::string::npos);
        joined += (joined.empty() ? "\"" : " \"") + argument + "\"";
    }
    FUZZ_CHECK(os2::ses::splitArguments(joined) == arguments);

    for (const std::string& argument : arguments) {
        std::string translated = os2::ses::linuxArgument(argument);
        FUZZ_CHECK(os2::cp850::fromUtf8(translated).has_value());
        os2::ses::programPath(argument, translated);

        // A drive path that names a Linux path comes back from it.
        std::string linuxPath;
        if (os2::dos::toLinuxPath(argument, linuxPath) != NO_ERROR)
            continue;
        FUZZ_CHECK(!linuxPath.empty() && linuxPath.front() == '/');
        std::string drivePath;
        if (os2::dos::toDrivePath(linuxPath, drivePath) == NO_ERROR) {
            std::string again;
            FUZZ_CHECK(os2::dos::toLinuxPath(drivePath, again) == NO_ERROR);
            FUZZ_CHECK(again == linuxPath);
        }
    }
    return 0;
}
