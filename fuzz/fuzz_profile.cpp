// SPDX-License-Identifier: GPL-2.0-or-later
// The settings as start-up reads them from a real profile database holding
// anything of any size under the shell's four keys, with the real main window
// on Qt's offscreen platform.
#include "app/mainwindow.h"
#include "app/startup.h"
#include "core/globals.h"
#include "jobs/jobs.h"
#include "resources/ids.h"
#include "settings/profile.h"
#include "settings/settings.h"

#include "fuzz.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

const struct {
    const char* key;
    size_t size;
} kEntries[] = { { PRF_KEY_WINPOS, sizeof(WindowPosition) }, { PRF_KEY_OPTIONS, sizeof(OptionSettings) },
    { PRF_KEY_PROGRAMS, sizeof(ProgramSettings) }, { PRF_KEY_EDITORS, sizeof(EditorList) },
    { PRF_KEY_PDFPROGRAMS, sizeof(ProgramSettings) }, { PRF_KEY_OUTPUT, sizeof(OutputSettings) } };

std::string profileFile;

bool isText(const CHAR* field)
{
    return std::memchr(field, '\0', CCHTEXT) != nullptr;
}

// Handles what is queued, as the message loop would.
void dispatchQueued()
{
    const ULONG sentinel = WM_USER + 100;
    HWND client = WinWindowFromID(hwndFrame, FID_CLIENT);
    WinPostMsg(client, sentinel, MPVOID, MPVOID);
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0) && !(qmsg.msg == sentinel && qmsg.hwnd == client))
        WinDispatchMsg(hab, &qmsg);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/tmp/varek-fuzz-profile-XXXXXX";
    profileFile = std::string(mkdtemp(pattern)) + "/os2.ini";
    setenv("USER_INI", profileFile.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static char program[] = "varek";
    char* argv[] = { program, nullptr };
    hab = WinInitialize(0);
    WinCreateMsgQueue(hab, 0);
    TakeStartupFile(1, argv);
    CreateMutexes();
    FUZZ_CHECK(InitMainWindow());
    dispatchQueued();
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(profileFile).parent_path()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    std::filesystem::remove(profileFile);
    CHAR szApp[CCHTEXT];
    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szApp, szApp);
    for (const auto& entry : kEntries) {
        if (!input.ConsumeBool())
            continue;
        // Mostly the record's own size, else any size.
        size_t cb = input.ConsumeBool() ? entry.size : input.ConsumeIntegralInRange<size_t>(0, 2 * entry.size);
        std::vector<uint8_t> value = input.ConsumeBytes<uint8_t>(cb);
        value.resize(cb);
        // An empty value has a buffer too: no data at all would delete the
        // entry.
        value.reserve(1);
        FUZZ_CHECK(PrfWriteProfileData(HINI_USERPROFILE, szApp, entry.key, value.data(), cb));
    }

    szCurrentFile[0] = '\0';
    LoadSettings(WinWindowFromID(hwndFrame, FID_CLIENT));
    RestoreWindowPosition(hwndFrame);
    dispatchQueued();

    for (const ProgramSettings* output : { &programSettings, &otherProgramSettings }) {
        const CHAR* programs = reinterpret_cast<const CHAR*>(output);
        for (size_t offset = 0; offset < sizeof *output; offset += CCHTEXT)
            FUZZ_CHECK(isText(programs + offset));
    }
    FUZZ_CHECK(outputSettings.output == OUTPUT_DVI || outputSettings.output == OUTPUT_PDF);
    FUZZ_CHECK(editorList.count >= 0 && editorList.count <= MAXEDITORS);
    for (const CHAR* entry : editorList.entries)
        FUZZ_CHECK(isText(entry));
    FUZZ_CHECK(isText(editorList.current) && isText(szCurrentFile));
    return 0;
}
