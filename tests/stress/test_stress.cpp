// SPDX-License-Identifier: GPL-2.0-or-later
// Job traffic through the real main window: many jobs started and ended in
// quick succession, and the shell's memory over a long run of them.
//
// VAREK_SOAK_SECONDS sets how long the memory test runs (scripts/soak runs it
// for an hour); the suite runs it briefly.
#include "app/shell.h"
#include "drivepath.h"
#include "jobs/jobs.h"
#include "resources/ids.h"
#include "settings/settings.h"
#include "support/scratch.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizers' allocator interface (GCC ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Job {
    USHORT button;
    USHORT mark;
};
// Edit, TeX, Preview and Print, in the order a user might press them.
const Job kJobs[]
    = { { IDB_TEX, IDT_TEX }, { IDB_EDIT, IDT_EDIT }, { IDB_PREVIEW, IDT_PREVIEW }, { IDB_PRINT, IDT_PRINT } };

class Stress : public ShellTest {
protected:
    void SetUp() override
    {
        std::ofstream(dir_ / "PAPER.TEX") << "\\bye\n";
        std::ofstream(dir_ / "PAPER.DVI") << "dvi";
        std::snprintf(szCurrentFile, CCHTEXT, "%s", drivePath(dir_ / "PAPER.TEX").c_str());

        std::string tool = drivePath(fs::canonical("/proc/self/exe").parent_path() / "quick_tool");
        ProgramSettings& ps = programSettings;
        for (PSZ program :
            { ps.texProgram, ps.bigTexProgram, ps.previewerProgram, ps.printerProgram, editorList.current })
            std::snprintf(program, CCHTEXT, "%s", tool.c_str());
        for (PSZ args : { ps.texArgs, ps.latexArgs, ps.previewerArgs, ps.printer1Args })
            std::snprintf(args, CCHTEXT, "%%1");
        optionSettings = OptionSettings { 0, 1, 0, 0, 0 };
        for (const Job& job : kJobs) {
            WinEnableWindow(WinWindowFromID(client(), job.button), TRUE);
            WinSetDlgItemText(client(), job.mark, "-");
        }
        ShellTest::SetUp();
    }

    void TearDown() override
    {
        waitUntil([] { return idle(); });
    }

    static std::string mark(USHORT id)
    {
        CHAR sz[CCHTEXT];
        WinQueryDlgItemText(client(), id, sizeof sz, sz);
        return sz;
    }

    static bool idle()
    {
        for (const Job& job : kJobs)
            if (mark(job.mark) != "-")
                return false;
        return !(aJobs[IX_EDIT].slot.idSession || aJobs[IX_TEX].slot.idSession || aJobs[IX_PREVIEW].slot.idSession
            || aJobs[IX_PRINT].slot.idSession);
    }

    static bool pressable(const Job& job)
    {
        return mark(job.mark) == "-" && WinIsWindowEnabled(WinWindowFromID(client(), job.button));
    }

    // Presses the next job's button as soon as a user could: when its mark
    // says it is not running and the button is enabled. The mark shows the
    // running job at once.
    static void startNext(size_t& turn)
    {
        const Job* job = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (size_t i = 0; i < std::size(kJobs) && !job; ++i)
                if (pressable(kJobs[(turn + i) % std::size(kJobs)]))
                    job = &kJobs[(turn + i) % std::size(kJobs)];
            return job != nullptr;
        }));
        turn = (job - kJobs) + 1;
        WinSendMsg(client(), WM_COMMAND, MPFROMSHORT(job->button), MPVOID);
        ASSERT_EQ(mark(job->mark), "x") << "job " << job->button;
    }

    // The memory the jobs could make grow: the resident size, but under
    // AddressSanitizer the live heap, as the resident size there also holds
    // the quarantine of freed blocks, which fills for a long time.
    static size_t memoryKilobytes()
    {
#if defined(__SANITIZE_ADDRESS__)
        return __sanitizer_get_current_allocated_bytes() / 1024;
#endif
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stoul(line.substr(6));
        return 0;
    }

    support::ScratchDir dir_ { "varek-stress" };
};

// A hundred jobs, in one part for each button that part starts with. ctest
// runs each part in a process of its own, side by side, so that the job-end
// pause of a hundred jobs in a row does not set the suite's time.
class HundredJobs : public Stress, public ::testing::WithParamInterface<size_t> { };

TEST_P(HundredJobs, InQuickSuccessionEachEndOnce)
{
    const size_t count = 100 / std::size(kJobs);
    size_t turn = GetParam();
    for (size_t i = 0; i < count; ++i)
        ASSERT_NO_FATAL_FAILURE(startNext(turn)) << "job " << i;
    ASSERT_TRUE(waitUntil([] { return idle(); }));
    quitPosted();

    // Every session that started ended once, and nothing else did.
    std::set<long> started, ended;
    for (const support::TraceEvent& event : trace("session")) {
        if (event.has({ { "op", "start" } })) {
            EXPECT_TRUE(started.insert(event.number("id")).second) << event;
        }
        if (event.has({ { "op", "end" } })) {
            EXPECT_TRUE(ended.insert(event.number("id")).second) << event;
            EXPECT_EQ(event.number("result"), 0) << event;
        }
    }
    EXPECT_EQ(started.size(), count);
    EXPECT_EQ(ended, started);

    // Each end was handled once: one "-" on its job's mark for each start,
    // after its "x".
    std::map<long, int> running, starts, ends;
    for (const support::TraceEvent& event : trace("window")) {
        if (!event.has({ { "op", "settext" } }))
            continue;
        long id = event.number("id");
        if (event.text("text") == "x") {
            EXPECT_EQ(running[id]++, 0) << "a second start before the end: " << event;
            ++starts[id];
        } else if (event.text("text") == "-") {
            EXPECT_EQ(running[id]--, 1) << "an end without a start: " << event;
            ++ends[id];
        }
    }
    EXPECT_EQ(ends, starts);
    size_t total = 0;
    for (const auto& [id, n] : starts)
        total += n;
    EXPECT_EQ(total, count);
    for (const Job& job : kJobs)
        EXPECT_EQ(mark(job.mark), "-");
    EXPECT_TRUE(trace("msgbox").empty());
}

INSTANTIATE_TEST_SUITE_P(Quarter, HundredJobs, ::testing::Range<size_t>(0, std::size(kJobs)));

TEST_F(Stress, MemoryStaysFlatUnderJobTraffic)
{
    const char* seconds = std::getenv("VAREK_SOAK_SECONDS");
    const auto duration = std::chrono::seconds(seconds ? std::atol(seconds) : 10);
    const auto start = std::chrono::steady_clock::now();
    size_t turn = 0, jobs = 0;
    size_t warm = 0;
    size_t peak = 0;
    while (std::chrono::steady_clock::now() - start < duration) {
        ASSERT_NO_FATAL_FAILURE(startNext(turn));
        ++jobs;
        // The first tenth fills the caches that a long run keeps.
        if (!warm && std::chrono::steady_clock::now() - start >= duration / 10) {
            ASSERT_TRUE(waitUntil([] { return idle(); }));
            warm = memoryKilobytes();
        }
        if (jobs % 50 == 0)
            peak = std::max(peak, memoryKilobytes());
    }
    ASSERT_TRUE(waitUntil([] { return idle(); }));
    quitPosted();
    size_t end = memoryKilobytes();
    ASSERT_GT(warm, 0u);
    std::printf("%zu jobs in %lld s; memory %zu kB after the first tenth, %zu kB at the end, %zu kB at most\n", jobs,
        static_cast<long long>(duration.count()), warm, end, std::max(peak, end));
    // Flat: what the run adds after its first tenth is noise, not jobs.
    EXPECT_LT(end, warm + 4096) << jobs << " jobs";
}

} // namespace
