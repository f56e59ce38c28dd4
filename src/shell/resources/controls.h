// SPDX-License-Identifier: GPL-2.0-or-later
// The controls of the dialog templates, by template: the dialogs' code and
// the templates both name them.
#pragma once

// Product information, template 1010: the icon and the five texts, whose
// ids are the ids of the strings they show.
#define IDI_ABOUTICON 1
#define IDT_ABOUTFIRST 313
#define IDT_ABOUTLAST 317

// Controls of template 1020.
#define IDB_FILEHELP 101
#define IDL_FILES 102
#define IDL_DIRECTORIES 103
#define IDE_FILENAME 104
#define IDT_DIRECTORY 105

// Controls of template 1030.
#define IDB_EDITORHELP 101
#define IDB_DELETEEDITOR 102
#define IDC_EDITOR 103

// Program file names, template 1040: the entry fields and the help button.
#define IDE_TEXPROGRAM 100
#define IDE_BIGTEXPROGRAM 101
#define IDE_PREVIEWERPROGRAM 102
#define IDE_SABRELPROGRAM 103
#define IDE_MORVILPROGRAM 104
#define IDB_PROGRAMSHELP 105
#define IDE_PRINTERPROGRAM 106

// Arguments for programs, template 1050: the program paths shown, the
// entry fields and the help button.
#define IDT_ARGTEX 101
#define IDT_ARGLATEX 102
#define IDT_ARGBIGTEX 103
#define IDT_ARGBIGLATEX 104
#define IDT_ARGPREVIEWER 105
#define IDT_ARGPRINTER 107
#define IDT_ARGMORVIL 108
#define IDT_ARGSABREL 109
#define IDE_PRINTER1NAME 110
#define IDE_PRINTER2NAME 111
#define IDE_TEXARGS 112
#define IDE_LATEXARGS 113
#define IDE_BIGTEXARGS 114
#define IDE_BIGLATEXARGS 115
#define IDE_PREVIEWERARGS 116
#define IDE_PRINTER1ARGS 117
#define IDE_PRINTER2ARGS 118
#define IDE_MORVILARGS 119
#define IDE_SABRELARGS 120
#define IDB_ARGUMENTSHELP 121

// Printer choice, template 1060.
#define IDT_PRINTER1NAME 101
#define IDT_PRINTER2NAME 102
#define IDB_PRINTER1 103
#define IDB_PRINTER2 104
#define IDB_PRINTERHELP 105

// TeX options, template 1070.
#define IDB_VARIANTTEX 111
#define IDB_VARIANTBIGTEX 112
#define IDB_TEXOPTIONSHELP 113
#define IDB_OUTPUTPDF 114
