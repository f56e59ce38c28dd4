// SPDX-License-Identifier: GPL-2.0-or-later
#include "ses/sessiontest.h"
#include "support/wait.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The session tests show no PM resources.
const RESOURCEMODULE ExeResources = {};

namespace testing_ses {

// The queue's name carries the process id, so test programs that run side by side do not share a
// termination queue. DISPLAY is removed here; a test that wants a display sets it for itself.
void SessionTest::SetUp()
{
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    unsetenv("DISPLAY");
    queueName_ = "\\QUEUES\\SESTEST\\T" + std::to_string(getpid()) + ".QUE";
    ASSERT_EQ(DosCreateQueue(&queue_, QUE_FIFO, queueName_.c_str()), NO_ERROR);
    probe_ = probe();
}

void SessionTest::TearDown()
{
    for (ULONG id : started_)
        DosStopSession(STOP_SESSION_SPECIFIED, id);
    if (queue_)
        DosCloseQueue(queue_);
}

std::string SessionTest::probe()
{
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    // readlink adds no terminating zero, so the string is built from the returned length. When the
    // call fails the path is empty, rfind gives npos, npos + 1 wraps to 0, and the result is the
    // bare name "ses_probe".
    std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
    return path.substr(0, path.rfind('/') + 1) + "ses_probe";
}

STARTDATA SessionTest::startData(const char* program, const char* inputs, USHORT fgBg)
{
    // The structure only points at `program`, `inputs` and queueName_, so the strings must live
    // until the start call has returned. Length 30 ends before SessionType, which is read from 32
    // on.
    STARTDATA data {};
    data.Length = 30;
    data.Related = SSF_RELATED_CHILD;
    data.FgBg = fgBg;
    data.TraceOpt = SSF_TRACEOPT_NONE;
    data.PgmName = const_cast<PSZ>(program);
    data.PgmInputs = reinterpret_cast<PBYTE>(const_cast<char*>(inputs));
    data.TermQ = reinterpret_cast<PBYTE>(queueName_.data());
    data.InheritOpt = SSF_INHERTOPT_PARENT;
    return data;
}

APIRET SessionTest::startData(STARTDATA& data, ULONG& id)
{
    PID pid = 0;
    id = 0;
    APIRET rc = DosStartSession(&data, &id, &pid);
    if (rc == NO_ERROR)
        started_.push_back(id);
    return rc;
}

ULONG SessionTest::start(const std::string& inputs, USHORT fgBg)
{
    STARTDATA data = startData(probe_.c_str(), inputs.c_str(), fgBg);
    ULONG id = 0;
    lastError_ = startData(data, id);
    return lastError_ ? 0 : id;
}

Element SessionTest::readElement(std::chrono::seconds watchdog)
{
    // The waiting read blocks with no time limit of its own, so it runs in a thread and the caller
    // waits on the future.
    auto read = std::async(std::launch::async, [queue = queue_] {
        Element element;
        REQUESTDATA request {};
        ULONG length = 0;
        PVOID data = nullptr;
        BYTE priority = 0;
        element.rc = DosReadQueue(queue, &request, &length, &data, 0, DCWW_WAIT, &priority, 0);
        if (element.rc == NO_ERROR) {
            element.length = length;
            // The element is two USHORTs, the id and then the result, so fewer than 4 bytes leave
            // both at 0.
            if (length >= 4) {
                element.id = static_cast<USHORT*>(data)[0];
                element.result = static_cast<USHORT*>(data)[1];
            }
            DosFreeMem(data);
        }
        return element;
    });
    if (read.wait_for(watchdog) == std::future_status::timeout) {
        // Closing the queue wakes the reader.
        DosCloseQueue(queue_);
        // Zero keeps TearDown from closing the queue a second time.
        queue_ = 0;
        read.wait();
        Element none;
        none.rc = ERROR_TIMEOUT;
        return none;
    }
    return read.get();
}

std::string SessionTest::waitForFile(const std::string& path, std::chrono::seconds watchdog)
{
    std::string text;
    // Only a failed open keeps the wait going. A file that exists but is empty ends it at once,
    // with empty text.
    support::waitUntil(
        [&] {
            std::ifstream in(path);
            std::stringstream all;
            all << in.rdbuf();
            text = all.str();
            return bool(in);
        },
        watchdog);
    return text;
}

} // namespace testing_ses
