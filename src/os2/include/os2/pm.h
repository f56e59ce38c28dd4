// SPDX-License-Identifier: GPL-2.0-or-later
// Presentation Manager: anchor block, message queue, windows, controls,
// dialogs, menus, accelerators, strings, pointers, message boxes, alarms.
#pragma once

#include "base.h"
#include "res.h"

// The shape of every window and dialog procedure passed to the calls below. The result is
// pointer-sized, so it can carry a pointer as well as a number; the MRFROM and FROMMR macros
// convert it.
typedef MRESULT(EXPENTRY* PFNWP)(HWND, ULONG, MPARAM, MPARAM);

// One message as WinGetMsg fills it in and WinDispatchMsg takes it. The first four fields are the
// arguments of the window procedure, in the same order.
typedef struct _QMSG {
    HWND hwnd;
    ULONG msg;
    MPARAM mp1;
    MPARAM mp2;
    ULONG time;
    POINTL ptl;
    ULONG reserved;
} QMSG, *PQMSG;

// The sizes come before the positions, and the vertical value before the horizontal one: the
// reverse of the x, y, cx, cy arguments of WinSetWindowPos. Set the fields by name when copying
// between the two.
typedef struct _SWP {
    ULONG fl;
    LONG cy;
    LONG cx;
    LONG y;
    LONG x;
    HWND hwndInsertBehind;
    HWND hwnd;
    ULONG ulReserved1;
    ULONG ulReserved2;
} SWP, *PSWP;

// Window messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ENABLE 0x0004
#define WM_SHOW 0x0005
#define WM_MOVE 0x0006
#define WM_SIZE 0x0007
#define WM_ACTIVATE 0x000D
#define WM_SETFOCUS 0x000F
#define WM_COMMAND 0x0020
#define WM_SYSCOMMAND 0x0021
// The low word of mp1 is the id of the item help is wanted for. The help manager compares it with
// the id of the associated window to tell help for the frame from help for a control.
#define WM_HELP 0x0022
#define WM_PAINT 0x0023
#define WM_TIMER 0x0024
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A
#define WM_CONTROL 0x0030
#define WM_INITDLG 0x003B
#define WM_UPDATEFRAME 0x0042
#define WM_SETICON 0x0043
#define WM_ERASEBACKGROUND 0x004F
#define WM_CHAR 0x007A
// Programs number their own messages from here up. The messages named in this header stay below
// it, the highest being LM_INSERTMULTITEMS at 0x01B5.
#define WM_USER 0x1000

// Sources of WM_COMMAND (SHORT1FROMMP(mp2)).
#define CMDSRC_PUSHBUTTON 1
// WM_HELP carries its source in the same place, and the help manager tests for this value to
// report HLPM_MENU.
#define CMDSRC_MENU 2
#define CMDSRC_ACCELERATOR 3
#define CMDSRC_OTHER 0

// Button messages and notifications.
#define BM_CLICK 0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYCHECK 0x0124
#define BM_SETCHECK 0x0125
#define BM_SETDEFAULT 0x0126
// Notification codes are unique only within one kind of control: 1 is also EN_SETFOCUS and
// LN_SELECT. A WM_CONTROL handler must know which control sent the code before it reads it.
#define BN_CLICKED 1
#define BN_DBLCLICKED 2

// Entry field messages and notifications.
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL 0x0141
#define EM_SETSEL 0x0142
#define EM_SETTEXTLIMIT 0x0143
#define EN_SETFOCUS 0x0001
#define EN_KILLFOCUS 0x0002
#define EN_CHANGE 0x0004

// List box messages and notifications.
#define LM_QUERYITEMCOUNT 0x0160
#define LM_INSERTITEM 0x0161
#define LM_SETTOPINDEX 0x0162
#define LM_DELETEITEM 0x0163
#define LM_SELECTITEM 0x0164
#define LM_QUERYSELECTION 0x0165
#define LM_SETITEMTEXT 0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
// mp1 is made with MPFROMITEMINDEX, because the low word cannot hold every index: for item 70,000
// it holds 4,464, while the upper half keeps the full number.
#define LM_QUERYITEMTEXT 0x0168
#define LM_SEARCHSTRING 0x016B
#define LM_QUERYTOPINDEX 0x016D
#define LM_DELETEALL 0x016E
#define LM_INSERTMULTITEMS 0x01B5
#define LN_SELECT 1
#define LN_SETFOCUS 2
#define LN_KILLFOCUS 3
#define LN_SCROLL 4
#define LN_ENTER 5
#define LIT_END (-1)
#define LIT_NONE (-1)
#define LIT_FIRST (-1)
#define LIT_MEMERROR (-2)
#define LIT_ERROR (-3)
// As an insert position -2 and -3 ask for sorting; as a result the same numbers are LIT_MEMERROR
// and LIT_ERROR. Only the direction of the value tells them apart.
#define LIT_SORTASCENDING (-2)
#define LIT_SORTDESCENDING (-3)
#define LSS_SUBSTRING 0x0001
#define LSS_PREFIX 0x0002
#define LSS_CASESENSITIVE 0x0004

// LM_INSERTMULTITEMS: mp1 points to this, mp2 to ulItemCount texts; the
// texts go in at lItemIndex, or each in its sorted place (LIT_SORT...).
typedef struct _LBOXINFO {
    // Signed, because the LIT_ positions are negative.
    LONG lItemIndex;
    ULONG ulItemCount;
    ULONG reserved;
    ULONG reserved2;
} LBOXINFO, *PLBOXINFO;

// Menu messages and item styles and attributes.
#define MM_INSERTITEM 0x0180
#define MM_SETITEMATTR 0x0192
#define MM_QUERYITEMATTR 0x0193
#define MIT_END (-1)
#define MIT_NONE (-1)
#define MIS_TEXT 0x0001
#define MIS_SEPARATOR 0x0004
#define MIS_SUBMENU 0x0010
// Such an item sends WM_SYSCOMMAND instead of WM_COMMAND, so its id is read as an SC_ value;
// MIS_HELP likewise makes it send WM_HELP.
#define MIS_SYSCOMMAND 0x0040
#define MIS_HELP 0x0080
#define MIA_CHECKED 0x2000
#define MIA_DISABLED 0x4000

// Window styles.
#define WS_VISIBLE 0x80000000UL
#define WS_DISABLED 0x40000000UL
#define WS_CLIPCHILDREN 0x20000000UL
#define WS_CLIPSIBLINGS 0x10000000UL
#define WS_PARENTCLIP 0x08000000UL
#define WS_SAVEBITS 0x04000000UL
#define WS_GROUP 0x00010000UL
#define WS_TABSTOP 0x00020000UL

// Button styles.
#define BS_PUSHBUTTON 0x0000
// The button kinds up to BS_AUTORADIOBUTTON are numbers, not bits: BS_RADIOBUTTON (3) equals
// BS_CHECKBOX | BS_AUTOCHECKBOX. Compare the kind as a whole; from BS_HELP on, each style is a bit
// of its own.
#define BS_CHECKBOX 0x0001
#define BS_AUTOCHECKBOX 0x0002
#define BS_RADIOBUTTON 0x0003
#define BS_AUTORADIOBUTTON 0x0004
#define BS_HELP 0x0100
#define BS_DEFAULT 0x0400
#define BS_NOPOINTERFOCUS 0x0800

// Static styles and text alignment.
#define SS_TEXT 0x0001
#define SS_GROUPBOX 0x0002
#define SS_ICON 0x0003
#define SS_FGNDFRAME 0x000A
// DT_LEFT and DT_TOP are 0 and cannot be tested with "&"; they hold when the other alignment bits
// of their direction are absent.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0100
#define DT_RIGHT 0x0200
#define DT_TOP 0x0000
#define DT_VCENTER 0x0400
#define DT_BOTTOM 0x0800
#define DT_MNEMONIC 0x2000
#define DT_WORDBREAK 0x4000

// Entry field, list box and combination box styles.
#define ES_LEFT 0x0000
#define ES_AUTOSCROLL 0x0004
#define ES_MARGIN 0x0008
#define ES_READONLY 0x0020
#define LS_HORZSCROLL 0x0008
#define CBS_SIMPLE 0x0001

// Frame styles and frame creation flags.
#define FS_NOBYTEALIGN 0x0010
#define FS_DLGBORDER 0x0080
#define FS_BORDER 0x0100
#define FCF_TITLEBAR 0x00000001UL
#define FCF_SYSMENU 0x00000002UL
#define FCF_MENU 0x00000004UL
#define FCF_SIZEBORDER 0x00000008UL
#define FCF_MINBUTTON 0x00000010UL
#define FCF_MAXBUTTON 0x00000020UL
// The FCF_ and FS_ flags do not share values: 0x0100 is a dialog border here but FS_BORDER among
// the frame styles, so one set cannot stand in for the other.
#define FCF_DLGBORDER 0x00000100UL
#define FCF_BORDER 0x00000200UL
#define FCF_SHELLPOSITION 0x00000400UL
#define FCF_TASKLIST 0x00000800UL
#define FCF_NOBYTEALIGN 0x00001000UL
#define FCF_ICON 0x00004000UL
#define FCF_ACCELTABLE 0x00008000UL

// Frame control ids.
#define FID_SYSMENU 0x8002
#define FID_TITLEBAR 0x8003
#define FID_MINMAX 0x8004
#define FID_MENU 0x8005
// The help manager looks for this child to find who answers its questions, and asks the window
// itself when there is none.
#define FID_CLIENT 0x8008

// System commands.
#define SC_MINIMIZE 0x8002
#define SC_CLOSE 0x8004
#define SC_RESTORE 0x8008
// The help manager's hook answers this command and the next two for a window with an associated
// instance, and leaves other system commands unhandled.
#define SC_HELPKEYS 0x8012
#define SC_HELPINDEX 0x8013
#define SC_HELPEXTENDED 0x8014

#define DID_OK 1
#define DID_CANCEL 2
// In a ULONG result this is 65,535, which does not equal -1; compare with the name. The same goes
// for MBID_ERROR.
#define DID_ERROR 0xFFFF

// Class styles.
#define CS_SIZEREDRAW 0x00000004UL

// Window classes of the built-in controls.
#define WC_FRAME "#1"
#define WC_COMBOBOX "#2"
#define WC_BUTTON "#3"
#define WC_MENU "#4"
#define WC_STATIC "#5"
#define WC_ENTRYFIELD "#6"
#define WC_LISTBOX "#7"

// Presentation parameters.
#define PP_FOREGROUNDCOLOR 1
#define PP_BACKGROUNDCOLOR 3
#define PP_FONTNAMESIZE 15

// Special window handles.
#define HWND_DESKTOP ((HWND)1)
// As a parent this makes a window that takes messages but is not shown; help instances are created
// this way.
#define HWND_OBJECT ((HWND)2)
#define HWND_TOP ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

// WinSetWindowPos flags.
#define SWP_SIZE 0x0001
#define SWP_MOVE 0x0002
#define SWP_ZORDER 0x0004
#define SWP_SHOW 0x0008
#define SWP_HIDE 0x0010
#define SWP_ACTIVATE 0x0080
#define SWP_MINIMIZE 0x0400
#define SWP_RESTORE 0x1000

// System values.
#define SV_CXSCREEN 20
#define SV_CYSCREEN 21

// WinQueryWindow.
#define QW_PARENT 5
#define QW_OWNER 6

// Accelerators.
#define AF_CHAR 0x0001
#define AF_VIRTUALKEY 0x0002
#define AF_SHIFT 0x0008
#define AF_CONTROL 0x0010
#define AF_ALT 0x0020
#define VK_BACKSPACE 0x05
#define VK_TAB 0x06
// The main Enter key; VK_ENTER is the one on the numeric keypad, so code that waits for Enter
// usually needs both.
#define VK_NEWLINE 0x08
#define VK_ESC 0x0F
#define VK_SPACE 0x10
#define VK_ENTER 0x1E
#define VK_F1 0x20
#define VK_F2 0x21
#define VK_F3 0x22
#define VK_F4 0x23

// Message boxes.
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_YESNO 0x0004
#define MB_ENTER 0x0007
#define MB_ICONQUESTION 0x0010
#define MB_ICONEXCLAMATION 0x0020
#define MB_ICONASTERISK 0x0030
#define MB_ICONHAND 0x0040
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_MOVEABLE 0x4000
#define MBID_OK 1
#define MBID_CANCEL 2
#define MBID_YES 6
#define MBID_NO 7
#define MBID_ENTER 9
#define MBID_ERROR 0xFFFF

// Alarms.
#define WA_WARNING 0
#define WA_NOTE 1
#define WA_ERROR 2

// Colours.
#define RGB_WHITE 0x00FFFFFFUL
#define RGB_BLACK 0x00000000UL

// Errors of WinGetLastError.
#define PMERR_INVALID_HWND 0x1001
#define PMERR_INVALID_PARAMETER 0x1002
#define PMERR_RESOURCE_NOT_FOUND 0x1003
#define PMERR_NO_MSG_QUEUE 0x1004
#define PMERR_MSG_QUEUE_ALREADY_EXISTS 0x1005
#define PMERR_INVALID_CLASS 0x1006
#define PMERR_WRONG_THREAD 0x1007

// Comes first: its handle is needed for WinCreateMsgQueue, and the queue must exist before windows
// are made. At the end the queue is destroyed before WinTerminate.
HAB APIENTRY WinInitialize(ULONG flOptions);
BOOL APIENTRY WinTerminate(HAB hab);
HMQ APIENTRY WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL APIENTRY WinDestroyMsgQueue(HMQ hmq);
// Returns FALSE when it takes WM_QUIT, which is what ends a message loop.
BOOL APIENTRY WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
MRESULT APIENTRY WinDispatchMsg(HAB hab, PQMSG pqmsg);
// Returns before the message is handled, so whatever mp1 or mp2 points to must outlive the call.
// WinSendMsg waits and returns the procedure's result.
BOOL APIENTRY WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT APIENTRY WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT APIENTRY WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
// Posts WM_TIMER (mp1: the timer's id) to the window each time the timeout
// (milliseconds) has passed, until stopped; starting a running timer again
// restarts it. GUI thread; returns the id, 0 on failure.
ULONG APIENTRY WinStartTimer(HAB hab, HWND hwnd, ULONG idTimer, ULONG dtTimeout);
BOOL APIENTRY WinStopTimer(HAB hab, HWND hwnd, ULONG idTimer);
ERRORID APIENTRY WinGetLastError(HAB hab);

BOOL APIENTRY WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
MRESULT APIENTRY WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
BOOL APIENTRY WinDestroyWindow(HWND hwnd);
HWND APIENTRY WinWindowFromID(HWND hwndParent, ULONG id);
HWND APIENTRY WinQueryWindow(HWND hwnd, LONG cmd);
LONG APIENTRY WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCHAR pchBuffer);
// The length leaves out the terminator; a buffer for WinQueryWindowText needs one more byte.
LONG APIENTRY WinQueryWindowTextLength(HWND hwnd);
BOOL APIENTRY WinSetWindowText(HWND hwnd, PCSZ pszText);
BOOL APIENTRY WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG APIENTRY WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG lMaxText, PSZ pszText);
BOOL APIENTRY WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL APIENTRY WinIsWindowEnabled(HWND hwnd);
BOOL APIENTRY WinIsWindowVisible(HWND hwnd);
BOOL APIENTRY WinShowWindow(HWND hwnd, BOOL fShow);
BOOL APIENTRY WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND APIENTRY WinQueryFocus(HWND hwndDesktop);
HWND APIENTRY WinQueryActiveWindow(HWND hwndDesktop);
BOOL APIENTRY WinQueryWindowPos(HWND hwnd, PSWP pswp);
BOOL APIENTRY WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy, ULONG fl);
LONG APIENTRY WinQuerySysValue(HWND hwndDesktop, LONG iSysValue);

HWND APIENTRY WinLoadDlg(
    HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
// Runs the dialog until WinDismissDlg is called and returns the usResult given there, whereas
// WinLoadDlg returns the dialog's handle at once.
ULONG APIENTRY WinDlgBox(
    HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod, ULONG idDlg, PVOID pCreateParams);
BOOL APIENTRY WinDismissDlg(HWND hwndDlg, ULONG usResult);
// Dialog procedures pass on what they do not handle to this, not to WinDefWindowProc.
MRESULT APIENTRY WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND APIENTRY WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
HACCEL APIENTRY WinLoadAccelTable(HAB hab, HMODULE hmod, ULONG idAccelTable);
BOOL APIENTRY WinSetAccelTable(HAB hab, HACCEL haccel, HWND hwndFrame);
LONG APIENTRY WinLoadString(HAB hab, HMODULE hmod, ULONG id, LONG cchMax, PSZ pchBuffer);
HPOINTER APIENTRY WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

// Returns an MBID_ value, not a BOOL: MBID_CANCEL (2) and MBID_NO (7) are non-zero as well, so
// compare with the expected answer.
ULONG APIENTRY WinMessageBox(
    HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);
BOOL APIENTRY WinAlarm(HWND hwndDesktop, ULONG rgfType);
