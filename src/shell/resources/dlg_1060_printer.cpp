// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1060: the printer choice.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Lays out a small dialog that pairs two printer names with two radio buttons; the name fields
// start empty and PrinterDlgProc fills them from the settings. The frame's leading 7 counts the
// rows after it.
const DLGTITEM aPrinterDialogItems[] = {
    { 7, WC_FRAME, "Choose printer", DLGFRAME_STYLE, 27, 29, 172, 63, IDD_PRINTER, DLGFRAME_FLAGS, nullptr, 0 },
    { 0, WC_STATIC, nullptr, STY_FRAMELINE, 7, 25, 157, 30, 256, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STY_TEXTRIGHT, 12, 43, 67, 8, IDT_PRINTER1NAME, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STY_TEXTRIGHT, 12, 29, 67, 8, IDT_PRINTER2NAME, 0, nullptr, 0 },
    { 0, WC_BUTTON, "(Printer~1)", STY_RADIO, 93, 42, 66, 10, IDB_PRINTER1, 0, nullptr, 0 },
    { 0, WC_BUTTON, "(Printer~2)", STY_RADIO, 93, 28, 66, 10, IDB_PRINTER2, 0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 9, 4, 61, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 96, 4, 61, 13, IDB_PRINTERHELP, 0, nullptr, 0 },
};
// Gives 8, the frame and its seven controls, and follows the array by itself, unlike the 7 in the
// frame row.
const USHORT cPrinterDialogItems = sizeof aPrinterDialogItems / sizeof aPrinterDialogItems[0];
