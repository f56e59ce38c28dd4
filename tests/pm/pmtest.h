// SPDX-License-Identifier: GPL-2.0-or-later
// Shared parts of the PM tests: the anchor block and queue of the test
// program, a recording client class, and a loop with a watchdog.
#pragma once

#include "support/sequence.h"

#include <os2/os2.h>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#define CLIENT_CLASS "TESTCLIENT"
#define ID_MAINFRAME 1111
#define ID_MAINFRAME_TEMPLATE 1000
#define ID_MENU 1112
#define ID_TESTDIALOG 2000
#define ID_INNERDIALOG 2001
#define ID_ENTRY 100
#define ID_HELPBUTTON 101
#define ID_LIST 102
#define ID_COMBO 103
#define ID_RADIO1 104
#define ID_RADIO2 105

namespace pmtest {

extern HAB hab;

// One message as a window procedure saw it.
using Seen = support::Message;

// Every message that reached CLIENT_CLASS windows or the recording dialog
// procedure, apart from WM_CREATE/WM_DESTROY noise the test did not ask for.
std::vector<Seen>& seen();
void clearSeen();

// Called first by the client procedure; returns true when it handled the message.
extern std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> clientHook;

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// A dialog procedure that records like the client and leaves the rest to
// WinDefDlgProc.
extern std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> dialogHook;
MRESULT EXPENTRY RecordingDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Runs dialog `id` with WinDlgBox; script(dialog) runs inside its loop once
// WM_INITDLG has been handled. A watchdog dismisses it with 999 after ten seconds.
ULONG runDialog(ULONG id, HWND owner, const std::function<void(HWND)>& script, PVOID createParams = nullptr);

// Dispatches PM messages and Qt events until done() holds; false when the
// watchdog (seconds) ran out first.
bool runUntil(const std::function<bool()>& done, int seconds = 10);

// Runs until a message with this number has been seen.
bool runUntilSeen(ULONG msg, int seconds = 10);

// Loads template 1000 and returns the frame; the client is FID_CLIENT.
HWND loadMainWindow();

// The Qt widget of a PM window, for driving it with real input.
QWidget* widgetOf(HWND hwnd);

// Calls act() on the next visible top-level widget of the given class name
// once it is shown (a message box, a dialog), from inside the running loop.
void whenShown(const char* className, std::function<void(QWidget*)> act);

// The lines the trace wrote since the last call, for the channels enabled.
std::vector<std::string> traceLines();
void enableTrace(const char* channels);

} // namespace pmtest
