// SPDX-License-Identifier: GPL-2.0-or-later
// File-name parts and argument templates.
//
// A template is free text in which "%0" stands for the job's whole file name,
// "%1" for the name without its extension and "%2" for the bare name. The
// session splits the parameter string at blanks and tabs, double quotes
// grouping and a doubled quote inside quotes standing for one; each
// placeholder's name is written so that it stays within one argument, in the
// template's own quotes or in quotes of its own. In slash mode (TeX) a name
// with blanks also keeps quotes in the argument, as TeX needs them.
#pragma once

#include <os2/os2.h>

// Sizes of the parts SplitPath gives, terminators included.
enum { CCHDRIVE = 3, CCHDIR = 256, CCHFNAME = 256, CCHEXT = 256 };

// Splits a path into its drive ("C:"), directory with its separators
// ("\DOCS\"), name ("PAPER") and extension with its dot (".TEX"); parts that
// are not there are empty. The buffers have the sizes above.
VOID SplitPath(PCSZ pszPath, PSZ pszDrive, PSZ pszDir, PSZ pszName, PSZ pszExt);

// Joins the parts into pszPath (cbPath bytes), adding the colon, a closing
// "\" and the dot where the parts lack them. FALSE, with pszPath empty, when
// the path does not fit.
BOOL MakePath(PSZ pszPath, ULONG cbPath, PCSZ pszDrive, PCSZ pszDir, PCSZ pszName, PCSZ pszExt);

// Expands the template for the file named in pszFile (CCHTEXT bytes) into
// pszOut (cbOut bytes). In slash mode the directory's "\" become "/" and
// pszFile becomes that drive, directory and name with ".TEX". FALSE when the
// parameter string or the new file name would not fit: then pszOut is empty
// and pszFile unchanged, and the job must not be started.
BOOL ExpandTemplate(BOOL fSlash, PCSZ pszTemplate, PSZ pszFile, PSZ pszOut, ULONG cbOut);

// Turns the ASCII letters of a name into upper case, as file names on the
// drives are compared.
VOID UpperCase(PSZ psz);

// TRUE when the extension of the path, dot included, is exactly pszExt
// (case counts: ".mor" is not ".MOR").
BOOL HasExtension(PCSZ pszPath, PCSZ pszExt);
