// SPDX-License-Identifier: GPL-2.0-or-later
// The session manager's calls. A session is a process group run by its own
// helper process, os2-session (see protocol.h); this side checks the start
// data, decides how the program runs, and keeps the table of sessions.

#include "base/processwide.h"
#include "ses/arguments.h"
#include "ses/launcher.h"
#include "ses/logs.h"
#include "ses/sessions.h"
#include "ses/sessiontable.h"

#include "cp850/cp850.h"
#include "que/queuename.h"
#include "que/termination.h"
#include "shl/switchlist.h"
#include "trace/trace.h"
#include "x11/desktop.h"
#include "x11/wayland.h"

#include <os2/dos.h>
#include <os2/errors.h>
#include <os2/ses.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace os2::ses {
namespace {

// How far a field of STARTDATA reaches on OS/2, where pointers are 32 bits:
// the field is there when Length reaches its end.
constexpr USHORT kEndOfRelated = 4, kEndOfFgBg = 6, kEndOfTraceOpt = 8, kEndOfPgmTitle = 12, kEndOfPgmName = 16,
                 kEndOfPgmInputs = 20, kEndOfTermQ = 24, kEndOfEnvironment = 28, kEndOfSessionType = 32;

struct StartRequest {
    USHORT related = 0;
    USHORT fgBg = SSF_FGBG_FORE;
    USHORT traceOpt = SSF_TRACEOPT_NONE;
    const char* title = nullptr;
    const char* name = nullptr;
    const char* inputs = nullptr;
    const char* termQ = nullptr;
    const void* environment = nullptr;
    USHORT sessionType = SSF_TYPE_DEFAULT;
};

StartRequest readStartData(const STARTDATA& sd)
{
    StartRequest r;
    USHORT length = sd.Length;
    if (length >= kEndOfRelated)
        r.related = sd.Related;
    if (length >= kEndOfFgBg)
        r.fgBg = sd.FgBg;
    if (length >= kEndOfTraceOpt)
        r.traceOpt = sd.TraceOpt;
    if (length >= kEndOfPgmTitle)
        r.title = sd.PgmTitle;
    if (length >= kEndOfPgmName)
        r.name = sd.PgmName;
    if (length >= kEndOfPgmInputs)
        r.inputs = reinterpret_cast<const char*>(sd.PgmInputs);
    if (length >= kEndOfTermQ)
        r.termQ = reinterpret_cast<const char*>(sd.TermQ);
    if (length >= kEndOfEnvironment)
        r.environment = sd.Environment;
    // InheritOpt makes no difference here: a session always inherits the
    // shell's environment.
    if (length >= kEndOfSessionType)
        r.sessionType = sd.SessionType;
    return r;
}

enum class ProgramKind { pm, vio, dos };

const char* kindName(ProgramKind kind)
{
    switch (kind) {
    case ProgramKind::pm:
        return "pm";
    case ProgramKind::vio:
        return "vio";
    case ProgramKind::dos:
        return "dos";
    }
    return "";
}

// A command from the environment, split like a parameter string; `fallback`
// when it is unset or blank.
std::vector<std::string> commandFromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    std::vector<std::string> words = splitArguments(value ? value : "");
    if (words.empty() && fallback)
        words.push_back(fallback);
    return words;
}

// The types of the programs started lately, each kept for the file as it was
// when its type was read: the shell asks for a program's type before it
// starts it, and a start should not read the program a second time.
class ProgramTypes {
public:
    Result<ULONG> query(const char* name, const std::string& path, const struct stat& st)
    {
        Identity identity { st.st_dev, st.st_ino, st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec,
            st.st_ctim.tv_nsec };
        std::lock_guard lock(mutex_);
        auto found = known_.find(path);
        if (found != known_.end() && found->second.identity == identity)
            return found->second.flags;
        ULONG flags = 0;
        if (APIRET rc = DosQueryAppType(name, &flags))
            return Failure { rc };
        if (known_.size() >= kPrograms)
            known_.clear();
        known_[path] = { identity, flags };
        return flags;
    }

private:
    static constexpr size_t kPrograms = 32;
    struct Identity {
        dev_t device;
        ino_t inode;
        off_t size;
        time_t modified;
        long modifiedNs;
        time_t changed;
        long changedNs;
        bool operator==(const Identity&) const = default;
    };
    struct Known {
        Identity identity;
        ULONG flags;
    };
    std::mutex mutex_;
    std::map<std::string, Known> known_;
};

// A DOS program is a file for the emulator to read; anything else must be
// executable itself.
APIRET checkProgram(const std::string& path, const struct stat& st, bool executable)
{
    if (!S_ISREG(st.st_mode) || access(path.c_str(), executable ? X_OK : R_OK) != 0)
        return ERROR_ACCESS_DENIED;
    return NO_ERROR;
}

// Whether the program can be run as execvp would find it: by its path, or in
// a directory of PATH.
bool onPath(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    std::string_view dirs = path ? path : "";
    while (!dirs.empty()) {
        size_t cut = dirs.find(':');
        std::string_view dir = dirs.substr(0, cut);
        std::string candidate = (dir.empty() ? std::string(".") : std::string(dir)) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return true;
        dirs = cut == std::string_view::npos ? std::string_view() : dirs.substr(cut + 1);
    }
    return false;
}

std::string fileName(std::string_view path)
{
    size_t cut = path.find_last_of("\\/:");
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

struct Started {
    USHORT id = 0;
    pid_t program = 0;
    std::string programPath;
    std::vector<std::string> args;
    ProgramKind kind = ProgramKind::vio;
    bool foreground = true;
};

APIRET startSession(const STARTDATA* psd, Started& started)
{
    if (!psd)
        return ERROR_INVALID_PARAMETER;
    StartRequest r = readStartData(*psd);
    started.foreground = r.fgBg == SSF_FGBG_FORE;
    if (r.related > SSF_RELATED_CHILD || r.fgBg > SSF_FGBG_BACK || r.traceOpt != SSF_TRACEOPT_NONE || r.environment
        || !r.name)
        return ERROR_INVALID_PARAMETER;
    if (!*r.name)
        return ERROR_FILE_NOT_FOUND;

    Result<std::string> program = programPath(r.name);
    if (!program)
        return program.error();
    started.programPath = *program;
    struct stat st;
    if (stat(started.programPath.c_str(), &st) != 0)
        return errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    // The shell asks for a DOS session itself for a program whose type is
    // not known (a ".COM" file); every other program runs as its type says.
    started.kind = ProgramKind::dos;
    if (r.sessionType != SSF_TYPE_WINDOWEDVDM) {
        Result<ULONG> flags = processWide<ProgramTypes>().query(r.name, started.programPath, st);
        if (!flags)
            return flags.error();
        if (!(*flags & FAPPTYP_DOS))
            started.kind = (*flags & FAPPTYP_EXETYPE) == FAPPTYP_WINDOWAPI ? ProgramKind::pm : ProgramKind::vio;
    }
    if (APIRET rc = checkProgram(started.programPath, st, started.kind != ProgramKind::dos))
        return rc;

    for (const std::string& word : splitArguments(r.inputs ? r.inputs : ""))
        started.args.push_back(linuxArgument(word));

    HelperRequest helper;
    UniqueFd queue;
    if (r.related == SSF_RELATED_CHILD && r.termQ && *r.termQ) {
        Result<UniqueFd> writer = que::endWriter(r.termQ, SessionTable::admitEnd);
        if (!writer)
            return writer.error();
        queue = std::move(*writer);
        helper.queueFd = queue.get();
    }
    helper.command.push_back(started.programPath);
    helper.command.insert(helper.command.end(), started.args.begin(), started.args.end());
    if (started.kind == ProgramKind::dos) {
        std::vector<std::string> emulator = commandFromEnvironment("OS2_DOS", nullptr);
        if (emulator.empty())
            return ERROR_BAD_FORMAT;
        helper.command.insert(helper.command.begin(), emulator.begin(), emulator.end());
    }

    // On XWayland the session's programs join the shell there, where their
    // windows can be found, minimized and dropped on.
    if (x11::onXWayland())
        helper.environment = x11::x11Backends();

    SessionTable& table = processWide<SessionTable>();
    USHORT id = table.reserve();
    if (!id)
        return ERROR_SMG_INVALID_SESSION_ID;
    helper.id = id;
    if (started.kind == ProgramKind::vio) {
        // Without a terminal program a text program runs as it would without
        // a display.
        const char* display = std::getenv("DISPLAY");
        if (display && *display)
            helper.terminal = commandFromEnvironment("OS2_TERMINAL", "xterm");
        if (!helper.terminal.empty() && onPath(helper.terminal.front())) {
            helper.title = cp850::toUtf8(r.title && *r.title ? std::string_view(r.title) : fileName(r.name));
        } else {
            helper.terminal.clear();
            Result<std::string> runtime = que::runtimeDirectory();
            if (!runtime) {
                table.release(id);
                return runtime.error();
            }
            pruneLogs(*runtime, kKeptLogs - 1);
            helper.logPath = *runtime + "/session-" + std::to_string(getpid()) + "-" + std::to_string(id) + ".log";
        }
    }

    Result<HelperStarted> result = startHelper(helper);
    if (!result) {
        table.release(id);
        return result.error();
    }
    bool windowed = started.kind != ProgramKind::vio || !helper.terminal.empty();
    table.fill(id,
        { result->helper, result->program, std::move(result->control), std::move(queue), getpgid(result->program),
            windowed });
    started.id = id;
    started.program = result->program;
    return NO_ERROR;
}

// How long a second press waits for the window of a program that is still
// starting: a terminal or a previewer shows its window within a second or so.
// A window that takes longer comes up in front by itself.
constexpr std::chrono::milliseconds kWindowWait { 2000 };

APIRET selectSession(ULONG id)
{
    if (id > 0xFFFF)
        return ERROR_SMG_INVALID_SESSION_ID;
    x11::Desktop* desktop = x11::Desktop::shared();
    if (id == 0) {
        // Without a display there is nothing to bring forward, which is no
        // failure.
        x11::WindowId own = shl::ownFrame();
        if (desktop && own)
            desktop->activate(own);
        return NO_ERROR;
    }
    SessionTable& table = processWide<SessionTable>();
    if (!table.contains(static_cast<USHORT>(id)))
        return ERROR_SMG_SESSION_NOT_FOUND;
    if (!table.windowed(static_cast<USHORT>(id)))
        return ERROR_SMG_NO_TARGET_WINDOW;
    if (!desktop) {
        // The program runs in a window that no one may bring forward.
        if (x11::withoutXWayland()) {
            shl::sayOtherWindowsUnreachable();
            return NO_ERROR;
        }
        return ERROR_SMG_NO_TARGET_WINDOW;
    }
    // The window is looked for again whenever the desktop's top-level
    // windows change or the session ends, never by sleeping.
    auto deadline = std::chrono::steady_clock::now() + kWindowWait;
    UniqueFd ended = table.endNotice(static_cast<USHORT>(id));
    std::unique_ptr<x11::TopLevelWatch> watch;
    for (;;) {
        x11::WindowId window = shl::windowOfSession(static_cast<USHORT>(id));
        if (window && desktop->activate(window))
            return NO_ERROR;
        if (!table.contains(static_cast<USHORT>(id)))
            return ERROR_SMG_SESSION_NOT_FOUND;
        // Changes from the watch's start on are seen: look once more first.
        if (!watch) {
            watch = x11::TopLevelWatch::open();
            if (watch)
                continue;
        }
        if (!watch || !watch->wait(deadline, ended.get()))
            break;
    }
    // A program still on its way is never stopped for a window not yet shown;
    // one that ended without showing one is gone.
    return table.contains(static_cast<USHORT>(id)) ? NO_ERROR : ERROR_SMG_SESSION_NOT_FOUND;
}

void traceSession(const char* op, ULONG id, APIRET rc)
{
    if (trace::enabled(trace::Channel::session))
        trace::Event(trace::Channel::session).text("op", op).number("id", id).number("result", rc).write();
}

} // namespace
} // namespace os2::ses

using namespace os2::ses;

APIRET APIENTRY DosStartSession(PSTARTDATA psd, PULONG pidSession, PPID ppid)
{
    if (!pidSession)
        return ERROR_INVALID_PARAMETER;
    Started started;
    APIRET rc = startSession(psd, started);
    if (!rc) {
        *pidSession = started.id;
        if (ppid)
            *ppid = static_cast<PID>(started.program);
    }
    if (os2::trace::enabled(os2::trace::Channel::session)) {
        char cwd[4096];
        os2::trace::Event event(os2::trace::Channel::session);
        event.text("op", "start").number("id", started.id).text("program", started.programPath);
        event.texts("args", started.args).text("cwd", getcwd(cwd, sizeof cwd) ? cwd : "");
        event.text("type", kindName(started.kind)).flag("fg", started.foreground);
        if (rc)
            event.number("result", rc);
        event.write();
    }
    if (!rc)
        os2::processWide<SessionTable>().confirm(started.id);
    return rc;
}

APIRET APIENTRY DosSelectSession(ULONG idSession)
{
    APIRET rc = selectSession(idSession);
    traceSession("select", idSession, rc);
    return rc;
}

APIRET APIENTRY DosStopSession(ULONG scope, ULONG idSession)
{
    APIRET rc = NO_ERROR;
    if (scope != STOP_SESSION_SPECIFIED)
        rc = ERROR_INVALID_PARAMETER;
    else if (idSession == 0 || idSession > 0xFFFF
        || !os2::processWide<SessionTable>().stop(static_cast<USHORT>(idSession)))
        rc = ERROR_SMG_SESSION_NOT_FOUND;
    traceSession("stop", idSession, rc);
    return rc;
}
