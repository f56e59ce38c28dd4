// SPDX-License-Identifier: GPL-2.0-or-later
// The user profile when another program holds it, when a writer is killed in
// the middle of its writes, and when its directory is read-only.
#include "faults/child.h"
#include "support/threads.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Puts the user profile, an SQLite file named by USER_INI, through locks, kills, an oversized
// value and a read-only directory, and checks what is left of it. Each test starts in a new
// directory without a profile. The other program is a Child running profile_tool: a line of its
// output says that it has reached the wanted state, and closing its input or killing it ends that
// state. This table has to match the entries that the tool's churn mode writes, since the kill
// test compares each one by size and fill.
const struct {
    const char* key;
    size_t size;
} kEntries[] = { { "WINPOSSETTINGS1", 8 }, { "OPTIONSETTINGS", 10 }, { "PROGSETTINGS", 1360 }, { "EDSETTINGS", 722 } };

class ProfileFault : public ::testing::Test {
protected:
    void SetUp() override
    {
        // In /tmp, not $TMPDIR: an unprivileged writer must reach it.
        char pattern[] = "/tmp/varek-profile-fault-XXXXXX";
        dir_ = mkdtemp(pattern);
        // mkdtemp makes the directory with mode 0700, which would keep other users out.
        chmod(dir_.c_str(), 0755);
        file_ = dir_ + "/os2.ini";
        // Child processes inherit the variable, so they work on the same profile as the test.
        setenv("USER_INI", file_.c_str(), 1);
    }
    void TearDown() override
    {
        // A test may have left the directory at 0555, where an ordinary owner could not delete the
        // files in it.
        chmod(dir_.c_str(), 0700);
        fs::remove_all(dir_);
        unsetenv("USER_INI");
    }

    static bool write(const char* key, size_t size, char fill)
    {
        std::vector<char> value(size, fill);
        return PrfWriteProfileData(HINI_USERPROFILE, "VAREK", key, value.data(), value.size());
    }

    // The stored value, or "(absent)".
    static std::string query(const char* key)
    {
        std::vector<char> value(4096);
        ULONG size = value.size();
        if (!PrfQueryProfileData(HINI_USERPROFILE, "VAREK", key, value.data(), &size))
            return "(absent)";
        // The size can be that of the whole stored value, larger than the buffer, so the string is
        // cut at the 4096 bytes there are.
        return std::string(value.data(), std::min<size_t>(size, value.size()));
    }

    std::string integrity() const
    {
        sqlite3* db = nullptr;
        std::string result = "(cannot open)";
        // Opened read-only, the check cannot create a missing profile; it then yields "(cannot
        // open)".
        if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK
                && sqlite3_step(stmt) == SQLITE_ROW)
                result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            // The statement has to go first, as sqlite3_close refuses a connection with one still
            // open. Finalizing a null statement does nothing.
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return result;
    }

    std::string dir_;
    std::string file_;
};

TEST_F(ProfileFault, HugeValueIsNotReadBeyondTheBuffer)
{
    // Another program stored a value of 64 MB where 1360 bytes belong.
    const size_t huge = 64 << 20;
    {
        Child writer("profile_tool", { "write", "PROGSETTINGS", std::to_string(huge), "h" });
        ASSERT_EQ(writer.wait(), 0);
    }
    // Peak memory never falls, so it is measured in a process that has not held the 64 MB value
    // itself.
    Child reader("profile_tool", { "peak", "PROGSETTINGS", "1360" });
    std::istringstream line(reader.readLine());
    int ok = 0;
    unsigned long size = 0;
    // Stays at -1 when the line ends early, which the ASSERT_GE below catches.
    long grownKilobytes = -1;
    line >> ok >> size >> grownKilobytes;
    EXPECT_EQ(reader.wait(), 0);
    // The size says the value is not the record; the shell then ignores it.
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(size, huge);
    ASSERT_GE(grownKilobytes, 0);
    // 64 MB is 65536 KB, so the limit is 8192 KB: far more than a 1360-byte read needs, far less
    // than the whole value.
    EXPECT_LT(grownKilobytes, long(huge / 1024 / 8)) << "the whole value was read";
}

TEST_F(ProfileFault, WriteToAProfileLockedByAnotherProgramFailsAndChangesNothing)
{
    ASSERT_TRUE(write("OPTIONSETTINGS", 10, 'o'));
    Child holder("profile_tool", { "lock", file_ });
    // The tool says this only after BEGIN EXCLUSIVE has succeeded, so the writes below do meet the
    // lock.
    ASSERT_EQ(holder.readLine(), "locked");

    EXPECT_FALSE(write("OPTIONSETTINGS", 10, 'n'));
    EXPECT_FALSE(write("PROGSETTINGS", 1360, 'n'));

    // End of input makes the tool roll back and exit; waiting for it ensures that the lock is gone
    // before the queries.
    holder.closeInput();
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_EQ(query("OPTIONSETTINGS"), std::string(10, 'o'));
    EXPECT_EQ(query("PROGSETTINGS"), "(absent)");
    EXPECT_EQ(integrity(), "ok");
}

TEST_F(ProfileFault, WriteWaitsForAShortLockOfAnotherProgram)
{
    ASSERT_TRUE(write("OPTIONSETTINGS", 10, 'o'));
    Child holder("profile_tool", { "lock", file_ });
    ASSERT_EQ(holder.readLine(), "locked");
    // The other program ends its transaction while the write waits, which
    // SQLite's busy handler does asleep between its tries.
    pid_t writer = gettid();
    bool waited = false;
    std::thread release([&] {
        waited = support::waitUntilBlockedIn(writer, SYS_clock_nanosleep);
        // Done even if the wait for the sleeping writer failed, so the lock is let go in either
        // case.
        holder.closeInput();
    });
    bool stored = write("OPTIONSETTINGS", 10, 'n');
    // Only after the join may this thread read waited and use holder again.
    release.join();
    EXPECT_TRUE(waited);
    EXPECT_EQ(holder.wait(), 0);
    EXPECT_TRUE(stored);
    EXPECT_EQ(query("OPTIONSETTINGS"), std::string(10, 'n'));
}

TEST_F(ProfileFault, WriterKilledAtAnyMomentLeavesEveryEntryOldOrNew)
{
    for (const auto& entry : kEntries)
        ASSERT_TRUE(write(entry.key, entry.size, 'o'));
    // The fixed seed repeats the same delays in every run, though where each kill lands still
    // depends on timing.
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> delay(0, 20);
    int changed = 0;
    for (int round = 0; round < 25; ++round) {
        Child writer("profile_tool", { "churn" });
        // The tool's first pass writes 'n' and then reports, so the kill falls somewhere in the
        // passes after it.
        ASSERT_EQ(writer.readLine(), "written");
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        writer.kill(SIGKILL);
        // 137 shows that the signal ended the writer and that it had not stopped by itself.
        ASSERT_EQ(writer.wait(), 128 + SIGKILL);
        for (const auto& entry : kEntries) {
            std::string value = query(entry.key);
            ASSERT_TRUE(value == std::string(entry.size, 'o') || value == std::string(entry.size, 'n'))
                << entry.key << " after round " << round << ": " << testing::PrintToString(value);
            // Counts entries found new, at most 4 a round and 100 in all.
            changed += value[0] == 'n';
        }
        ASSERT_EQ(integrity(), "ok");
    }
    // The writers did get to write.
    EXPECT_GT(changed, 0);
}

TEST_F(ProfileFault, ReadOnlyDirectoryRefusesWritesAndKeepsTheProfile)
{
    // The directory must belong to the user the child runs as, or its first write could not create
    // the profile.
    ASSERT_EQ(chown(dir_.c_str(), Child::unprivilegedUid(), Child::unprivilegedGid()), 0);
    {
        Child writer("profile_tool", { "write", "OPTIONSETTINGS", "10", "o" }, true);
        ASSERT_EQ(writer.wait(), 0);
    }
    // Without write permission SQLite cannot create its journal beside the profile. Root would
    // pass over the mode, hence the unprivileged child.
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    std::vector<fs::path> before { fs::directory_iterator(dir_), fs::directory_iterator() };

    Child writer("profile_tool", { "write", "OPTIONSETTINGS", "10", "n" }, true);
    // 1 is the tool's answer to a refused write; 96 or 97 would mean that the child never got to
    // run it.
    EXPECT_EQ(writer.wait(), 1);

    EXPECT_EQ(query("OPTIONSETTINGS"), std::string(10, 'o'));
    std::vector<fs::path> after { fs::directory_iterator(dir_), fs::directory_iterator() };
    EXPECT_EQ(after, before) << "nothing is left beside the profile";
}

TEST_F(ProfileFault, ReadOnlyDirectoryWithoutAProfileCreatesNone)
{
    ASSERT_EQ(chown(dir_.c_str(), Child::unprivilegedUid(), Child::unprivilegedGid()), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0555), 0);
    Child writer("profile_tool", { "write", "OPTIONSETTINGS", "10", "n" }, true);
    EXPECT_EQ(writer.wait(), 1);
    // Not even an empty database or a journal may be left behind.
    EXPECT_TRUE(fs::is_empty(dir_));
}

} // namespace
