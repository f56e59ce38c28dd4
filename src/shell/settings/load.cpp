// SPDX-License-Identifier: GPL-2.0-or-later
// LoadSettings: the start-up file, the settings from the profile or their
// defaults, and the options shown in the main window.
#include <stdio.h>
#include <string.h>

#include "core/files.h"
#include "core/globals.h"
#include "core/status.h"
#include "resources/ids.h"
#include "settings/profile.h"
#include "settings/settings.h"

namespace {

// Each text field of ProgramSettings with the string that holds its default.
const struct {
    CHAR (ProgramSettings::*pField)[CCHTEXT];
    ULONG idString;
} aProgramDefaults[] = {
    { &ProgramSettings::texProgram, IDS_DEFTEXPROGRAM },
    { &ProgramSettings::bigTexProgram, IDS_DEFBIGTEXPROGRAM },
    { &ProgramSettings::previewerProgram, IDS_DEFPREVIEWERPROGRAM },
    { &ProgramSettings::printerProgram, IDS_DEFPRINTERPROGRAM },
    { &ProgramSettings::sabrelProgram, IDS_DEFSABRELPROGRAM },
    { &ProgramSettings::morvilProgram, IDS_DEFMORVILPROGRAM },
    { &ProgramSettings::texArgs, IDS_DEFTEXARGS },
    { &ProgramSettings::latexArgs, IDS_DEFLATEXARGS },
    { &ProgramSettings::bigTexArgs, IDS_DEFBIGTEXARGS },
    { &ProgramSettings::bigLatexArgs, IDS_DEFBIGLATEXARGS },
    { &ProgramSettings::previewerArgs, IDS_DEFPREVIEWERARGS },
    { &ProgramSettings::printer1Args, IDS_DEFPRINTER1ARGS },
    { &ProgramSettings::printer2Args, IDS_DEFPRINTER2ARGS },
    { &ProgramSettings::sabrelArgs, IDS_DEFSABRELARGS },
    { &ProgramSettings::morvilArgs, IDS_DEFMORVILARGS },
    { &ProgramSettings::printer1Name, IDS_DEFPRINTER1NAME },
    { &ProgramSettings::printer2Name, IDS_DEFPRINTER2NAME },
};
static_assert(sizeof aProgramDefaults / sizeof aProgramDefaults[0] == sizeof(ProgramSettings) / CCHTEXT);

struct Keyword {
    PCSZ pszText;
    SHORT value;
};

const Keyword aFormatKeywords[] = { { "TEX", 0 }, { "LATEX", 1 } };
const Keyword aVariantKeywords[] = { { "TEX", 0 }, { "BIGTEX", 1 } };
const Keyword aPrinterKeywords[] = { { "DRUCKER1", 1 }, { "DRUCKER2", 2 } };
const Keyword aMinMaxKeywords[] = { { "OFF", 0 }, { "ON", 1 } };
const Keyword aUpdateKeywords[] = { { "OFF", 0 }, { "RESTART", 2 }, { "DRAG&DROP", 1 } };

// An option's default: the value of the first keyword that is the whole
// default string, case and all.
template <size_t N> SHORT OptionDefault(ULONG idString, const Keyword (&aKeywords)[N], SHORT noMatch)
{
    WinLoadString(hab, NULLHANDLE, idString, sizeof szScratch, szScratch);
    for (const Keyword& keyword : aKeywords)
        if (strcmp(szScratch, keyword.pszText) == 0)
            return keyword.value;
    return noMatch;
}

BOOL IsText(const CHAR* pchField)
{
    return memchr(pchField, '\0', CCHTEXT) != nullptr;
}

// The profile may hold anything; a record whose texts do not end inside
// their fields, or whose editor count is out of range, counts as absent.
BOOL IsValid(const ProgramSettings& programs)
{
    for (const auto& entry : aProgramDefaults)
        if (!IsText(programs.*entry.pField))
            return FALSE;
    return TRUE;
}

BOOL IsValid(const EditorList& editors)
{
    if (editors.count < 0 || editors.count > MAXEDITORS || !IsText(editors.current))
        return FALSE;
    for (const CHAR* pchEntry : editors.entries)
        if (!IsText(pchEntry))
            return FALSE;
    return TRUE;
}

// The rejected name follows the message on a line of its own, and the
// reason, when there is one, follows the name.
VOID RefuseStartupFile(PCSZ pszName, ULONG idReason)
{
    CHAR szMessage[2 * CCHMESSAGE];
    CHAR szReason[CCHTEXT] = "";

    WinLoadString(hab, NULLHANDLE, IDS_INVALIDPATH, CCHMESSAGE, szMessage);
    if (idReason)
        WinLoadString(hab, NULLHANDLE, idReason, sizeof szReason, szReason);
    size_t cch = strlen(szMessage);
    snprintf(szMessage + cch, sizeof szMessage - cch, "\r         %s%s", pszName, szReason);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, szMessage, szCaption, 0, BOX_ERROR);
}

// The current file: the command line's name in an existing drive and
// directory, fully qualified; otherwise the new file in the current
// directory.
VOID ResolveStartupFile(VOID)
{
    CHAR szName[CCHTEXT];
    CHAR szResolved[CCHTEXT];

    if (pszRefusedStartupFile) {
        RefuseStartupFile(pszRefusedStartupFile, idRefusalReason);
    } else if (szCurrentFile[0]) {
        strcpy(szName, szCurrentFile);
        if (ResolveFileName(szResolved, szName) == RESOLVE_FILE) {
            strcpy(szCurrentFile, szResolved);
            return;
        }
        // The resolver may have cut the name to its drive and directory.
        RefuseStartupFile(szName, 0);
    }
    // A current directory too long for a qualified name leaves the new file
    // relative to it.
    WinLoadString(hab, NULLHANDLE, IDS_NEWFILE, sizeof szName, szName);
    if (ResolveFileName(szResolved, szName) == RESOLVE_FILE)
        strcpy(szCurrentFile, szResolved);
    else
        WinLoadString(hab, NULLHANDLE, IDS_NEWFILE, sizeof szCurrentFile, szCurrentFile);
}

// Says which profile could not be read and why; what it could give is
// kept, the rest has its defaults.
VOID ReportProfileUnread(VOID)
{
    CHAR szMessage[3 * CCHMESSAGE];
    CHAR szReason[CCHMESSAGE];
    CHAR szProfile[2 * CCHMESSAGE] = "";
    CHAR szSystem[CCHTEXT];
    PRFPROFILE profile = { sizeof szProfile, szProfile, sizeof szSystem, szSystem };

    PrfQueryProfile(hab, &profile);
    WinLoadString(hab, NULLHANDLE, IDS_NOTREAD, sizeof szMessage, szMessage);
    WinLoadString(hab, NULLHANDLE, idProfileUnread == PMERR_PROFILE_LOCKED ? IDS_PROFILELOCKED : IDS_PROFILEUNREADABLE,
        sizeof szReason, szReason);
    size_t cch = strlen(szMessage);
    snprintf(szMessage + cch, sizeof szMessage - cch, "         %s\r         %s", szProfile, szReason);
    WinMessageBox(HWND_DESKTOP, HWND_DESKTOP, szMessage, szCaption, 0, BOX_WARNING);
}

VOID LoadProgramSettings(PCSZ pszApp)
{
    if (!QueryProgramSettings(pszApp, &programSettings))
        DefaultProgramSettings(&programSettings);
}

VOID LoadEditorList(PCSZ pszApp)
{
    EditorList editors;

    if (QueryRecord(pszApp, PRF_KEY_EDITORS, &editors, sizeof editors) && IsValid(editors))
        editorList = editors;
    else
        WinLoadString(hab, NULLHANDLE, IDS_DEFEDITOR, sizeof editorList.current, editorList.current);
}

VOID LoadOptionSettings(PCSZ pszApp)
{
    if (!QueryRecord(pszApp, PRF_KEY_OPTIONS, &optionSettings, sizeof optionSettings))
        DefaultOptionSettings(&optionSettings);
}

} // namespace

BOOL QueryProgramSettings(PCSZ pszApp, ProgramSettings* pPrograms, PCSZ pszKey)
{
    ProgramSettings programs;

    if (!QueryRecord(pszApp, pszKey, &programs, sizeof programs) || !IsValid(programs))
        return FALSE;
    *pPrograms = programs;
    return TRUE;
}

VOID DefaultProgramSettings(ProgramSettings* pPrograms)
{
    for (const auto& entry : aProgramDefaults)
        WinLoadString(hab, NULLHANDLE, entry.idString, CCHTEXT, pPrograms->*entry.pField);
}

VOID DefaultOptionSettings(OptionSettings* pOptions)
{
    pOptions->format = OptionDefault(IDS_DEFFORMAT, aFormatKeywords, 0);
    pOptions->texVariant = OptionDefault(IDS_DEFTEXVARIANT, aVariantKeywords, 0);
    pOptions->printerChoice = OptionDefault(IDS_DEFPRINTERCHOICE, aPrinterKeywords, 1);
    pOptions->previewMinMax = OptionDefault(IDS_DEFPREVIEWMINMAX, aMinMaxKeywords, 0);
    pOptions->previewUpdate = OptionDefault(IDS_DEFPREVIEWUPDATE, aUpdateKeywords, 0);
}

VOID LoadSettings(HWND hwnd)
{
    CHAR szApp[CCHTEXT];

    SetMark(IDT_EDIT, IDS_NOTRUNNING);
    SetMark(IDT_TEX, IDS_NOTRUNNING);
    SetMark(IDT_PREVIEW, IDS_NOTRUNNING);
    SetMark(IDT_PRINT, IDS_NOTRUNNING);

    ResolveStartupFile();
    WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(IDM_SELECT), MPFROMSHORT(ID_REFRESH));

    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szApp, szApp);
    LoadProgramSettings(szApp);
    LoadEditorList(szApp);
    LoadOptionSettings(szApp);
    LoadOutputSettings(szApp);
    if (idProfileUnread)
        ReportProfileUnread();

    // Restarting the previewer leaves nothing to minimize.
    if (optionSettings.previewUpdate == 2) {
        SetMenuItem(IDM_MINMAX, MENU_UNCHECK);
        SetMenuItem(IDM_MINMAX, MENU_DISABLE);
        optionSettings.previewMinMax = 0;
    }
    WinSendDlgItemMsg(
        hwnd, optionSettings.format ? IDB_FORMATLATEX : IDB_FORMATTEX, BM_SETCHECK, MPFROMSHORT(1), MPVOID);
    SetMenuItem(IDM_RESTART, optionSettings.previewUpdate == 2 ? MENU_CHECK : MENU_UNCHECK);
    SetMenuItem(IDM_DRAGDROP, optionSettings.previewUpdate == 1 ? MENU_CHECK : MENU_UNCHECK);
    SetMenuItem(IDM_MINMAX, optionSettings.previewMinMax != 0 ? MENU_CHECK : MENU_UNCHECK);
}
