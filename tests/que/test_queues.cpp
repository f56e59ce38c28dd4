// SPDX-License-Identifier: GPL-2.0-or-later
// Named queues: names and their sockets, the runtime directory, FIFO order,
// several waiting readers, and a close under waiting readers.
#include <os2/os2.h>

#include "support/scratch.h"
#include "support/threads.h"
#include "trace/trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// SetUp points XDG_RUNTIME_DIR at a scratch directory, so a queue's socket appears below it in os2
// and tests can inspect it with plain file calls. The variable is not put back afterwards. A test
// that changes it relies on the next SetUp overwriting it.
class QueueTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", base_.c_str(), 1); }
    std::string runtime() const { return base_ + "/os2"; }

    // Must stay declared before base_: members are initialised in declaration order, and base_
    // takes its value from scratch_.
    support::ScratchDir scratch_ { "que" };
    const std::string base_ = scratch_.path().string();
};

// The outcome of one DosReadQueue. The element is copied into a string, so it outlives the queue's
// buffer and can be handed from a reader thread to the test.
struct Read {
    APIRET rc = 0;
    REQUESTDATA request {};
    std::string data;
};

// Blocks until an element arrives or the call fails. On failure rc alone carries the result, data
// stays empty and nothing is freed.
Read readOne(HQUEUE queue)
{
    Read r;
    ULONG length = 0;
    PVOID data = nullptr;
    // Starts at a value the read must overwrite; starting at 0 would let the check below pass even
    // if the call never set it.
    BYTE priority = 99;
    r.rc = DosReadQueue(queue, &r.request, &length, &data, 0, DCWW_WAIT, &priority, 0);
    if (r.rc == NO_ERROR) {
        // The copy has to come before DosFreeMem. For an element of length 0 no bytes are copied,
        // yet the buffer is still expected to be one that DosFreeMem accepts.
        r.data.assign(static_cast<char*>(data), length);
        EXPECT_EQ(priority, 0);
        EXPECT_EQ(DosFreeMem(data), NO_ERROR);
    }
    return r;
}

// A socket file left behind by a process that has ended.
void leaveStaleSocket(const std::string& path)
{
    int fd = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address is zeroed and the copy leaves out the last byte, so the path always ends in a
    // zero.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Closing a bound Unix socket does not unlink its file, so the name stays with nobody behind
    // it.
    close(fd);
}

} // namespace

TEST_F(QueueTest, WrittenElementIsReadWithItsRequestData)
{
    HQUEUE owner = 0, writer = 0;
    ASSERT_EQ(DosCreateQueue(&owner, QUE_FIFO, "\\QUEUES\\VAREK\\SES5.QUE"), NO_ERROR);
    EXPECT_NE(owner, 0u);
    struct stat st;
    // Below the runtime directory the queue name becomes a path, with each backslash turned into a
    // directory level.
    ASSERT_EQ(stat((runtime() + "/QUEUES/VAREK/SES5.QUE").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));

    PID ownerPid = 1;
    // Opened in lower case although created in upper case: both spellings must reach the same
    // queue.
    ASSERT_EQ(DosOpenQueue(&ownerPid, &writer, "\\queues\\varek\\ses5.que"), NO_ERROR);
    USHORT words[2] = { 3, 0x8002 };
    ASSERT_EQ(DosWriteQueue(writer, 77, sizeof words, words, 0), NO_ERROR);
    // The owner's handle can write as well, and a null pointer is accepted when the length is 0.
    ASSERT_EQ(DosWriteQueue(owner, 78, 0, nullptr, 0), NO_ERROR);

    Read first = readOne(owner);
    ASSERT_EQ(first.rc, NO_ERROR);
    EXPECT_EQ(first.request.pid, static_cast<PID>(getpid()));
    EXPECT_EQ(first.request.ulData, 77u);
    // Compared with an explicit length because the data holds zero bytes: on a little-endian
    // machine the words are 03 00 02 80, and a C string would end after the first byte.
    EXPECT_EQ(first.data, std::string(reinterpret_cast<char*>(words), sizeof words));
    Read second = readOne(owner);
    EXPECT_EQ(second.request.ulData, 78u);
    EXPECT_EQ(second.data, "");

    // Only the owner reads.
    ULONG length;
    PVOID data;
    // The queue is empty by now, so the refusal must come before any waiting; otherwise DCWW_WAIT
    // would hang the test.
    EXPECT_EQ(DosReadQueue(writer, &first.request, &length, &data, 0, DCWW_WAIT, nullptr, 0), ERROR_ACCESS_DENIED);
    EXPECT_EQ(DosCloseQueue(writer), NO_ERROR);
    EXPECT_EQ(DosCloseQueue(owner), NO_ERROR);
}

TEST_F(QueueTest, ElementsComeFirstInFirstOut)
{
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\FIFO.QUE"), NO_ERROR);
    // Reads in between writes keep the order too.
    std::vector<ULONG> order;
    for (ULONG i = 0; i < 8; ++i) {
        std::string text = "element " + std::to_string(i);
        ASSERT_EQ(DosWriteQueue(queue, i, static_cast<ULONG>(text.size()), text.data(), 0), NO_ERROR);
        // True for i = 2 and i = 5. The first read finds 0, 1, 2 queued and takes 0, the second
        // takes 1, and the six reads after the loop take 2 to 7.
        if (i % 3 == 2) {
            Read r = readOne(queue);
            // The text repeats the request number, which shows that data and request data come
            // from the same element.
            EXPECT_EQ(r.data, "element " + std::to_string(r.request.ulData));
            order.push_back(r.request.ulData);
        }
    }
    for (int i = 0; i < 6; ++i)
        order.push_back(readOne(queue).request.ulData);
    EXPECT_EQ(order, (std::vector<ULONG> { 0, 1, 2, 3, 4, 5, 6, 7 }));
    DosCloseQueue(queue);
}

TEST_F(QueueTest, EachElementGoesToExactlyOneOfManyWaitingReaders)
{
    constexpr int kReaders = 40;
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\MANY.QUE"), NO_ERROR);
    // Sized before the threads start, so each reader fills its own slot without a lock and no slot
    // moves.
    std::vector<Read> got(kReaders);
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&got, queue, i] { got[i] = readOne(queue); });
    // More elements than a socket holds at once: the writer waits for readers.
    HQUEUE writer;
    ASSERT_EQ(DosOpenQueue(nullptr, &writer, "\\QUEUES\\MANY.QUE"), NO_ERROR);
    for (ULONG i = 0; i < kReaders; ++i)
        ASSERT_EQ(DosWriteQueue(writer, i, sizeof i, &i, 0), NO_ERROR);
    // Each thread reads once and there are as many writes as readers, so the joins finish only if
    // no element is lost.
    for (std::thread& reader : readers)
        reader.join();
    std::set<ULONG> seen;
    for (const Read& r : got) {
        ASSERT_EQ(r.rc, NO_ERROR);
        // insert reports false for a number already present, which would mean two readers received
        // the same element.
        EXPECT_TRUE(seen.insert(r.request.ulData).second);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(kReaders));
    DosCloseQueue(writer);
    DosCloseQueue(queue);
}

TEST_F(QueueTest, ClosingTheQueueFailsWaitingReads)
{
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\CLOSED.QUE"), NO_ERROR);
    std::vector<std::future<Read>> reads;
    // Created at full size, so the references the reader threads hold to these promises stay
    // valid.
    std::vector<std::promise<pid_t>> readers(3);
    // std::launch::async gives each read its own thread; a deferred one would not start by itself
    // and would never become ready.
    for (std::promise<pid_t>& reader : readers)
        reads.push_back(std::async(std::launch::async, [queue, &reader] {
            // Sent before the read, since the thread cannot report once it blocks. The number
            // alone does not prove that it is waiting, so the test goes on to check the system
            // call.
            reader.set_value(gettid());
            return readOne(queue);
        }));
    // Every reader waits in the queue's socket before the close.
    for (std::promise<pid_t>& reader : readers)
        EXPECT_TRUE(support::waitUntilBlockedIn(reader.get_future().get(), SYS_recvmsg));
    ASSERT_EQ(DosCloseQueue(queue), NO_ERROR);
    for (auto& read : reads) {
        ASSERT_EQ(read.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        // A read interrupted by the close gets the same code as a later call on the closed handle.
        EXPECT_EQ(read.get().rc, ERROR_QUE_INVALID_HANDLE);
    }
    // The socket is gone with the queue, and the handle with it.
    HQUEUE writer;
    EXPECT_EQ(DosOpenQueue(nullptr, &writer, "\\QUEUES\\CLOSED.QUE"), ERROR_QUE_NAME_NOT_EXIST);
    EXPECT_EQ(DosCloseQueue(queue), ERROR_QUE_INVALID_HANDLE);
    EXPECT_EQ(DosWriteQueue(queue, 0, 0, nullptr, 0), ERROR_QUE_INVALID_HANDLE);
}

TEST_F(QueueTest, LiveDuplicateIsRefusedAndAStaleSocketReplaced)
{
    HQUEUE first, second;
    ASSERT_EQ(DosCreateQueue(&first, QUE_FIFO, "\\QUEUES\\VAREK\\DUP.QUE"), NO_ERROR);
    EXPECT_EQ(DosCreateQueue(&second, QUE_FIFO, "\\QUEUES\\VAREK\\DUP.QUE"), ERROR_QUE_DUPLICATE);
    DosCloseQueue(first);

    std::string path = runtime() + "/QUEUES/VAREK/STALE.QUE";
    // bind creates no directories. VAREK is there because DUP.QUE was created in it above, and
    // closing a queue leaves its directories behind.
    leaveStaleSocket(path);
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\VAREK\\STALE.QUE"), NO_ERROR);
    ULONG word = 5;
    ASSERT_EQ(DosWriteQueue(queue, 9, sizeof word, &word, 0), NO_ERROR);
    EXPECT_EQ(readOne(queue).request.ulData, 9u);
    DosCloseQueue(queue);
    struct stat st;
    // Closing removes the socket file, also when the queue took over a stale one.
    EXPECT_NE(lstat(path.c_str(), &st), 0);
}

TEST_F(QueueTest, SomethingElseInTheSocketsPlaceIsLeftAlone)
{
    ASSERT_EQ(mkdir(runtime().c_str(), 0700), 0);
    ASSERT_EQ(mkdir((runtime() + "/QUEUES").c_str(), 0700), 0);
    std::string path = runtime() + "/QUEUES/FILE.QUE";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    HQUEUE queue;
    // Only a leftover socket may be replaced. A regular file makes the create fail, and the checks
    // below confirm that it is still there.
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\FILE.QUE"), ERROR_ACCESS_DENIED);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(QueueTest, RuntimeDirectoryIsPrivate)
{
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\A\\B.QUE"), NO_ERROR);
    DosCloseQueue(queue);
    for (std::string dir : { runtime(), runtime() + "/QUEUES", runtime() + "/QUEUES/A" }) {
        struct stat st;
        ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
        // The mask drops the file type but keeps the set-id and sticky bits, so those must be
        // clear too.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
        EXPECT_EQ(st.st_uid, getuid()) << dir;
    }

    // A directory of ours that others may enter is narrowed.
    ASSERT_EQ(chmod(runtime().c_str(), 0755), 0);
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\A\\B.QUE"), NO_ERROR);
    DosCloseQueue(queue);
    struct stat st;
    ASSERT_EQ(stat(runtime().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

TEST_F(QueueTest, RuntimeDirectoryOfSomeoneElseOrALinkIsRefused)
{
    std::string elsewhere = base_ + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    // The target belongs to us and has mode 0700, so the link itself is the only reason left for a
    // refusal.
    ASSERT_EQ(symlink(elsewhere.c_str(), runtime().c_str()), 0);
    HQUEUE queue;
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\X.QUE"), ERROR_ACCESS_DENIED);
    // Removes the link and not its target, which frees the name for the real directory made below.
    ASSERT_EQ(unlink(runtime().c_str()), 0);

    if (getuid() != 0)
        GTEST_SKIP() << "giving a directory to another user needs root";
    ASSERT_EQ(mkdir(runtime().c_str(), 0700), 0);
    // The mode is already private, so ownership alone decides this case.
    ASSERT_EQ(chown(runtime().c_str(), 4242, 4242), 0);
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\X.QUE"), ERROR_ACCESS_DENIED);
    struct stat st;
    ASSERT_EQ(stat(runtime().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
}

TEST_F(QueueTest, BadNamesAndArgumentsAreRefused)
{
    HQUEUE queue;
    for (const char* name : { "", "\\", "\\QUEUES", "\\QUEUES\\", "QUEUES\\X.QUE", "\\OTHER\\X.QUE",
             "\\QUEUES\\..\\X.QUE", "\\QUEUES\\A\\\\B.QUE", "\\QUEUES\\X.QUE\\", "\\QUEUES\\.\\X" })
        EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, name), ERROR_INVALID_NAME) << name;
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, nullptr), ERROR_INVALID_NAME);
    // 8 + 120 + 4 = 132 characters, more than the 108 bytes Linux gives a socket path, however
    // short the runtime directory is.
    std::string longName = "\\QUEUES\\" + std::string(120, 'L') + ".QUE";
    EXPECT_EQ(DosCreateQueue(&queue, QUE_FIFO, longName.c_str()), ERROR_FILENAME_EXCED_RANGE);
    EXPECT_EQ(DosCreateQueue(&queue, 1, "\\QUEUES\\LIFO.QUE"), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosOpenQueue(nullptr, &queue, "\\QUEUES\\NOBODY.QUE"), ERROR_QUE_NAME_NOT_EXIST);

    // A valid queue, so that the refusals below can come only from the arguments.
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\ARGS.QUE"), NO_ERROR);
    REQUESTDATA request;
    ULONG length;
    PVOID data;
    EXPECT_EQ(DosReadQueue(queue, &request, &length, &data, 1, DCWW_WAIT, nullptr, 0), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(DosReadQueue(queue, &request, &length, &data, 0, 1, nullptr, 0), ERROR_INVALID_PARAMETER);
    // Null data is refused here because the length is 4; with length 0 it is allowed.
    EXPECT_EQ(DosWriteQueue(queue, 0, 4, nullptr, 0), ERROR_INVALID_PARAMETER);
    // One byte more than 64 KiB (65536).
    std::vector<char> big(65537);
    EXPECT_EQ(DosWriteQueue(queue, 0, static_cast<ULONG>(big.size()), big.data(), 0), ERROR_NOT_ENOUGH_MEMORY);
    DosCloseQueue(queue);
}

TEST_F(QueueTest, QueueCallsAreTraced)
{
    std::string traceFile = base_ + "/trace.jsonl";
    setenv("OS2_DEBUG", "queue", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    // The variables take effect through this call, so they must be set before it.
    os2::trace::reconfigure();
    HQUEUE queue;
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, "\\QUEUES\\T.QUE"), NO_ERROR);
    ASSERT_EQ(DosWriteQueue(queue, 5, 2, const_cast<char*>("ab"), 0), NO_ERROR);
    EXPECT_EQ(readOne(queue).data, "ab");
    ASSERT_EQ(DosCloseQueue(queue), NO_ERROR);
    HQUEUE none;
    EXPECT_EQ(DosOpenQueue(nullptr, &none, "\\QUEUES\\T.QUE"), ERROR_QUE_NAME_NOT_EXIST);
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    // Ends tracing before the file is read, and keeps later tests from writing to it.
    os2::trace::reconfigure();

    std::ifstream in(traceFile);
    std::stringstream text;
    text << in.rdbuf();
    std::string h = std::to_string(queue);
    std::string pid = std::to_string(getpid());
    // Comparing the whole file checks the order of the records and that there is one for each
    // call, the failed open included, with handle 0. JSON doubles a backslash and the C++ literal
    // doubles it again, hence four here for one in the name. The data "ab" shows up only as its
    // length.
    EXPECT_EQ(text.str(),
        "{\"ch\":\"queue\",\"op\":\"create\",\"name\":\"\\\\QUEUES\\\\T.QUE\",\"handle\":" + h
            + ",\"result\":0}\n"
              "{\"ch\":\"queue\",\"op\":\"write\",\"handle\":"
            + h
            + ",\"request\":5,\"length\":2,\"result\":0}\n"
              "{\"ch\":\"queue\",\"op\":\"read\",\"handle\":"
            + h + ",\"pid\":" + pid
            + ",\"request\":5,\"length\":2,\"result\":0}\n"
              "{\"ch\":\"queue\",\"op\":\"close\",\"handle\":"
            + h
            + ",\"result\":0}\n"
              "{\"ch\":\"queue\",\"op\":\"open\",\"name\":\"\\\\QUEUES\\\\T.QUE\",\"handle\":0,\"result\":343}\n");
}

namespace {

// The pid of a process that has ended and been reaped.
pid_t deadPid()
{
    pid_t pid = fork();
    // _exit keeps the child from running the test program's exit handlers and flushing its copy of
    // the output buffers.
    if (pid == 0)
        _exit(0);
    int status = 0;
    // Until it is reaped, an ended child keeps its pid as a zombie and would still look like an
    // existing process.
    waitpid(pid, &status, 0);
    return pid;
}

} // namespace

TEST_F(QueueTest, SocketsOfKilledShellsAreRemovedAndNoLiveOnes)
{
    std::string folder = runtime() + "/QUEUES/VAREK";
    std::filesystem::create_directories(folder);
    auto socketFile = [&folder](pid_t pid) { return folder + "/SES" + std::to_string(pid) + ".QUE"; };

    pid_t dead = deadPid();
    pid_t deadButBound = deadPid();
    // A process that lives but whose socket nobody has bound: its name
    // alone must not be taken for proof.
    pid_t alive = getppid();
    leaveStaleSocket(socketFile(dead));
    leaveStaleSocket(socketFile(alive));
    // Stale too, but its name carries no pid, so nothing says whose it was and it must stay.
    leaveStaleSocket(folder + "/OTHER.QUE");
    // A socket still bound, though the process of its name has gone: some
    // process still reads it.
    int bound = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketFile(deadButBound).c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(bound, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Not a socket at all.
    std::ofstream(folder + "/SES" + std::to_string(deadPid()) + ".QUE") << "x";

    HQUEUE queue;
    std::string name = "\\QUEUES\\VAREK\\SES" + std::to_string(getpid()) + ".QUE";
    // Creating a queue is what clears out the folder, so all the leftovers have to be in place
    // before this call.
    ASSERT_EQ(DosCreateQueue(&queue, QUE_FIFO, name.c_str()), NO_ERROR);

    std::set<std::string> left;
    // Listed before anything is closed, since closing the queue removes its own socket file.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.insert(entry.path().filename().string());
    close(bound);
    DosCloseQueue(queue);
    EXPECT_FALSE(left.count("SES" + std::to_string(dead) + ".QUE"));
    EXPECT_TRUE(left.count("SES" + std::to_string(alive) + ".QUE"));
    EXPECT_TRUE(left.count("SES" + std::to_string(deadButBound) + ".QUE"));
    EXPECT_TRUE(left.count("SES" + std::to_string(getpid()) + ".QUE"));
    EXPECT_TRUE(left.count("OTHER.QUE"));
    // Six names were in the folder: dead, alive, bound, OTHER, the regular file and our own queue.
    // Only the dead one goes, so this count is also what checks that the regular file stayed.
    EXPECT_EQ(left.size(), 5u);
}

TEST_F(QueueTest, RemovedRuntimeDirectoryFallsBackToTheStateDirectory)
{
    std::string run = base_ + "/run";
    std::string state = base_ + "/state";
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    // Replaces the fixture's value with a subdirectory, which can be deleted without taking the
    // state directory and the trace file along.
    setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    std::string traceFile = base_ + "/trace.jsonl";
    setenv("OS2_DEBUG", "queue", 1);
    setenv("OS2_DEBUG_FILE", traceFile.c_str(), 1);
    os2::trace::reconfigure();

    HQUEUE before = 0, after = 0, again = 0;
    // Results are kept in variables and checked after the environment is restored: a failing
    // ASSERT here would return early and leave tracing and XDG_STATE_HOME set for later tests.
    APIRET rcBefore = DosCreateQueue(&before, QUE_FIFO, "\\QUEUES\\A.QUE");
    bool inRun = std::filesystem::exists(run + "/os2/QUEUES/A.QUE");
    // Takes the socket of the first queue away while that queue is still open.
    std::filesystem::remove_all(run);
    APIRET rcAfter = DosCreateQueue(&after, QUE_FIFO, "\\QUEUES\\B.QUE");
    bool inState = std::filesystem::exists(state + "/os2/QUEUES/B.QUE");
    // A second create after the removal, needed to show that the fallback is not reported again.
    APIRET rcAgain = DosCreateQueue(&again, QUE_FIFO, "\\QUEUES\\C.QUE");
    for (HQUEUE q : { before, after, again })
        if (q)
            DosCloseQueue(q);
    unsetenv("OS2_DEBUG");
    unsetenv("OS2_DEBUG_FILE");
    unsetenv("XDG_STATE_HOME");
    os2::trace::reconfigure();

    EXPECT_EQ(rcBefore, NO_ERROR);
    EXPECT_TRUE(inRun);
    EXPECT_EQ(rcAfter, NO_ERROR);
    EXPECT_TRUE(inState);
    EXPECT_EQ(rcAgain, NO_ERROR);
    EXPECT_FALSE(std::filesystem::exists(run)) << "the desktop's directory is not made here";
    // Said once, with the reason.
    std::ifstream in(traceFile);
    int fallbacks = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find("\"op\":\"fallback\"") != std::string::npos) {
            ++fallbacks;
            EXPECT_NE(line.find("\"reason\":\"No such file or directory\""), std::string::npos) << line;
            EXPECT_NE(line.find("\"dir\":\"" + state + "/os2\""), std::string::npos) << line;
        }
    // B.QUE and C.QUE were both created after the removal, yet one record is expected.
    EXPECT_EQ(fallbacks, 1);
}
