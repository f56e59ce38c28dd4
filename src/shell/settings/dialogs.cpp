// SPDX-License-Identifier: GPL-2.0-or-later
// The settings dialogs. None keeps a working copy: OK writes straight into
// the settings, which reach the profile only through Save settings.
#include "settings/dialogs.h"

#include <cstring>
#include <iterator>

#include "core/files.h"
#include "core/globals.h"
#include "core/status.h"
#include "resources/ids.h"
#include "settings/settings.h"

// An entry field of a dialog and the settings field it edits.
struct FIELDMAP {
    USHORT id;
    // Points straight into programSettings, so writing through it changes the live setting. The
    // target must have room for CCHTEXT characters, the size the dialogs copy with.
    CHAR* pszField;
};

// Fills the entry fields from the settings when a dialog opens; OK goes through the same map in
// the other direction.
static VOID SetEntryFields(HWND hwnd, const FIELDMAP* pFields, ULONG cFields)
{
    for (ULONG i = 0; i < cFields; i++) {
        // The limit has to come before the text: a PM entry field starts with a limit of 32
        // characters, too short for many paths.
        WinSendDlgItemMsg(hwnd, pFields[i].id, EM_SETTEXTLIMIT, MPFROMSHORT(CCHTEXT), MPVOID);
        WinSetDlgItemText(hwnd, pFields[i].id, pFields[i].pszField);
    }
}

// The program paths in the order in which OK checks them.
static const FIELDMAP aProgramFields[] = {
    { IDE_TEXPROGRAM, programSettings.texProgram },
    { IDE_BIGTEXPROGRAM, programSettings.bigTexProgram },
    { IDE_PREVIEWERPROGRAM, programSettings.previewerProgram },
    { IDE_PRINTERPROGRAM, programSettings.printerProgram },
    { IDE_MORVILPROGRAM, programSettings.morvilProgram },
    { IDE_SABRELPROGRAM, programSettings.sabrelProgram },
};

// Edits the program paths. OK takes them one by one in table order through a local buffer, and a
// path reaches the settings only after its check; the first failure stops the loop and leaves the
// dialog open.
MRESULT EXPENTRY ProgramsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        SetEntryFields(hwnd, aProgramFields, std::size(aProgramFields));
        // At WM_INITDLG mp2 is the creation parameter, the address of the help instance handle.
        AssociateDialogHelp(hwnd, mp2);
        // FALSE tells PM that the focus was not moved, so it sets the initial focus itself.
        return MRFROMSHORT(FALSE);

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            // Each path that passes is stored at once, also when a later
            // one fails; the check has told the user what is wrong.
            for (const FIELDMAP& field : aProgramFields) {
                CHAR szText[CCHTEXT];
                WinQueryDlgItemText(hwnd, field.id, sizeof szText, szText);
                TakeTypedLinuxPath(szText);
                // The text goes back into the field because TakeTypedLinuxPath may have changed
                // it; the user then sees the path that is really checked.
                WinSetDlgItemText(hwnd, field.id, szText);
                if (!CheckFileExists(szText)) {
                    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwnd, field.id));
                    // Returning here, instead of breaking out to WinDefDlgProc, keeps the dialog
                    // open, since the default handling of WM_COMMAND would close it. If the
                    // previewer's path fails, both TeX paths are already stored and the last three
                    // are not yet looked at.
                    return MRFROMSHORT(0);
                }
                strcpy(field.pszField, szText);
            }
            WinDismissDlg(hwnd, 1);
            return MRFROMSHORT(0);
        // Cancel drops what is still in the fields, but does not take back paths that an earlier,
        // failed OK has stored.
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// The templates and printer names in the order in which OK stores them.
static const FIELDMAP aArgumentFields[] = {
    { IDE_TEXARGS, programSettings.texArgs },
    { IDE_LATEXARGS, programSettings.latexArgs },
    { IDE_BIGTEXARGS, programSettings.bigTexArgs },
    { IDE_BIGLATEXARGS, programSettings.bigLatexArgs },
    { IDE_PREVIEWERARGS, programSettings.previewerArgs },
    { IDE_PRINTER1ARGS, programSettings.printer1Args },
    { IDE_PRINTER1NAME, programSettings.printer1Name },
    { IDE_PRINTER2ARGS, programSettings.printer2Args },
    { IDE_PRINTER2NAME, programSettings.printer2Name },
    { IDE_MORVILARGS, programSettings.morvilArgs },
    { IDE_SABRELARGS, programSettings.sabrelArgs },
};

// The program paths shown beside the templates.
static const FIELDMAP aArgumentPaths[] = {
    { IDT_ARGTEX, programSettings.texProgram },
    { IDT_ARGLATEX, programSettings.texProgram },
    { IDT_ARGBIGTEX, programSettings.bigTexProgram },
    { IDT_ARGBIGLATEX, programSettings.bigTexProgram },
    { IDT_ARGPREVIEWER, programSettings.previewerProgram },
    { IDT_ARGPRINTER, programSettings.printerProgram },
    { IDT_ARGMORVIL, programSettings.morvilProgram },
    { IDT_ARGSABREL, programSettings.sabrelProgram },
};

// Edits the argument templates and printer names. Unlike the program paths they are not checked,
// so OK copies every field directly into the settings and closes.
MRESULT EXPENTRY ArgumentsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // These fields are only shown and never read back. The TeX path appears twice, beside the
        // TeX and the LaTeX template, and the Big TeX path likewise.
        for (const FIELDMAP& path : aArgumentPaths)
            WinSetDlgItemText(hwnd, path.id, path.pszField);
        SetEntryFields(hwnd, aArgumentFields, std::size(aArgumentFields));
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(FALSE);

    case WM_COMMAND:
        switch (SHORT1FROMMP(mp1)) {
        case DID_OK:
            // An empty template is a valid choice: the program gets no
            // arguments.
            for (const FIELDMAP& field : aArgumentFields)
                WinQueryDlgItemText(hwnd, field.id, CCHTEXT, field.pszField);
            WinDismissDlg(hwnd, 1);
            return MRFROMSHORT(0);
        case DID_CANCEL:
            WinDismissDlg(hwnd, 0);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Esc reaches WinDefDlgProc as DID_CANCEL and closes these two dialogs
// without a change.
MRESULT EXPENTRY PrinterDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // Any stored choice other than 1 selects Printer 2, so one button is set even when the
        // profile holds an odd value.
        WinSendDlgItemMsg(
            hwnd, optionSettings.printerChoice == 1 ? IDB_PRINTER1 : IDB_PRINTER2, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
        WinSetDlgItemText(hwnd, IDT_PRINTER2NAME, programSettings.printer2Name);
        WinSetDlgItemText(hwnd, IDT_PRINTER1NAME, programSettings.printer1Name);
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(FALSE);

    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            // Asking one button is enough: if Printer 1 is not checked, the choice is 2.
            BOOL fPrinter1 = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDB_PRINTER1, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
            optionSettings.printerChoice = fPrinter1 ? 1 : 2;
            WinDismissDlg(hwnd, 1);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

// Edits two independent options: the TeX variant and the output format. Both are read from the
// buttons only on OK, so closing with Esc leaves them as they were.
MRESULT EXPENTRY TexOptionsDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2)
{
    switch (msg) {
    case WM_INITDLG:
        // Only 0 means TeX; every other value shows as BigTeX and is stored as 1 on the next OK.
        WinSendDlgItemMsg(hwnd, optionSettings.texVariant == 0 ? IDB_VARIANTTEX : IDB_VARIANTBIGTEX, BM_SETCHECK,
            MPFROMSHORT(1), MPVOID);
        WinSendDlgItemMsg(
            hwnd, IDB_OUTPUTPDF, BM_SETCHECK, MPFROMSHORT(outputSettings.output == OUTPUT_PDF ? 1 : 0), MPVOID);
        AssociateDialogHelp(hwnd, mp2);
        return MRFROMSHORT(FALSE);

    case WM_COMMAND:
        if (SHORT1FROMMP(mp1) == DID_OK) {
            BOOL fTex = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDB_VARIANTTEX, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
            // 0 and 1 are the values that aVariantKeywords in load.cpp gives to TEX and BIGTEX;
            // the two places must agree.
            optionSettings.texVariant = fTex ? 0 : 1;
            BOOL fPdf = SHORT1FROMMR(WinSendDlgItemMsg(hwnd, IDB_OUTPUTPDF, BM_QUERYCHECK, MPVOID, MPVOID)) != 0;
            // The variant is assigned directly, but the output format is handed to ChooseOutput,
            // so outputSettings is not written here.
            ChooseOutput(fPdf ? OUTPUT_PDF : OUTPUT_DVI);
            WinDismissDlg(hwnd, 1);
            return MRFROMSHORT(0);
        }
        break;
    }
    return WinDefDlgProc(hwnd, msg, mp1, mp2);
}
