// SPDX-License-Identifier: GPL-2.0-or-later
// ResolveFileName on any typed name, starting in any directory of a drive
// tree, with the 80-byte buffers its callers give it.
#include "core/files.h"
#include "core/globals.h"

#include "drivetree.h"
#include "fuzz.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzDriveTree::instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const auto& starts = FuzzDriveTree::instance().directories();
    const std::string& start = starts[input.ConsumeIntegralInRange<size_t>(0, starts.size() - 1)];
    FUZZ_CHECK(DosSetDefaultDisk(start[0] - 64) == NO_ERROR);
    FUZZ_CHECK(DosSetCurrentDir(start.c_str() + 2) == NO_ERROR);

    Buffer typed = Buffer::text(CCHTEXT, input.ConsumeRemainingBytesAsString());
    Buffer resolved(CCHTEXT);
    ULONG result = ResolveFileName(resolved.get(), typed.get());
    FUZZ_CHECK(result == RESOLVE_INVALID || result == RESOLVE_DIRECTORY || result == RESOLVE_FILE);
    FUZZ_CHECK(typed.terminated());
    if (result == RESOLVE_FILE) {
        // A fully qualified name of a file in an existing directory.
        FUZZ_CHECK(resolved.terminated());
        const char* name = resolved.get();
        FUZZ_CHECK(name[0] >= 'A' && name[0] <= 'Z' && name[1] == ':' && name[2] == '\\');
        const char* last = std::strrchr(name, '\\');
        // Any length that fits, but one name: "/" separates too.
        FUZZ_CHECK(std::strlen(last + 1) >= 1 && std::strlen(name) <= CCHTEXT - 1);
        FUZZ_CHECK(std::strchr(last + 1, '/') == nullptr);
        ULONG drive, map;
        DosQueryCurrentDisk(&drive, &map);
        FUZZ_CHECK(drive == static_cast<ULONG>(name[0] - 64));
        std::string dir(name + 2, last == name + 2 ? 1 : last - (name + 2));
        FUZZ_CHECK(DosSetCurrentDir(dir.c_str()) == NO_ERROR);
    }
    return 0;
}
