// Shared parts of the PM tests: the anchor block and queue of the test
// program, a recording client class, and a loop with a watchdog.
#pragma once

#include <os2/os2.h>

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#define CLIENT_CLASS "TESTCLIENT"
#define ID_MAINFRAME 1111
#define ID_MAINFRAME_TEMPLATE 1000
#define ID_MENU 1112

namespace pmtest {

extern HAB hab;

// One message as a window procedure saw it.
struct Seen {
    HWND hwnd;
    ULONG msg;
    ULONG mp1;
    ULONG mp2;
    bool operator==(const Seen&) const = default;
};

// Every message that reached CLIENT_CLASS windows or the recording dialog
// procedure, apart from WM_CREATE/WM_DESTROY noise the test did not ask for.
std::vector<Seen>& seen();
void clearSeen();

// Called first by the client procedure; returns true when it handled the message.
extern std::function<bool(HWND, ULONG, MPARAM, MPARAM, MRESULT&)> clientHook;

MRESULT EXPENTRY RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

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
