// SPDX-License-Identifier: GPL-2.0-or-later
#include "core/template.h"

#include "core/globals.h"

#include <cstdio>
#include <cstring>

// The expansions of a file name: drive, directory, name and extension.
enum { CCHEXPANSION = CCHDRIVE + CCHDIR + CCHFNAME + CCHEXT };

static VOID CopyPart(PSZ pszPart, ULONG cbPart, PCSZ pszFrom, size_t cch)
{
    snprintf(pszPart, cbPart, "%.*s", (int)cch, pszFrom);
}

// Appends cch characters of psz to the text of *pcch characters in pszBuf
// (cbBuf bytes); FALSE, with nothing appended, when they do not fit.
static BOOL Append(PSZ pszBuf, ULONG cbBuf, size_t* pcch, PCSZ psz, size_t cch)
{
    if (*pcch + cch + 1 > cbBuf)
        return FALSE;
    memcpy(pszBuf + *pcch, psz, cch);
    *pcch += cch;
    pszBuf[*pcch] = '\0';
    return TRUE;
}

static BOOL AppendText(PSZ pszBuf, ULONG cbBuf, size_t* pcch, PCSZ psz)
{
    return Append(pszBuf, cbBuf, pcch, psz, strlen(psz));
}

// Opens a quoted group, as the session's argument splitter reads it. Right
// after a closing quote the splitter would take a new one for a quote
// character, so the group that closed there goes on instead: the argument is
// the same.
static BOOL OpenQuote(PSZ pszBuf, ULONG cbBuf, size_t* pcch)
{
    if (*pcch > 0 && pszBuf[*pcch - 1] == '"') {
        pszBuf[--*pcch] = '\0';
        return TRUE;
    }
    return Append(pszBuf, cbBuf, pcch, "\"", 1);
}

// Appends a file name so that the splitter gives it back as part of one
// argument, whatever it holds: inside quotes its quotes are doubled; outside,
// a name with a blank, tab or quote goes in quotes of its own, any other name
// as it is. TeX ends a file name at a blank unless the name is in quotes of
// TeX's own, so for TeX (fTexQuotes) a name with blanks also carries those.
static BOOL AppendFileName(PSZ pszBuf, ULONG cbBuf, size_t* pcch, PCSZ psz, BOOL fQuoted, BOOL fTexQuotes)
{
    BOOL fTex = fTexQuotes && strpbrk(psz, " \t") != NULL;
    BOOL fQuote = !fQuoted && strpbrk(psz, " \t\"") != NULL;
    BOOL fFits = !fQuote || OpenQuote(pszBuf, cbBuf, pcch);
    if (fFits && fTex)
        fFits = Append(pszBuf, cbBuf, pcch, "\"\"", 2);
    for (PCSZ p = psz; fFits && *p; p++) {
        if (*p == '"')
            fFits = Append(pszBuf, cbBuf, pcch, "\"", 1);
        if (fFits)
            fFits = Append(pszBuf, cbBuf, pcch, p, 1);
    }
    if (fFits && fTex)
        fFits = Append(pszBuf, cbBuf, pcch, "\"\"", 2);
    if (fFits && fQuote)
        fFits = Append(pszBuf, cbBuf, pcch, "\"", 1);
    return fFits;
}

VOID SplitPath(PCSZ pszPath, PSZ pszDrive, PSZ pszDir, PSZ pszName, PSZ pszExt)
{
    pszDrive[0] = pszDir[0] = pszName[0] = pszExt[0] = '\0';
    if (pszPath[0] == '\0')
        return;

    PCSZ pszRest = pszPath;
    if (pszPath[1] == ':') {
        CopyPart(pszDrive, CCHDRIVE, pszPath, 2);
        pszRest = pszPath + 2;
    }

    PCSZ pszLastSep = NULL;
    PCSZ pszLastDot = NULL;
    for (PCSZ p = pszRest; *p; p++) {
        if (*p == '\\' || *p == '/')
            pszLastSep = p;
        else if (*p == '.')
            pszLastDot = p;
    }

    PCSZ pszNameStart = pszRest;
    if (pszLastSep) {
        CopyPart(pszDir, CCHDIR, pszRest, pszLastSep + 1 - pszRest);
        pszNameStart = pszLastSep + 1;
    }
    if (pszLastDot && pszLastDot >= pszNameStart) {
        CopyPart(pszName, CCHFNAME, pszNameStart, pszLastDot - pszNameStart);
        CopyPart(pszExt, CCHEXT, pszLastDot, strlen(pszLastDot));
    } else {
        CopyPart(pszName, CCHFNAME, pszNameStart, strlen(pszNameStart));
    }
}

BOOL MakePath(PSZ pszPath, ULONG cbPath, PCSZ pszDrive, PCSZ pszDir, PCSZ pszName, PCSZ pszExt)
{
    size_t cch = 0;
    BOOL fFits = cbPath > 0;
    if (fFits)
        pszPath[0] = '\0';
    if (fFits && pszDrive[0] != '\0')
        fFits = Append(pszPath, cbPath, &cch, pszDrive, 1) && Append(pszPath, cbPath, &cch, ":", 1);
    if (fFits && pszDir[0] != '\0') {
        fFits = AppendText(pszPath, cbPath, &cch, pszDir);
        CHAR chLast = pszDir[strlen(pszDir) - 1];
        if (fFits && chLast != '\\' && chLast != '/')
            fFits = Append(pszPath, cbPath, &cch, "\\", 1);
    }
    if (fFits)
        fFits = AppendText(pszPath, cbPath, &cch, pszName);
    if (fFits && pszExt[0] != '\0') {
        if (pszExt[0] != '.')
            fFits = Append(pszPath, cbPath, &cch, ".", 1);
        if (fFits)
            fFits = AppendText(pszPath, cbPath, &cch, pszExt);
    }
    if (!fFits && cbPath > 0)
        pszPath[0] = '\0';
    return fFits;
}

BOOL ExpandTemplate(BOOL fSlash, PCSZ pszTemplate, PSZ pszFile, PSZ pszOut, ULONG cbOut)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];
    CHAR szFullName[CCHEXPANSION], szNoExt[CCHEXPANSION], szNewFile[CCHTEXT];

    if (cbOut > 0)
        pszOut[0] = '\0';
    SplitPath(pszFile, szDrive, szDir, szName, szExt);
    if (fSlash) {
        for (PSZ p = szDir; *p; p++)
            if (*p == '\\')
                *p = '/';
        if (!MakePath(szNewFile, sizeof szNewFile, szDrive, szDir, szName, ".TEX"))
            return FALSE;
    }
    MakePath(szFullName, sizeof szFullName, szDrive, szDir, szName, szExt);
    MakePath(szNoExt, sizeof szNoExt, szDrive, szDir, szName, "");

    size_t cch = 0;
    BOOL fFits = cbOut > 0;
    BOOL fQuoted = FALSE;
    for (PCSZ p = pszTemplate; fFits && *p; p++) {
        if (p[0] == '%' && p[1] >= '0' && p[1] <= '2') {
            PCSZ pszExpansion = p[1] == '0' ? szFullName : p[1] == '1' ? szNoExt : szName;
            fFits = AppendFileName(pszOut, cbOut, &cch, pszExpansion, fQuoted, fSlash);
            p++;
        } else if (p[0] == '"' && !fQuoted) {
            fFits = OpenQuote(pszOut, cbOut, &cch);
            fQuoted = TRUE;
        } else if (p[0] == '"' && p[1] == '"') {
            // Inside quotes a doubled quote is a quote character.
            fFits = Append(pszOut, cbOut, &cch, p, 2);
            p++;
        } else {
            if (p[0] == '"')
                fQuoted = FALSE;
            fFits = Append(pszOut, cbOut, &cch, p, 1);
        }
    }
    if (!fFits) {
        if (cbOut > 0)
            pszOut[0] = '\0';
        return FALSE;
    }
    if (fSlash)
        strcpy(pszFile, szNewFile);
    return TRUE;
}

VOID UpperCase(PSZ psz)
{
    for (; *psz; psz++)
        if (*psz >= 'a' && *psz <= 'z')
            *psz = (CHAR)(*psz - 'a' + 'A');
}

BOOL HasExtension(PCSZ pszPath, PCSZ pszExt)
{
    CHAR szDrive[CCHDRIVE], szDir[CCHDIR], szName[CCHFNAME], szExt[CCHEXT];
    SplitPath(pszPath, szDrive, szDir, szName, szExt);
    return strcmp(szExt, pszExt) == 0;
}
