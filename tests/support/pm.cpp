// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/pm.h"

#include "trace/trace.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace support {

void PmEnvironment::SetUp()
{
    beforePm();
    // A fatal failure in beforePm() returns only from that function, so it is looked for here
    // before PM starts.
    if (::testing::Test::HasFatalFailure())
        return;
    traceDir_.emplace("pm-trace");
    trace_ = TraceFile(*traceDir_ / "trace.jsonl");
    // Both variables are set before reconfigure(), and that runs before WinInitialize().
    setenv("OS2_DEBUG", channels_.c_str(), 1);
    setenv("OS2_DEBUG_FILE", trace_.path().c_str(), 1);
    os2::trace::reconfigure();
    hab_ = WinInitialize(0);
    hmq_ = WinCreateMsgQueue(hab_, 0);
    ASSERT_NE(hmq_, NULLHANDLE);
    prepare();
}

void PmEnvironment::TearDown()
{
    // finish() runs while the queue still exists.
    finish();
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    traceDir_.reset();
}

} // namespace support
