// SPDX-License-Identifier: GPL-2.0-or-later
// Resource ids of the shell: windows, controls, commands, strings, tables.
#pragma once

// Dialog templates and the windows they create.
#define IDD_MAIN 1000
#define IDD_ABOUT 1010
#define IDD_FILE 1020
#define IDD_EDITOR 1030
#define IDD_PROGRAMS 1040
#define IDD_ARGUMENTS 1050
#define IDD_PRINTER 1060
#define IDD_TEXOPTIONS 1070
#define ID_MAINFRAME 1111

// Menu, accelerator table, help table and icon of the main window.
#define ID_MAINMENU 1112
#define ID_ACCELTABLE 1
#define ID_HELPTABLE 1
#define ID_MAINHELPSUBTABLE 1
#define ID_ICON 1

// Controls of the main window; the buttons' ids are their commands.
#define IDB_EDIT 101
#define IDB_TEX 102
#define IDB_PREVIEW 103
#define IDB_PRINT 104
#define IDB_HELP 105
#define IDB_END 107
#define IDB_FORMATTEX 108
#define IDB_FORMATLATEX 109
#define IDB_MORVIL 110
#define IDB_SABREL 111
#define IDT_EDIT 112 // status fields, one per job
#define IDT_TEX 113
#define IDT_PREVIEW 114
#define IDT_PRINT 115
#define IDG_FORMAT 261

// Menu items of the action bar.
#define IDM_END 203
#define IDM_HELP 204
#define IDM_ABOUT 205
#define IDM_USINGHELP 206
#define IDM_FILE 207
#define IDM_SELECT 208
#define IDM_OPTIONS 210
#define IDM_EDITOR 211
#define IDM_ARGUMENTS 212
#define IDM_SETTINGS 213
#define IDM_PROGRAMS 215
#define IDM_SAVESETTINGS 216
#define IDM_TEXOPTIONS 217
#define IDM_PRINTER 218
#define IDM_UPDATEPREVIEW 220
#define IDM_MINMAX 221
#define IDM_RESTART 222
#define IDM_DRAGDROP 223

// The low word of mp2 of a posted Select command that only refreshes the
// title and the prescanner buttons.
#define ID_REFRESH 219

// Strings.
#define IDS_CLASSNAME 303
#define IDS_RUNNING 310
#define IDS_NOTRUNNING 311
#define IDS_OUTOFDATE 312
#define IDS_ABOUTVERSION 313
#define IDS_ABOUTLINE1 314
#define IDS_ABOUTLINE2 315
#define IDS_ABOUTLINE3 316
#define IDS_COPYRIGHT 317
#define IDS_ACTIVESESSIONS 350
#define IDS_INVALIDPATH 351
#define IDS_FILENOTFOUND 352
#define IDS_MAXEDITORS 353
#define IDS_NODRIVE 354
#define IDS_ARGSTOOLONG 355 // appended to a template whose expansion would not fit
#define IDS_NAMETOOLONG 356 // appended to a file name whose DVI or PDF name would not fit
#define IDS_UNKEPTCHARACTER 360 // appended to a start-up file CP850 cannot write
#define IDS_SHELLNAME 361 // appended to a file name a program would hand to a shell
#define IDS_NOSPOOLER 365 // appended to the printer program that a print template pipes into
#define IDS_NEWFILE 370
#define IDS_DEFFORMAT 371
#define IDS_DEFEDITOR 372
#define IDS_DEFTEXPROGRAM 373
#define IDS_DEFBIGTEXPROGRAM 374
#define IDS_DEFPREVIEWERPROGRAM 375
#define IDS_DEFPRINTERPROGRAM 376
#define IDS_DEFMORVILPROGRAM 377
#define IDS_DEFSABRELPROGRAM 378
#define IDS_DEFTEXARGS 379
#define IDS_DEFLATEXARGS 380
#define IDS_DEFBIGTEXARGS 381
#define IDS_DEFBIGLATEXARGS 382
#define IDS_DEFPREVIEWERARGS 383
#define IDS_DEFPRINTER1ARGS 384
#define IDS_DEFPRINTER2ARGS 385
#define IDS_DEFMORVILARGS 386
#define IDS_DEFSABRELARGS 387
#define IDS_DEFPRINTER1NAME 388
#define IDS_DEFPRINTER2NAME 389
#define IDS_DEFTEXVARIANT 390
#define IDS_DEFPRINTERCHOICE 391
#define IDS_NOTSAVED 392
#define IDS_SAVED 393
#define IDS_TEXUNKNOWNERROR 394
#define IDS_TEXERROR 395
#define IDS_TEXINTERNALERROR 396
#define IDS_TITLE 397
#define IDS_DEFPREVIEWUPDATE 398
#define IDS_DVIPM 399
#define IDS_DEFPREVIEWMINMAX 400
#define IDS_NOTREAD 420 // followed by the profile's name and one of the two reasons
#define IDS_PROFILELOCKED 421
#define IDS_PROFILEUNREADABLE 422
#define IDS_OVERWRITEUNREAD 423

// Help panels the shell names itself.
#define PANEL_KEYSHELP 2107
