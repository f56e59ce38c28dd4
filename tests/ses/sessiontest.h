// SPDX-License-Identifier: GPL-2.0-or-later
// A fixture for tests that start sessions: a runtime directory and a
// termination queue of their own, the probe program beside the test, and
// reads of the queue that give up after a watchdog's time.
#pragma once

#include "support/scratch.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace testing_ses {

struct Element {
    APIRET rc = 0;
    USHORT id = 0;
    USHORT result = 0;
    ULONG length = 0;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The path of a file in the test's own directory.
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    static std::string probe();

    // Starts the probe (or `program`) as a child session with the parameter
    // string; 0 when the start failed, with its code in lastError().
    ULONG start(const std::string& inputs, USHORT fgBg = SSF_FGBG_FORE);
    APIRET startData(STARTDATA& data, ULONG& id);
    APIRET lastError() const { return lastError_; }
    STARTDATA startData(const char* program, const char* inputs, USHORT fgBg = SSF_FGBG_FORE);

    // Reads one element of the termination queue; rc ERROR_TIMEOUT when none
    // came within the watchdog's time.
    Element readElement(std::chrono::seconds watchdog = std::chrono::seconds(30));

    // The text of a file once it exists; empty after the watchdog's time.
    static std::string waitForFile(const std::string& path, std::chrono::seconds watchdog = std::chrono::seconds(30));

    // Sessions that were just stopped may still write here as they end.
    support::ScratchDir scratch_ { "ses" };
    const std::string dir_ = scratch_.path().string();
    std::string queueName_;
    HQUEUE queue_ = 0;
    APIRET lastError_ = 0;
    std::string probe_;
    std::vector<ULONG> started_; // stopped at the end, should a test fail early
};

// A lock the test holds while sessions wait for it (the probe's "wait").
class Gate {
public:
    explicit Gate(std::string path)
        : path_(std::move(path))
        , fd_(::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600))
    {
        EXPECT_EQ(flock(fd_, LOCK_EX), 0);
    }
    ~Gate() { close(fd_); }
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;
    const std::string& path() const { return path_; }
    void open() { flock(fd_, LOCK_UN); }

private:
    std::string path_;
    int fd_;
};

} // namespace testing_ses
