// SPDX-License-Identifier: GPL-2.0-or-later
// The session window lookup and the simulated drop: every field of the drag
// item, the drive A and B rule, and the DRAGINFO's life until the receiver
// ends the conversation.
#include "jobs/jobs.h"
#include "preview/previewtest.h"

#include "pm/create.h"
#include "preview/preview.h"
#include "resources/ids.h"

#include <cstring>
#include <string>
#include <vector>

using previewtest::PreviewTest;

namespace {

// Where a drop lands: a frame with a client that keeps what DM_DROP brought.
struct Received {
    PDRAGINFO info = nullptr;
    DRAGINFO record {};
    DRAGITEM item {};
};
Received received;

MRESULT EXPENTRY TargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    if (msg == DM_DROP) {
        received.info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
        received.record = *received.info;
        std::memcpy(&received.item, received.info + 1, sizeof received.item);
    }
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string str(HSTR handle)
{
    CHAR text[300] = "";
    DrgQueryStrName(handle, sizeof text, text);
    return text;
}

class Drop : public PreviewTest {
protected:
    void SetUp() override
    {
        PreviewTest::SetUp();
        static bool registered = WinRegisterClass(hab, "DROPTARGET", TargetProc, 0, 0);
        ASSERT_TRUE(registered);
        os2::pm::CreateParams frame;
        frame.className = WC_FRAME;
        frame.text = "dvipm";
        target_ = os2::pm::createWindow(frame);
        os2::pm::CreateParams clientParams;
        clientParams.parent = target_;
        clientParams.className = "DROPTARGET";
        clientParams.id = FID_CLIENT;
        os2::pm::createWindow(clientParams);
        received = {};
    }
    void TearDown() override
    {
        WinDestroyWindow(target_);
        // The platform ends every drop's conversation; the target here ends
        // none, so the test does, for each drop. Ends beyond them change
        // nothing.
        for (; dropped_ > 0; --dropped_)
            EndDropConversation(hab, client(), MPVOID, MPVOID);
        EndDropConversation(hab, client(), MPVOID, MPVOID);
    }

    // Drops the file and returns what the target got.
    Received drop(const char* file)
    {
        received = {};
        EXPECT_TRUE(DropFileOnWindow(file, target_));
        ++dropped_;
        drain();
        return received;
    }

    static std::string previewMark()
    {
        CHAR mark[CCHTEXT] = "";
        WinQueryDlgItemText(client(), IDT_PREVIEW, sizeof mark, mark);
        return mark;
    }

    static void setPreviewRunning(bool running)
    {
        DosRequestMutexSem(aJobs[IX_PREVIEW].hmtx, SEM_INDEFINITE_WAIT);
        aJobs[IX_PREVIEW].slot.idSession = running ? previewtest::kNoSuchSession : 0;
        DosReleaseMutexSem(aJobs[IX_PREVIEW].hmtx);
    }

    HWND target_ = NULLHANDLE;
    int dropped_ = 0;
};

TEST_F(Drop, TheDragItemNamesTheFileAsAFolderWould)
{
    Received r = drop("C:/DOCS/PAPER.DVI");
    ASSERT_TRUE(r.info) << "DM_DROP reaches the frame's client";
    EXPECT_EQ(r.record.cditem, 1);
    EXPECT_EQ(r.record.usOperation, DO_DEFAULT);
    EXPECT_EQ(r.record.hwndSource, NULLHANDLE);
    EXPECT_EQ(r.record.xDrop, 0);
    EXPECT_EQ(r.record.yDrop, 0);

    const DRAGITEM& item = r.item;
    EXPECT_EQ(item.hwndItem, client()) << "the shell's client hears the end of the conversation";
    EXPECT_EQ(item.ulItemID, 1u);
    EXPECT_EQ(str(item.hstrType), "Unknown");
    EXPECT_EQ(str(item.hstrRMF), "<DRM_OS2FILE,DRF_UNKNOWN>");
    EXPECT_EQ(str(item.hstrContainerName), "C:\\DOCS\\");
    EXPECT_EQ(str(item.hstrSourceName), "PAPER.DVI");
    EXPECT_EQ(item.hstrTargetName, item.hstrSourceName);
    EXPECT_EQ(item.cxOffset, 0);
    EXPECT_EQ(item.cyOffset, 0);
    EXPECT_EQ(item.fsControl, 0);
    EXPECT_EQ(item.fsSupportedOps, DO_COPYABLE | DO_MOVEABLE);
}

TEST_F(Drop, FilesOnDrivesAAndBAreOnRemovableMedia)
{
    struct Case {
        const char* file;
        USHORT fsControl;
        const char* container;
    } cases[] = {
        { "A:/X.DVI", DC_REMOVEABLEMEDIA, "A:\\" },
        { "b:\\TEX\\Y.DVI", DC_REMOVEABLEMEDIA, "b:\\TEX\\" },
        { "C:/A/B.DVI", 0, "C:\\A\\" },
        { "D:/Z.DVI", 0, "D:\\" },
        { "PAPER.DVI", 0, "" },
    };
    for (const Case& c : cases) {
        Received r = drop(c.file);
        ASSERT_TRUE(r.info) << c.file;
        EXPECT_EQ(r.item.fsControl, c.fsControl) << c.file;
        EXPECT_EQ(str(r.item.hstrContainerName), c.container) << c.file;
    }
}

TEST_F(Drop, TheEndOfTheConversationFreesTheLatestDrop)
{
    PDRAGINFO first = drop("C:/DOCS/ONE.DVI").info;
    PDRAGINFO second = drop("C:/DOCS/TWO.DVI").info;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);

    EXPECT_FALSE(EndDropConversation(hab, client(), MPFROMLONG(1), MPFROMLONG(DMFL_TARGETSUCCESSFUL)));
    EXPECT_FALSE(DrgFreeDraginfo(second)) << "the second DRAGINFO is freed";
    EXPECT_TRUE(DrgFreeDraginfo(first)) << "the first one is the receiver's to keep";

    EXPECT_FALSE(EndDropConversation(hab, client(), MPVOID, MPVOID));
    EXPECT_TRUE(trace("msgbox").empty()) << "an end without a drop frees nothing";
}

// The reload marks the previewer "x" when it drops. A drop the previewer did
// not take, refused or not answered in time, leaves it on its old pages, and
// its mark says so again; of drops ended in turn, the latest decides.
TEST_F(Drop, APreviewerThatDidNotTakeTheLatestDropIsMarkedOutOfDate)
{
    const ULONG ok = DMFL_TARGETSUCCESSFUL, failed = DMFL_TARGETFAIL;
    struct Case {
        std::vector<ULONG> ends; // one drop each, ended in this order
        bool running;
        const char* mark;
    } cases[] = {
        { { failed }, true, "!" },
        { { ok }, true, "x" },
        { { failed, ok }, true, "x" },
        { { ok, failed }, true, "!" },
        { { failed, failed }, true, "!" },
        { { failed }, false, "-" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.ends) + (c.running ? " running" : " ended"));
        setPreviewRunning(c.running);
        WinSetDlgItemText(client(), IDT_PREVIEW, c.running ? "x" : "-");
        for (size_t i = 0; i < c.ends.size(); ++i)
            ASSERT_TRUE(drop("C:/DOCS/PAPER.DVI").info);
        for (size_t i = 0; i < c.ends.size(); ++i) {
            if (i > 0) {
                EXPECT_EQ(previewMark(), c.running ? "x" : "-") << "a later drop is still open";
            }
            // As the main window answers the end.
            if (EndDropConversation(hab, client(), MPFROMLONG(1), MPFROMLONG(c.ends[i])))
                MarkOutOfDate(FALSE, FALSE, TRUE, FALSE);
            --dropped_;
        }
        EXPECT_EQ(previewMark(), c.mark);
    }
    setPreviewRunning(false);
}

TEST_F(Drop, AFailedFreeIsReported)
{
    PDRAGINFO info = drop("C:/DOCS/PAPER.DVI").info;
    ASSERT_TRUE(info);
    ASSERT_TRUE(DrgFreeDraginfo(info)); // behind the shell's back

    EndDropConversation(hab, client(), MPVOID, MPVOID);
    auto boxes = trace("msgbox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].mentions("text", "OS2-Error: 4098  ( Line: ")) << boxes[0];
    EXPECT_TRUE(boxes[0].mentions("text", ", File vareku )")) << boxes[0];

    EndDropConversation(hab, client(), MPVOID, MPVOID);
    EXPECT_EQ(trace("msgbox").size(), 1u) << "the reference was cleared all the same";
}

TEST_F(Drop, NoSessionNoWindow)
{
    EXPECT_EQ(FindSessionWindow(0), NULLHANDLE);
    // Without a display the switch list holds the shell's own frames, which
    // belong to no session.
    EXPECT_EQ(FindSessionWindow(1), NULLHANDLE);
    EXPECT_FALSE(ReloadPreviewByDrop(1, "C:/DOCS/PAPER.DVI"));
    drain();
    EXPECT_FALSE(received.info);
}

} // namespace
