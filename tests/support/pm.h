// SPDX-License-Identifier: GPL-2.0-or-later
// The PM of an in-process test program, set up once before its first test:
// the trace of some channels in a file of its own, and an anchor block and a
// message queue on the main thread. A program registers one:
//
//   const auto* pm = ::testing::AddGlobalTestEnvironment(new MyPm);  // MyPm : support::PmEnvironment
#pragma once

#include "support/scratch.h"
#include "support/trace.h"

#include <os2/os2.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace support {

class PmEnvironment : public ::testing::Environment {
public:
    // channels as OS2_DEBUG takes them: "msgbox,alarm".
    explicit PmEnvironment(std::string channels)
        : channels_(std::move(channels))
    {
    }

    void SetUp() final;
    void TearDown() final;

    HAB anchor() const { return hab_; }
    TraceFile& trace() { return trace_; }

protected:
    // What must be there before PM starts, such as the display it opens.
    virtual void beforePm() { }
    // What the program sets up on top, once the queue is there, and ends
    // before it goes.
    virtual void prepare() { }
    virtual void finish() { }

private:
    std::string channels_;
    // The trace lives in a directory of its own, which goes with it.
    std::optional<ScratchDir> traceDir_;
    TraceFile trace_;
    HAB hab_ = NULLHANDLE;
    HMQ hmq_ = NULLHANDLE;
};

} // namespace support
