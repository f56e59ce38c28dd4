// SPDX-License-Identifier: GPL-2.0-or-later
// A program for the profile fault tests, doing what its first argument says:
//   lock DB               holds DB's write lock (BEGIN EXCLUSIVE), writes "locked"
//                         to standard output and waits for standard input to close
//   churn                 writes the four entries of the user profile again and
//                         again, alternating between all bytes 'o' and all 'n',
//                         and writes "written" to standard output after each 'n'
//   write KEY SIZE BYTE   writes SIZE bytes of BYTE as KEY; exits 0 when stored
//   peak KEY SIZE         queries KEY with a buffer of SIZE bytes and writes the
//                         result, the size returned and by how many kilobytes
//                         the query raised the program's peak memory
// The profile entries are those of the application "VAREK".
#include <os2/os2.h>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

const struct {
    const char* key;
    size_t size;
} kEntries[] = { { "WINPOSSETTINGS1", 8 }, { "OPTIONSETTINGS", 10 }, { "PROGSETTINGS", 1360 }, { "EDSETTINGS", 722 } };

int lock(const char* path)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path, &db) != SQLITE_OK
        || sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    std::puts("locked");
    std::fflush(stdout);
    char c;
    while (read(STDIN_FILENO, &c, 1) > 0) { }
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
}

[[noreturn]] void churn()
{
    for (char fill = 'n';; fill = fill == 'n' ? 'o' : 'n') {
        for (const auto& entry : kEntries) {
            std::vector<char> value(entry.size, fill);
            PrfWriteProfileData(HINI_USERPROFILE, "VAREK", entry.key, value.data(), value.size());
        }
        if (fill == 'n') {
            std::puts("written");
            std::fflush(stdout);
        }
    }
}

long peakKilobytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int peak(const char* key, size_t size)
{
    std::vector<char> buffer(size, 0);
    ULONG length = buffer.size();
    long before = peakKilobytes();
    BOOL ok = PrfQueryProfileData(HINI_USERPROFILE, "VAREK", key, buffer.data(), &length);
    std::printf("%d %lu %ld\n", ok ? 1 : 0, static_cast<unsigned long>(length), peakKilobytes() - before);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "lock" && argc == 3)
        return lock(argv[2]);
    if (mode == "churn")
        churn();
    if (mode == "write" && argc == 5) {
        std::vector<char> value(std::strtoul(argv[3], nullptr, 10), argv[4][0]);
        return PrfWriteProfileData(HINI_USERPROFILE, "VAREK", argv[2], value.data(), value.size()) ? 0 : 1;
    }
    if (mode == "peak" && argc == 4)
        return peak(argv[2], std::strtoul(argv[3], nullptr, 10));
    return 99;
}
