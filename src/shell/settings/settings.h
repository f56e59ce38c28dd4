// SPDX-License-Identifier: GPL-2.0-or-later
// The settings: which programs the shell starts, with which arguments, for
// which printer and editor, and how the previewer is refreshed. They live in
// three process-wide records, used on the main thread only, and reach the
// user profile only through Save settings.
#pragma once

#include <os2/os2.h>

#include <bit>
#include <cstddef>

#include "core/globals.h"
#include "settings/profile.h"

// The profile keeps the records byte for byte as they lie in memory, with
// little-endian integers.
static_assert(std::endian::native == std::endian::little);

// The prescanners lie in the opposite order to their buttons: Sabrel before
// Morvil.
struct ProgramSettings {
    CHAR texProgram[CCHTEXT];
    CHAR bigTexProgram[CCHTEXT];
    CHAR previewerProgram[CCHTEXT];
    CHAR printerProgram[CCHTEXT];
    CHAR sabrelProgram[CCHTEXT];
    CHAR morvilProgram[CCHTEXT];
    CHAR texArgs[CCHTEXT];
    CHAR latexArgs[CCHTEXT];
    CHAR bigTexArgs[CCHTEXT];
    CHAR bigLatexArgs[CCHTEXT];
    CHAR previewerArgs[CCHTEXT];
    CHAR printer1Args[CCHTEXT];
    CHAR printer2Args[CCHTEXT];
    CHAR sabrelArgs[CCHTEXT];
    CHAR morvilArgs[CCHTEXT];
    CHAR printer1Name[CCHTEXT];
    CHAR printer2Name[CCHTEXT];
};
static_assert(sizeof(ProgramSettings) == 1360);
static_assert(offsetof(ProgramSettings, sabrelProgram) == 320 && offsetof(ProgramSettings, printer2Name) == 1280);

#define MAXEDITORS 8

struct EditorList {
    SHORT count; // 0 to MAXEDITORS; entries 0 to count - 1 are valid
    CHAR entries[MAXEDITORS][CCHTEXT];
    CHAR current[CCHTEXT]; // the editor the Edit job starts
};
static_assert(sizeof(EditorList) == 722);
static_assert(offsetof(EditorList, entries) == 2 && offsetof(EditorList, current) == 642);

struct OptionSettings {
    SHORT texVariant; // 0 TeX, otherwise Big TeX
    SHORT printerChoice; // 1 printer 1, otherwise printer 2
    SHORT format; // 0 plain TeX, otherwise LaTeX
    SHORT previewUpdate; // 0 off, 1 by drag and drop, 2 by restart
    SHORT previewMinMax; // 0 off, 1 on
};
static_assert(sizeof(OptionSettings) == 10);

// Which file the TeX job writes, and so which file Preview, Print and the
// drop refresh take.
#define OUTPUT_DVI 0
#define OUTPUT_PDF 1

struct OutputSettings {
    SHORT output; // OUTPUT_DVI, OUTPUT_PDF
};
static_assert(sizeof(OutputSettings) == 2);

// The main frame's place on the desktop, origin at the bottom left.
struct WindowPosition {
    SHORT x;
    SHORT y;
    SHORT cx;
    SHORT cy;
};
static_assert(sizeof(WindowPosition) == 8);

extern ProgramSettings programSettings;
extern EditorList editorList;
extern OptionSettings optionSettings;
extern OutputSettings outputSettings;
// Each output keeps programs and templates of its own, so that choosing the
// other output needs nothing typed again: programSettings holds those of
// the output chosen, these those of the other.
extern ProgramSettings otherProgramSettings;

// Why the profile could not give a record it may hold (PMERR_PROFILE_LOCKED
// or PMERR_PROFILE_UNREADABLE), or 0: the record has its default, and Save
// settings asks before it writes over what the profile holds.
extern ERRORID idProfileUnread;

// Fills the records from the profile or their defaults, resolves the
// start-up file and shows the options in the main window. Runs once, in the
// deferred initialisation.
VOID LoadSettings(HWND hwndClient);

// The stored programs, when the profile under pszApp holds a record the
// shell can use; FALSE, with the record unchanged, otherwise.
BOOL QueryProgramSettings(PCSZ pszApp, ProgramSettings* pPrograms, PCSZ pszKey = PRF_KEY_PROGRAMS);
// The built-in defaults, from the string table.
VOID DefaultProgramSettings(ProgramSettings* pPrograms);
VOID DefaultOptionSettings(OptionSettings* pOptions);

// The output and its programs, read after the programs of DVI output. A
// profile without them keeps DVI; PDF output without programs of its own
// starts from those of DVI output.
VOID LoadOutputSettings(PCSZ pszApp);
// Makes the output the chosen one, with its programs and templates.
VOID ChooseOutput(SHORT output);
// The extension of the file the TeX job writes: ".DVI" or ".PDF".
PCSZ OutputExtension(VOID);
// The programs of each output, whichever is chosen.
ProgramSettings* OutputProgramSettings(SHORT output);

// Save settings (command 216): writes the window position and the records.
VOID SaveSettings(HWND hwndClient);

// Places the main frame where it was saved, or at its default place, and
// shows it.
VOID RestoreWindowPosition(HWND hwnd);
