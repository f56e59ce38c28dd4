// SPDX-License-Identifier: GPL-2.0-or-later
// The dialog templates of the executable, one file each.
#include "resources/ids.h"
#include "resources/tables.h"

// Gathers the shell's eight dialog templates into one table, each as its id, its items and their
// count. The count is stored beside the pointer because a pointer alone does not tell how many
// items follow.
const DLGTEMPLATEDEF aDialogs[] = {
    { IDD_MAIN, aMainWindowItems, cMainWindowItems },
    { IDD_ABOUT, aAboutDialogItems, cAboutDialogItems },
    { IDD_FILE, aFileChooserDialogItems, cFileChooserDialogItems },
    { IDD_EDITOR, aEditorChooserDialogItems, cEditorChooserDialogItems },
    { IDD_PROGRAMS, aProgramsDialogItems, cProgramsDialogItems },
    { IDD_ARGUMENTS, aArgumentsDialogItems, cArgumentsDialogItems },
    { IDD_PRINTER, aPrinterDialogItems, cPrinterDialogItems },
    { IDD_TEXOPTIONS, aTexOptionsDialogItems, cTexOptionsDialogItems },
};
// Counts templates, not their items: 8 here.
const USHORT cDialogs = sizeof aDialogs / sizeof aDialogs[0];
