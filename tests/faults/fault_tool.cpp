// A program for the fault tests, doing what its first argument says:
//   lock DB               holds DB's write lock (BEGIN EXCLUSIVE), writes "locked"
//                         to standard output and waits for standard input to close
//   churn                 writes the four entries of the user profile again and
//                         again, alternating between all bytes 'o' and all 'n'
//   write KEY SIZE BYTE   writes SIZE bytes of BYTE as KEY; exits 0 when stored
//   stubborn FILE         ignores SIGTERM, as do a child in its process group and a
//                         grandchild in a process group of its own; writes the
//                         three pids to FILE and waits
//   flood BYTES           writes BYTES of text to standard output and exits 0
// The profile entries are those of the application "VAREK".
#include <os2/os2.h>

#include <sqlite3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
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
    for (char fill = 'n';; fill = fill == 'n' ? 'o' : 'n')
        for (const auto& entry : kEntries) {
            std::vector<char> value(entry.size, fill);
            PrfWriteProfileData(HINI_USERPROFILE, "VAREK", entry.key, value.data(), value.size());
        }
}

[[noreturn]] void waitForever()
{
    for (;;)
        pause();
}

int stubborn(const char* path)
{
    std::signal(SIGTERM, SIG_IGN);
    int ready[2];
    if (pipe(ready) != 0)
        return 1;
    pid_t child = fork();
    if (child == 0) {
        pid_t grandchild = fork();
        if (grandchild == 0) {
            setpgid(0, 0);
            waitForever();
        }
        if (write(ready[1], &grandchild, sizeof grandchild) != sizeof grandchild)
            _exit(1);
        waitForever();
    }
    pid_t grandchild = 0;
    if (read(ready[0], &grandchild, sizeof grandchild) != sizeof grandchild)
        return 1;
    std::string temporary = std::string(path) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "w");
    std::fprintf(file, "%d %d %d\n", getpid(), child, grandchild);
    std::fclose(file);
    std::rename(temporary.c_str(), path);
    waitForever();
}

int flood(size_t bytes)
{
    std::string line(79, 'x');
    line += '\n';
    for (size_t written = 0; written < bytes; written += line.size())
        if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size())
            return 1;
    return std::fflush(stdout) == 0 ? 0 : 1;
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
    if (mode == "stubborn" && argc == 3)
        return stubborn(argv[2]);
    if (mode == "flood" && argc == 3)
        return flood(std::strtoull(argv[2], nullptr, 10));
    return 99;
}
