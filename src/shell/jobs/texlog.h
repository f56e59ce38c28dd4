// SPDX-License-Identifier: GPL-2.0-or-later
// The place of the first error in TeX's log: the "FILE:LINE:" line that
// -file-line-error writes, else the "l.N" line after the error's "!" in the
// file TeX had open then, as the log's parentheses tell.
#pragma once

#include <os2/os2.h>

#include <string_view>

// The file as TeX names it ("./chap.tex", "/usr/share/.../x.sty") into
// pszFile (cbFile bytes) and its line; FALSE when the log names no line or
// the name does not fit.
BOOL FindTexError(std::string_view log, PSZ pszFile, ULONG cbFile, PULONG pulLine);
