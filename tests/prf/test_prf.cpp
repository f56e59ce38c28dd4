// SPDX-License-Identifier: GPL-2.0-or-later
// The user profile against real database files in a temporary directory.

#include "support/scratch.h"
#include "support/threads.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <os2/os2.h>
#include <sqlite3.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

// Reads in binary mode, so the contents can be compared byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the contents are in the file before the next call looks at it.
void writeFile(const fs::path& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

// The API takes a pointer to non-const data, hence the cast.
BOOL write(const char* app, const char* key, const Bytes& value)
{
    return PrfWriteProfileData(
        HINI_USERPROFILE, app, key, const_cast<unsigned char*>(value.data()), static_cast<ULONG>(value.size()));
}

// The stored value, or nothing when the query fails.
std::optional<Bytes> query(const char* app, const char* key, ULONG bufferSize = 256)
{
    Bytes buffer(bufferSize);
    // The size goes in as the room in the buffer and comes back as the size of the stored value,
    // which may be larger.
    ULONG size = bufferSize;
    if (!PrfQueryProfileData(HINI_USERPROFILE, app, key, buffer.data(), &size))
        return std::nullopt;
    // Without the minimum, a value larger than the buffer would be padded with zeros that were
    // never stored: with 8 bytes stored and a buffer of 4, the result is the first 4 bytes.
    buffer.resize(std::min(size, bufferSize));
    return buffer;
}

// A second connection to the profile, as another program holds it.
class Connection {
public:
    // The result of opening is not looked at here; a failure shows in the first exec(), whose
    // SQLite code the tests compare. Closing the connection rolls back a transaction that is still
    // open and so gives up its locks.
    explicit Connection(const fs::path& path) { sqlite3_open(path.c_str(), &db_); }
    ~Connection() { sqlite3_close(db_); }
    int exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    sqlite3* get() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Points USER_INI at a file in a scratch directory of its own for each test. The file does not
// exist at first: the first successful write creates it, which the tests for a missing profile
// rely on.
class Profile : public ::testing::Test {
protected:
    void SetUp() override
    {
        file_ = dir_ / "user.ini";
        setenv("USER_INI", file_.c_str(), 1);
    }
    void TearDown() override { unsetenv("USER_INI"); }
    support::ScratchDir scratch_ { "prf" };
    // Initialized from scratch_, so it has to be declared after it.
    const fs::path dir_ = scratch_.path();
    fs::path file_;
};

} // namespace

TEST_F(Profile, WrittenValueIsReadBackWhole)
{
    // The zero bytes inside the value would cut it short if it were handled as a string anywhere
    // on the way.
    const Bytes value = { 0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80 };
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", value));
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), value);
    // The comparison is exact: read and write for the owner, and no right for the group or others.
    EXPECT_EQ(fs::status(file_).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);

    // A later write replaces the value, also by a shorter one.
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 9, 8 }));
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 9, 8 }));
}

TEST_F(Profile, StoresRowsOfTheProfileTable)
{
    ASSERT_TRUE(write("VAREK", "EDSETTINGS", { 1, 2, 3 }));
    // The same key under another application is an entry of its own and must not replace the first
    // one.
    ASSERT_TRUE(write("OTHER", "EDSETTINGS", { 4 }));
    Connection db(file_);
    sqlite3_stmt* stmt = nullptr;
    // Reads the table past the profile functions, so its name and columns are a fixed part of the
    // file format. ORDER BY makes the order of the rows independent of how they were inserted.
    ASSERT_EQ(
        sqlite3_prepare_v2(db.get(), "SELECT app, key, length(value) FROM profile ORDER BY app", -1, &stmt, nullptr),
        SQLITE_OK);
    std::vector<std::string> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + "/"
            + reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)) + "/"
            + std::to_string(sqlite3_column_int(stmt, 2)));
    // The statement has to go before the connection closes, because sqlite3_close() refuses while
    // a statement is left.
    sqlite3_finalize(stmt);
    EXPECT_EQ(rows, (std::vector<std::string> { "OTHER/EDSETTINGS/1", "VAREK/EDSETTINGS/3" }));
}

TEST_F(Profile, NamesAreBoundNotSpliced)
{
    // Pasted into the SQL text, the application name would end the statement and drop the table,
    // and the key would add a condition that is true for every row.
    const char* app = "VAREK'); DROP TABLE profile; --";
    const char* key = "K\"EY' OR '1'='1";
    ASSERT_TRUE(write("VAREK", "PROGSETTINGS", { 1 }));
    ASSERT_TRUE(write(app, key, { 2 }));
    EXPECT_EQ(query(app, key), Bytes({ 2 }));
    EXPECT_EQ(query("VAREK", "PROGSETTINGS"), Bytes({ 1 }));
    // No such pair is stored. If the key's OR were evaluated, this query would find the
    // PROGSETTINGS row instead.
    EXPECT_EQ(query("VAREK", key), std::nullopt);
}

TEST_F(Profile, CodePageNamesAreStoredAsUtf8)
{
    const char app[] = "VAR\x8E"
                       "K"; // CP850 for "VARÄK"
    ASSERT_TRUE(write(app, "KEY", { 5 }));
    EXPECT_EQ(query(app, "KEY"), Bytes({ 5 }));
    Connection db(file_);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db.get(), "SELECT app FROM profile", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    // Seen in the table itself, the one byte 8E has become the two bytes C3 84. The query above
    // finds the entry by the CP850 name, so the conversion is made for reading too.
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "VAR\xC3\x84K");
    sqlite3_finalize(stmt);
}

TEST_F(Profile, QueryCopiesAtMostTheBufferAndReportsTheStoredSize)
{
    ASSERT_TRUE(write("VAREK", "WINPOSSETTINGS1", { 1, 2, 3, 4, 5, 6, 7, 8 }));

    // The buffer is said to hold 4 bytes; the fifth is a guard that must still be 0xEE afterwards.
    unsigned char small[5] = { 0, 0, 0, 0, 0xEE };
    ULONG size = 4;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "VAREK", "WINPOSSETTINGS1", small, &size));
    // A value that is cut short still counts as success, so a caller learns of it only by
    // comparing the returned size, 8, with the room it gave, 4.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(Bytes(small, small + 5), Bytes({ 1, 2, 3, 4, 0xEE }));

    unsigned char large[10];
    // The filling shows that the two bytes after the 8 stored ones are left alone and not cleared.
    std::fill(std::begin(large), std::end(large), 0xEE);
    size = sizeof large;
    ASSERT_TRUE(PrfQueryProfileData(HINI_USERPROFILE, "VAREK", "WINPOSSETTINGS1", large, &size));
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(Bytes(large, large + 10), Bytes({ 1, 2, 3, 4, 5, 6, 7, 8, 0xEE, 0xEE }));
}

TEST_F(Profile, AbsentEntriesAndMissingFileFailWithoutCreatingIt)
{
    EXPECT_EQ(query("VAREK", "PROGSETTINGS"), std::nullopt);
    // Asking for a value must not leave an empty profile behind.
    EXPECT_FALSE(fs::exists(file_));

    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    EXPECT_EQ(query("VAREK", "PROGSETTINGS"), std::nullopt);
    // Names match as a whole and with their case: neither the prefix VARE nor the lower-case key
    // finds the entry.
    EXPECT_EQ(query("VARE", "OPTIONSETTINGS"), std::nullopt);
    EXPECT_EQ(query("VAREK", "optionsettings"), std::nullopt);
}

TEST_F(Profile, OnlyTheUserProfileIsKnown)
{
    // The buffer and size are valid, so only the handle or the null name can be the reason for a
    // refusal.
    unsigned char byte = 1;
    ULONG size = 1;
    EXPECT_FALSE(PrfWriteProfileData(HINI(0), "VAREK", "KEY", &byte, 1));
    EXPECT_FALSE(PrfQueryProfileData(HINI(0), "VAREK", "KEY", &byte, &size));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, nullptr, "KEY", &byte, 1));
    EXPECT_FALSE(PrfWriteProfileData(HINI_USERPROFILE, "VAREK", nullptr, &byte, 1));
    // Arguments are refused before the file is touched, so none of the calls has created it.
    EXPECT_FALSE(fs::exists(file_));
}

TEST_F(Profile, FileThatIsNotAProfileIsNeverOverwritten)
{
    // A foreign database: a valid SQLite file that holds other tables.
    fs::path foreign = dir_ / "foreign.db";
    {
        // The inner block closes the connection, so the database is complete on disk before its
        // bytes are read below.
        Connection db(foreign);
        ASSERT_EQ(db.exec("CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')"), SQLITE_OK);
    }
    // A profile whose pages after the file header are overwritten.
    ASSERT_TRUE(write("VAREK", "EDSETTINGS", Bytes(3000, 7)));
    std::string whole = readFile(file_);
    fs::remove(file_);
    // A text file, a block of zeros, another program's database, and a profile that keeps SQLite's
    // 100-byte file header while all the rest is overwritten. The last one still looks like a
    // database at its start, so the damage shows only when its pages are read.
    const std::vector<std::string> damaged = {
        "[VAREK]\nPROGSETTINGS=C:\\EMTEX\\TEXP.EXE\n",
        std::string(4096, '\0'),
        readFile(foreign),
        whole.substr(0, 100) + std::string(whole.size() - 100, '\x55'),
    };
    for (const std::string& contents : damaged) {
        writeFile(file_, contents);
        EXPECT_EQ(query("VAREK", "EDSETTINGS"), std::nullopt);
        EXPECT_FALSE(write("VAREK", "EDSETTINGS", { 1, 2 }));
        // A refused write must leave every byte as it was, and no rollback journal beside the
        // file.
        EXPECT_EQ(readFile(file_), contents);
        EXPECT_FALSE(fs::exists(dir_ / "user.ini-journal"));
    }
}

TEST_F(Profile, DefaultLocationIsCreatedPrivate)
{
    unsetenv("USER_INI");
    struct Case {
        // The second and third case expect the same place, because the XDG rules have a relative
        // path ignored as if it were unset.
        std::optional<std::string> xdg; // std::nullopt: unset
        fs::path expected;
    };
    const Case cases[] = {
        { (dir_ / "config").string(), dir_ / "config/os2/os2.ini" },
        { std::nullopt, dir_ / "home/.config/os2/os2.ini" },
        { "relative/config", dir_ / "home/.config/os2/os2.ini" },
    };
    const char* oldHome = std::getenv("HOME");
    // Copied, because the setenv() below may invalidate the pointer that getenv() returned.
    std::string savedHome = oldHome ? oldHome : "";
    setenv("HOME", (dir_ / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xdg.value_or("unset"));
        if (c.xdg)
            setenv("XDG_CONFIG_HOME", c.xdg->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(query("VAREK", "KEY"), std::nullopt);
        // The query has made neither the file nor its directory; only the write creates them.
        EXPECT_FALSE(fs::exists(c.expected.parent_path()));
        EXPECT_TRUE(write("VAREK", "KEY", { 3 }));
        EXPECT_EQ(query("VAREK", "KEY"), Bytes({ 3 }));
        EXPECT_EQ(
            fs::status(c.expected).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        // The directory, too, is open to its owner alone.
        EXPECT_EQ(fs::status(c.expected.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
        // The next case has to begin without a profile, and the last two share one path.
        fs::remove_all(dir_ / "home");
        fs::remove_all(dir_ / "config");
    }
    // The environment belongs to the whole test process, so it is put back for the tests that
    // follow.
    unsetenv("XDG_CONFIG_HOME");
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(Profile, RelativeNameIsTakenFromTheStartDirectory)
{
    fs::path start = fs::current_path();
    // The file is made outside the scratch directory, so the process id keeps runs at the same
    // time apart, and the test removes it itself.
    std::string name = "prf-relative-" + std::to_string(getpid()) + ".ini";
    setenv("USER_INI", name.c_str(), 1);
    fs::current_path(dir_);
    bool written = write("VAREK", "KEY", { 4 });
    // The directory is changed back before anything is checked, so later code runs in the usual
    // place whatever the write did.
    fs::current_path(start);
    EXPECT_TRUE(written);
    EXPECT_TRUE(fs::exists(start / name));
    EXPECT_FALSE(fs::exists(dir_ / name));
    fs::remove(start / name);
}

// A directory the user cannot write: reads go on, writes fail and change
// nothing. Root writes everywhere, so as root the check runs in a child
// process that has given up root.
TEST_F(Profile, ReadOnlyDirectoryKeepsTheFile)
{
    ASSERT_TRUE(write("VAREK", "PROGSETTINGS", { 1, 2, 3 }));
    const std::string before = readFile(file_);
    fs::path missing = dir_ / "missing.ini";

    // Counts failures instead of using EXPECT, because in the forked child gtest's results would
    // be lost; there the count becomes the exit status. Each comparison adds 1 if it fails, so 0
    // means that all held.
    auto check = [&]() -> int {
        int failures = 0;
        failures += query("VAREK", "PROGSETTINGS") != Bytes({ 1, 2, 3 });
        failures += write("VAREK", "PROGSETTINGS", { 9 }) != FALSE;
        failures += readFile(file_) != before;
        failures += fs::exists(dir_ / "user.ini-journal");
        // Then the same with a profile that does not exist yet: it must not be created either.
        setenv("USER_INI", missing.c_str(), 1);
        failures += write("VAREK", "PROGSETTINGS", { 9 }) != FALSE;
        failures += fs::exists(missing);
        return failures;
    };

    if (geteuid() != 0) {
        // The file itself stays writable for its owner. SQLite needs to create its journal in the
        // directory to write, and that is what fails.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(check(), 0);
        return;
    }
    const uid_t nobody = 65534;
    // Gives the child the same situation: it owns the file, but the directory remains root's and
    // lets others only read and enter it.
    ASSERT_EQ(chown(file_.c_str(), nobody, nobody), 0);
    fs::permissions(dir_,
        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
            | fs::perms::others_exec);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid() the process no longer has the right to
        // change it. Status 100 is out of reach of the failure count, so the two cannot be
        // confused.
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(100);
        _exit(check());
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Profile, BusyDatabaseIsWaitedForThenGivenUp)
{
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    Connection other(file_);
    // An exclusive lock keeps out readers as well as writers, so the query below fails too. Once
    // it is released, the old value shows that the refused write left nothing behind.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_FALSE(write("VAREK", "OPTIONSETTINGS", { 2 }));
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), std::nullopt);
    ASSERT_EQ(other.exec("COMMIT"), SQLITE_OK);
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 1 }));
}

TEST_F(Profile, FailedQuerySaysWhy)
{
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    // Clears any older error before the query, so the code read afterwards comes from this query
    // alone.
    auto errorOfQuery = [] {
        WinGetLastError(0);
        EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), std::nullopt);
        return WinGetLastError(0);
    };
    {
        Connection other(file_);
        ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
        EXPECT_EQ(errorOfQuery(), ERRORID(PMERR_PROFILE_LOCKED));
        other.exec("ROLLBACK");
    }
    {
        Connection other(file_);
        // The same file gets worse step by step: without its row the entry is merely absent, but
        // without its table the file no longer counts as a profile.
        ASSERT_EQ(other.exec("DELETE FROM profile"), SQLITE_OK);
        EXPECT_EQ(errorOfQuery(), ERRORID(PMERR_PROFILE_NO_ENTRY));
        ASSERT_EQ(other.exec("DROP TABLE profile"), SQLITE_OK);
        EXPECT_EQ(errorOfQuery(), ERRORID(PMERR_PROFILE_UNREADABLE)) << "a database of another program";
    }
    writeFile(file_, "[VAREK]\nOPTIONSETTINGS=1\n");
    EXPECT_EQ(errorOfQuery(), ERRORID(PMERR_PROFILE_UNREADABLE));
    fs::remove(file_);
    EXPECT_EQ(errorOfQuery(), ERRORID(PMERR_PROFILE_NO_ENTRY)) << "no profile yet: a first start";
}

TEST_F(Profile, FileReplacedOrRemovedBetweenCallsIsTheOneRead)
{
    // The profile stays open between calls, but another program may put a
    // new file in its place.
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    ASSERT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 1 }));
    fs::path other = dir_ / "other.ini";
    // The new file is made by the profile functions themselves, under another name, and then moved
    // over the first.
    setenv("USER_INI", other.c_str(), 1);
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 2 }));
    setenv("USER_INI", file_.c_str(), 1);
    // The path stays the same but now names another file. A connection kept from before would
    // still reach the old one and read 1.
    fs::rename(other, file_);
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 2 }));

    // On Linux an open file can still be read after its name is gone, so the missing name has to
    // be noticed before an open connection is used again.
    fs::remove(file_);
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), std::nullopt);
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 3 }));
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 3 }));
}

TEST_F(Profile, ProfileNamesItsFile)
{
    // The first call gives no buffers and only asks for the sizes, which include the terminating
    // zero; the second call passes buffers of just that size.
    PRFPROFILE sizes = { 0, nullptr, 0, nullptr };
    ASSERT_TRUE(PrfQueryProfile(0, &sizes));
    ASSERT_GT(sizes.cchUserName, 1u);
    EXPECT_EQ(sizes.cchSysName, 1u);

    std::vector<CHAR> user(sizes.cchUserName), system(1);
    PRFPROFILE names = { ULONG(user.size()), user.data(), 1, system.data() };
    ASSERT_TRUE(PrfQueryProfile(0, &names));
    std::string name = user.data();
    EXPECT_EQ(name.size() + 1, sizes.cchUserName);
    EXPECT_TRUE(name.ends_with("user.ini")) << name;
    EXPECT_STREQ(system.data(), "");

    // One byte too few makes the call fail instead of cutting the name short, and the size needed
    // is reported all the same.
    PRFPROFILE small = { ULONG(user.size() - 1), user.data(), 1, system.data() };
    EXPECT_FALSE(PrfQueryProfile(0, &small));
    EXPECT_EQ(small.cchUserName, sizes.cchUserName);
}

TEST_F(Profile, BusyDatabaseReleasedSoonIsWritten)
{
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    Connection other(file_);
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    // Released once the write waits for it: SQLite's busy handler sleeps
    // between its tries.
    pid_t writer = gettid();
    bool waited = false;
    std::thread release([&] {
        // Waiting for the sleep proves that the write has met the lock. With a fixed delay, the
        // commit could come first and the test would pass without any waiting.
        waited = support::waitUntilBlockedIn(writer, SYS_clock_nanosleep);
        other.exec("COMMIT");
    });
    EXPECT_TRUE(write("VAREK", "OPTIONSETTINGS", { 2 }));
    // The join comes before waited is read, so the other thread has finished setting it.
    release.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 2 }));
}

TEST_F(Profile, WriteOfAKilledProgramIsRolledBackByTheNextQuery)
{
    ASSERT_TRUE(write("VAREK", "OPTIONSETTINGS", { 1 }));
    // Another program dies in the middle of its write, with its change in
    // the file and the old page in its journal.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Connection other(file_);
        // Flushing the cache puts the changed page into the database file while the transaction is
        // still open, after SQLite has saved the old page in the journal.
        bool written = other.exec("BEGIN IMMEDIATE; UPDATE profile SET value = x'02'") == SQLITE_OK
            && sqlite3_db_cacheflush(other.get()) == SQLITE_OK;
        // Leaves without running the destructor of the connection, which would roll the change
        // back and remove the journal.
        _exit(written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(fs::exists(dir_ / "user.ini-journal"));

    // The file holds 2 at this point. The query finds the journal left behind, puts the old page
    // back and reads 1; the journal is gone after that.
    EXPECT_EQ(query("VAREK", "OPTIONSETTINGS"), Bytes({ 1 }));
    EXPECT_FALSE(fs::exists(dir_ / "user.ini-journal"));
}

// Every call is traced; a reason is given only when the file cannot be
// read, not when there is no profile yet.
TEST_F(Profile, TracesEveryQueryAndWrite)
{
    fs::path trace = dir_ / "trace.jsonl";
    setenv("OS2_DEBUG", "profile", 1);
    setenv("OS2_DEBUG_FILE", trace.c_str(), 1);
    // The settings take effect only here, so the variables are set before the call, and the second
    // call after they are removed ends the tracing for later tests.
    os2::trace::reconfigure();
    query("VAREK", "WINPOSSETTINGS1", 8);
    write("VAREK", "WINPOSSETTINGS1", { 1, 2, 3, 4, 5, 6, 7, 8 });
    query("VAREK", "WINPOSSETTINGS1", 8);
    query("VAREK", "EDSETTINGS", 722);
    // Cuts the file to plain text, so the last query differs from the one before it only in the
    // state of the file, and only its line has an error.
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << "not a profile";
    query("VAREK", "EDSETTINGS", 722);
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    os2::trace::reconfigure();
    // The size traced is that of the stored value, 0 when the query fails, and not that of the
    // buffer: the queries with room for 722 bytes show 0.
    EXPECT_EQ(readFile(trace),
        "{\"ch\":\"profile\",\"op\":\"query\",\"app\":\"VAREK\",\"key\":\"WINPOSSETTINGS1\",\"size\":0,\"ok\":false}\n"
        "{\"ch\":\"profile\",\"op\":\"write\",\"app\":\"VAREK\",\"key\":\"WINPOSSETTINGS1\",\"size\":8,\"ok\":true}\n"
        "{\"ch\":\"profile\",\"op\":\"query\",\"app\":\"VAREK\",\"key\":\"WINPOSSETTINGS1\",\"size\":8,\"ok\":true}\n"
        "{\"ch\":\"profile\",\"op\":\"query\",\"app\":\"VAREK\",\"key\":\"EDSETTINGS\",\"size\":0,\"ok\":false}\n"
        "{\"ch\":\"profile\",\"op\":\"query\",\"app\":\"VAREK\",\"key\":\"EDSETTINGS\",\"size\":0,\"ok\":false,"
        "\"error\":\"file is not a database\"}\n");
}
