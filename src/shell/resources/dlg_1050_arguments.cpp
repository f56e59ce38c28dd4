// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1050: the arguments for programs.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// A one-line program group at height y: the box, the program's path, a
// frame line, the label and the entry field of the program's template.
// clang-format off
#define PROGRAM_GROUP(idBox, pszBox, y, idPath, idEntry, idLine, idLabel)                         \
    {0, WC_STATIC, pszBox, STY_GROUPBOX, 10, y, 376, 21, idBox, 0, nullptr, 0},                   \
    {0, WC_STATIC, "", STY_TEXTRIGHT, 19, (y) + 3, 156, 8, idPath, 0, nullptr, 0},                \
    {0, WC_STATIC, nullptr, STY_FRAMELINE, 183, (y) + 1, 3, 16, idLine, 0, nullptr, 0},           \
    {0, WC_STATIC, "Arguments:", STY_TEXT, 195, (y) + 3, 50, 8, idLabel, 0, nullptr, 0},          \
    {0, WC_ENTRYFIELD, "", STY_ENTRY, 253, (y) + 4, 126, 8, idEntry, 0, nullptr, 0}
// clang-format on

const DLGTITEM aArgumentsDialogItems[] = {
    { 53, WC_FRAME, "Specify arguments for programs", DLGFRAME_STYLE, 5, 5, 396, 274, IDD_ARGUMENTS, DLGFRAME_FLAGS,
        nullptr, 0 },
    { 0, WC_STATIC, "Arguments must be specified for each program.", STY_TEXTWRAP, 11, 244, 154, 26, 283, 0, nullptr,
        0 },
    { 0, WC_STATIC, "( %0 is placeholder for fully qualified filename,", STY_TEXT, 175, 262, 210, 8, 284, 0, nullptr,
        0 },
    { 0, WC_STATIC, "%1 stands for filename without ext.,", STY_TEXT, 181, 254, 176, 8, 285, 0, nullptr, 0 },
    { 0, WC_STATIC, "%2 for filename without drive, path and ext.)", STY_TEXT, 181, 246, 210, 8, 285, 0, nullptr, 0 },
    PROGRAM_GROUP(268, "TeX", 220, IDT_ARGTEX, IDE_TEXARGS, 279, 270),
    PROGRAM_GROUP(269, "LaTeX", 196, IDT_ARGLATEX, IDE_LATEXARGS, 280, 275),
    PROGRAM_GROUP(267, "Big TeX", 172, IDT_ARGBIGTEX, IDE_BIGTEXARGS, 281, 276),
    PROGRAM_GROUP(266, "Big LaTeX", 148, IDT_ARGBIGLATEX, IDE_BIGLATEXARGS, 282, 277),
    PROGRAM_GROUP(265, "Previewer", 124, IDT_ARGPREVIEWER, IDE_PREVIEWERARGS, 274, 278),
    // The printer driver serves both printers, each with its own name and
    // arguments.
    { 0, WC_STATIC, "Printer", STY_GROUPBOX, 10, 70, 376, 51, 263, 0, nullptr, 0 },
    { 0, WC_STATIC, "", STY_TEXTRIGHT, 19, 103, 156, 8, IDT_ARGPRINTER, 0, nullptr, 0 },
    { 0, WC_STATIC, nullptr, STY_FRAMELINE, 183, 70, 3, 47, 271, 0, nullptr, 0 },
    { 0, WC_STATIC, "Printer 1:", STY_TEXT, 18, 88, 44, 8, 259, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 71, 89, 68, 8, IDE_PRINTER1NAME, 0, nullptr, 0 },
    { 0, WC_STATIC, "Arguments:", STY_TEXT, 195, 88, 50, 8, 260, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 253, 89, 126, 8, IDE_PRINTER1ARGS, 0, nullptr, 0 },
    { 0, WC_STATIC, "Printer 2:", STY_TEXT, 18, 73, 44, 8, 264, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 71, 74, 68, 8, IDE_PRINTER2NAME, 0, nullptr, 0 },
    { 0, WC_STATIC, "Arguments:", STY_TEXT, 195, 73, 50, 8, 273, 0, nullptr, 0 },
    { 0, WC_ENTRYFIELD, "", STY_ENTRY, 253, 74, 126, 8, IDE_PRINTER2ARGS, 0, nullptr, 0 },
    PROGRAM_GROUP(261, "Morvil", 46, IDT_ARGMORVIL, IDE_MORVILARGS, 272, 262),
    PROGRAM_GROUP(257, "Sabrel", 22, IDT_ARGSABREL, IDE_SABRELARGS, 256, 258),
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 28, 4, 81, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Cancel", STY_BUTTON, 158, 4, 81, 13, DID_CANCEL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 288, 4, 81, 13, IDB_ARGUMENTSHELP, 0, nullptr, 0 },
};
// The count can be taken only here, where the array is complete, since tables.h declares it
// without a size; that extern declaration also gives the two const objects external linkage. Each
// PROGRAM_GROUP adds five rows, so the seven groups give 35, which with the frame, four notes,
// eleven printer rows and three buttons makes 54. The frame row starts with 53, the number of rows
// after it, and must change with every control added or removed. Heights count upward from the
// bottom: groups 21 high stand 24 apart, and the printer box, 70 to 121, keeps the same gap of 3
// below 124.
const USHORT cArgumentsDialogItems = sizeof aArgumentsDialogItems / sizeof aArgumentsDialogItems[0];
