// SPDX-License-Identifier: GPL-2.0-or-later
// Named queues as Unix datagram sockets. The kernel hands each datagram to
// exactly one of the threads waiting in recv, in the order they were sent, so
// several readers need no locking of their own; shutdown() wakes them all
// when the queue is closed.

#include "base/handletable.h"
#include "base/processwide.h"
#include "base/uniquefd.h"
#include "que/element.h"
#include "que/queuename.h"
#include "que/termination.h"

#include "cp850/cp850.h"
#include "dos/memory.h"
#include "trace/trace.h"

#include <os2/dos.h>
#include <os2/errors.h>
#include <os2/que.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <vector>

namespace os2::que {
namespace {

struct Queue {
    UniqueFd fd; // the owner's bound socket, or a writer's connected one
    UniqueFd writer; // the owner's own socket connected to fd
    std::string path;
    std::string file; // below the runtime directory, which may change
    std::string name; // as the caller gave it, for the trace
    bool owned = false; // created here: may be read, and is removed on close
    ino_t inode = 0; // of the socket file this process bound
    std::atomic<bool> closed = false;
    std::atomic<Admission> admit = nullptr; // set for a termination queue
};

struct QueueTable {
    std::shared_ptr<Queue> ownedAt(const std::string& file)
    {
        auto locked = table.locked();
        for (const auto& [handle, queue] : locked.records())
            if (queue->owned && queue->file == file)
                return queue;
        return nullptr;
    }

    HandleTable<HQUEUE, std::shared_ptr<Queue>> table;
};

void traceResult(const char* op, const char* name, HQUEUE handle, APIRET result)
{
    if (!trace::enabled(trace::Channel::queue))
        return;
    trace::Event event(trace::Channel::queue);
    event.text("op", op);
    if (name)
        event.text("name", cp850::toUtf8(name));
    event.number("handle", handle).number("result", result).write();
}

// A datagram socket connected to the socket at the path; empty when none
// listens there.
UniqueFd connectTo(const std::string& path)
{
    std::optional<SocketAddress> address = socketAddress(path);
    UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!address || !fd || connect(fd.get(), address->get(), address->size()) != 0)
        return {};
    return fd;
}

// Whether nobody has the socket at the path bound any more: its process
// ended without removing it.
bool unbound(const std::string& path)
{
    std::optional<SocketAddress> address = socketAddress(path);
    UniqueFd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    return address && fd && connect(fd.get(), address->get(), address->size()) != 0 && errno == ECONNREFUSED;
}

// The process a queue's name is made from (SES<pid>.QUE), or 0.
pid_t pidOfName(std::string_view name)
{
    constexpr std::string_view suffix = ".QUE";
    if (!name.ends_with(suffix))
        return 0;
    name.remove_suffix(suffix.size());
    size_t digits = name.find_last_not_of("0123456789") + 1;
    if (digits == 0 || digits == name.size() || name.size() - digits > 9)
        return 0;
    return static_cast<pid_t>(std::stol(std::string(name.substr(digits))));
}

// The sockets of the folder that processes which were killed left behind:
// each is bound by nobody, and the process its name gives is gone (so a
// socket of a process on another machine that shares the home stays).
// Under the folder's lock, so no queue being created is taken for one.
void removeDeadSockets(const std::string& folder)
{
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir)
        return;
    while (dirent* entry = readdir(dir.get())) {
        pid_t pid = pidOfName(entry->d_name);
        if (pid <= 0 || kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        std::string path = folder + '/' + entry->d_name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && unbound(path) && unlink(path.c_str()) == 0
            && trace::enabled(trace::Channel::queue))
            trace::Event(trace::Channel::queue).text("op", "remove").text("path", path).number("pid", pid).write();
    }
}

// Binds the queue's socket. A socket file whose owner is gone is replaced;
// the folder's lock keeps two processes from both taking it over.
APIRET bindQueue(Queue& queue)
{
    const std::string& path = queue.path;
    std::string folder = path.substr(0, path.rfind('/'));
    UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folderFd || flock(folderFd.get(), LOCK_EX) != 0)
        return ERROR_PATH_NOT_FOUND;
    removeDeadSockets(folder);
    std::optional<SocketAddress> address = socketAddress(path);
    if (!address)
        return ERROR_FILENAME_EXCED_RANGE;
    if (bind(queue.fd.get(), address->get(), address->size()) != 0) {
        if (errno != EADDRINUSE)
            return ERROR_ACCESS_DENIED;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode))
            return ERROR_ACCESS_DENIED;
        if (connectTo(path))
            return ERROR_QUE_DUPLICATE;
        if (unlink(path.c_str()) != 0 || bind(queue.fd.get(), address->get(), address->size()) != 0)
            return ERROR_ACCESS_DENIED;
    }
    struct stat st;
    if (lstat(path.c_str(), &st) == 0)
        queue.inode = st.st_ino;
    // Connected while the path is there: it keeps reaching the queue when
    // the path is gone.
    queue.writer.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!queue.writer || connect(queue.writer.get(), address->get(), address->size()) != 0)
        return ERROR_TOO_MANY_OPEN_FILES;
    return NO_ERROR;
}

APIRET createQueue(PHQUEUE phq, ULONG priority, PCSZ pszName)
{
    if (!phq || priority != QUE_FIFO)
        return ERROR_INVALID_PARAMETER;
    Result<std::string> path = socketPath(pszName, true);
    if (!path)
        return path.error();
    auto queue = std::make_shared<Queue>();
    queue->path = *path;
    queue->file = *queueFile(pszName);
    queue->name = pszName;
    queue->owned = true;
    queue->fd.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (!queue->fd)
        return ERROR_TOO_MANY_OPEN_FILES;
    int on = 1;
    if (setsockopt(queue->fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0)
        return ERROR_ACCESS_DENIED;
    if (APIRET rc = bindQueue(*queue))
        return rc;
    *phq = processWide<QueueTable>().table.add(std::move(queue));
    return NO_ERROR;
}

APIRET openQueue(PPID ppid, PHQUEUE phq, PCSZ pszName)
{
    if (!phq)
        return ERROR_INVALID_PARAMETER;
    Result<std::string> path = socketPath(pszName, false);
    if (!path)
        return path.error() == ERROR_ACCESS_DENIED ? path.error() : ERROR_QUE_NAME_NOT_EXIST;
    auto queue = std::make_shared<Queue>();
    queue->path = *path;
    queue->name = pszName;
    queue->fd = connectTo(*path);
    if (!queue->fd)
        return ERROR_QUE_NAME_NOT_EXIST;
    // A datagram socket does not tell who bound it.
    if (ppid)
        *ppid = 0;
    *phq = processWide<QueueTable>().table.add(std::move(queue));
    return NO_ERROR;
}

struct Element {
    ULONG request = 0;
    PID pid = 0;
    std::vector<char> data;
};

// A datagram that is no element for this queue: too short to be one, or not
// let in by a termination queue. It is dropped, and the read goes on.
void traceDrop(HQUEUE handle, PID pid, ssize_t bytes)
{
    if (trace::enabled(trace::Channel::queue))
        trace::Event(trace::Channel::queue)
            .text("op", "drop")
            .number("handle", handle)
            .number("pid", pid)
            .number("bytes", bytes)
            .write();
}

Result<Element> receive(Queue& queue, HQUEUE handle)
{
    std::vector<char> buffer(sizeof(ULONG) + kMaxElementData);
    for (;;) {
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
        iovec part { buffer.data(), buffer.size() };
        msghdr message {};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        ssize_t n = recvmsg(queue.fd.get(), &message, MSG_CMSG_CLOEXEC);
        if (n < 0 && errno == EINTR)
            continue;
        // A closed queue wakes its readers with an empty read; an empty
        // datagram reads the same, but the queue is still open.
        if (queue.closed || n < 0)
            return Failure { ERROR_QUE_INVALID_HANDLE };
        Element element;
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
                ucred credentials;
                std::memcpy(&credentials, CMSG_DATA(c), sizeof credentials);
                element.pid = static_cast<PID>(credentials.pid);
            }
        if (static_cast<size_t>(n) < sizeof(ULONG) || (message.msg_flags & MSG_TRUNC)) {
            traceDrop(handle, element.pid, n);
            continue;
        }
        std::memcpy(&element.request, buffer.data(), sizeof element.request);
        element.data.assign(buffer.begin() + sizeof(ULONG), buffer.begin() + n);
        if (Admission admit = queue.admit; admit && !admit(static_cast<pid_t>(element.pid), element.data)) {
            traceDrop(handle, element.pid, n);
            continue;
        }
        return element;
    }
}

APIRET readQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement, BOOL fWait,
    PBYTE ppriority, HEV hsem)
{
    if (!pRequest || !pcbData || !ppbuf || ulElement != 0 || fWait != DCWW_WAIT || hsem)
        return ERROR_INVALID_PARAMETER;
    std::shared_ptr<Queue> queue = processWide<QueueTable>().table.find(hq).value_or(nullptr);
    if (!queue)
        return ERROR_QUE_INVALID_HANDLE;
    if (!queue->owned)
        return ERROR_ACCESS_DENIED;
    Result<Element> element = receive(*queue, hq);
    if (!element)
        return element.error();
    PVOID block = dos::allocMem(element->data.empty() ? 1 : element->data.size());
    if (!block)
        return ERROR_NOT_ENOUGH_MEMORY;
    if (!element->data.empty())
        std::memcpy(block, element->data.data(), element->data.size());
    pRequest->pid = element->pid;
    pRequest->ulData = element->request;
    *pcbData = static_cast<ULONG>(element->data.size());
    *ppbuf = block;
    if (ppriority)
        *ppriority = 0;
    return NO_ERROR;
}

APIRET writeQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority)
{
    if ((cbData && !pbData) || ulPriority > 15)
        return ERROR_INVALID_PARAMETER;
    if (cbData > kMaxElementData)
        return ERROR_NOT_ENOUGH_MEMORY;
    std::shared_ptr<Queue> queue = processWide<QueueTable>().table.find(hq).value_or(nullptr);
    if (!queue)
        return ERROR_QUE_INVALID_HANDLE;
    int fd = queue->owned ? queue->writer.get() : queue->fd.get();
    return sendElement(fd, ulRequest, pbData, cbData) ? ERROR_QUE_INVALID_HANDLE : NO_ERROR;
}

APIRET closeQueue(HQUEUE hq)
{
    std::shared_ptr<Queue> queue = processWide<QueueTable>().table.remove(hq).value_or(nullptr);
    if (!queue)
        return ERROR_QUE_INVALID_HANDLE;
    if (queue->owned) {
        queue->closed = true;
        // Wakes every reader still waiting; the descriptor itself closes
        // when the last of them lets go of the queue.
        shutdown(queue->fd.get(), SHUT_RDWR);
        struct stat st;
        if (lstat(queue->path.c_str(), &st) == 0 && st.st_ino == queue->inode)
            unlink(queue->path.c_str());
    }
    return NO_ERROR;
}

} // namespace

Result<UniqueFd> endWriter(const char* name, Admission admit)
{
    std::string file = OS2_TRY(queueFile(name));
    if (std::shared_ptr<Queue> queue = processWide<QueueTable>().ownedAt(file)) {
        queue->admit = admit;
        UniqueFd fd(fcntl(queue->writer.get(), F_DUPFD_CLOEXEC, 0));
        if (!fd)
            return Failure { ERROR_TOO_MANY_OPEN_FILES };
        return fd;
    }
    std::string path = OS2_TRY(socketPath(name, false));
    return connectTo(path);
}

} // namespace os2::que

using namespace os2::que;

APIRET APIENTRY DosCreateQueue(PHQUEUE phq, ULONG priority, PCSZ pszName)
{
    APIRET rc = createQueue(phq, priority, pszName);
    traceResult("create", pszName, rc ? 0 : *phq, rc);
    return rc;
}

APIRET APIENTRY DosOpenQueue(PPID ppid, PHQUEUE phq, PCSZ pszName)
{
    APIRET rc = openQueue(ppid, phq, pszName);
    traceResult("open", pszName, rc ? 0 : *phq, rc);
    return rc;
}

APIRET APIENTRY DosWriteQueue(HQUEUE hq, ULONG ulRequest, ULONG cbData, PVOID pbData, ULONG ulPriority)
{
    APIRET rc = writeQueue(hq, ulRequest, cbData, pbData, ulPriority);
    if (os2::trace::enabled(os2::trace::Channel::queue))
        os2::trace::Event(os2::trace::Channel::queue)
            .text("op", "write")
            .number("handle", hq)
            .number("request", ulRequest)
            .number("length", cbData)
            .number("result", rc)
            .write();
    return rc;
}

APIRET APIENTRY DosReadQueue(HQUEUE hq, PREQUESTDATA pRequest, PULONG pcbData, PPVOID ppbuf, ULONG ulElement,
    BOOL fWait, PBYTE ppriority, HEV hsem)
{
    APIRET rc = readQueue(hq, pRequest, pcbData, ppbuf, ulElement, fWait, ppriority, hsem);
    if (os2::trace::enabled(os2::trace::Channel::queue)) {
        os2::trace::Event event(os2::trace::Channel::queue);
        event.text("op", "read").number("handle", hq);
        if (!rc)
            event.number("pid", pRequest->pid).number("request", pRequest->ulData).number("length", *pcbData);
        event.number("result", rc).write();
    }
    return rc;
}

APIRET APIENTRY DosCloseQueue(HQUEUE hq)
{
    APIRET rc = closeQueue(hq);
    traceResult("close", nullptr, hq, rc);
    return rc;
}
