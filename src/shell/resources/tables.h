// SPDX-License-Identifier: GPL-2.0-or-later
// The shell's resource tables, one file per kind; res.cpp gathers them into
// the module's resources.
#pragma once

#include <os2/os2.h>

extern const STRINGDEF aStrings[];
extern const USHORT cStrings;

extern const DLGTEMPLATEDEF aDialogs[];
extern const USHORT cDialogs;

// One template per file; the list of them is dialogs.cpp.
extern const DLGTITEM aMainWindowItems[];
extern const USHORT cMainWindowItems;
extern const DLGTITEM aAboutDialogItems[];
extern const USHORT cAboutDialogItems;
extern const DLGTITEM aFileChooserDialogItems[];
extern const USHORT cFileChooserDialogItems;
extern const DLGTITEM aEditorChooserDialogItems[];
extern const USHORT cEditorChooserDialogItems;
extern const DLGTITEM aProgramsDialogItems[];
extern const USHORT cProgramsDialogItems;
extern const DLGTITEM aArgumentsDialogItems[];
extern const USHORT cArgumentsDialogItems;
extern const DLGTITEM aPrinterDialogItems[];
extern const USHORT cPrinterDialogItems;
extern const DLGTITEM aTexOptionsDialogItems[];
extern const USHORT cTexOptionsDialogItems;

extern const MENUDEF aMenus[];
extern const USHORT cMenus;

extern const ACCELTABLEDEF aAccelTables[];
extern const USHORT cAccelTables;

extern const HELPTABLEDEF aHelpTables[];
extern const USHORT cHelpTables;
extern const HELPSUBTABLEDEF aHelpSubtables[];
extern const USHORT cHelpSubtables;

extern const POINTERDEF aPointers[];
extern const USHORT cPointers;
