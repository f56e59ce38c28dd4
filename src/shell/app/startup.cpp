// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/startup.h"

#include "core/globals.h"
#include "jobs/jobs.h"
#include "resources/ids.h"

#include <stdio.h>
#include <string.h>

namespace {

const char szUsage[] = "Usage: varek [--] [FILE]\n"
                       "       varek --help | --version\n"
                       "\n"
                       "A small shell for TeX: edit, typeset, preview and print FILE from one window.\n"
                       "FILE is a Linux path under one of the drives (see OS2_DRIVES) or a drive path\n"
                       "such as H:\\DOCS\\PAPER.TEX; without it, NEWTEX.TEX in the current directory.\n"
                       "\n"
                       "Options:\n"
                       "  --help        print this help and exit\n"
                       "  --version     print the version and exit\n"
                       "  --            end the options, for a FILE that begins with \"-\"\n"
                       "\n"
                       "Environment:\n"
                       "  USER_INI      the profile that keeps the settings\n"
                       "                (default $XDG_CONFIG_HOME/os2/os2.ini)\n"
                       "  OS2_DRIVES    the drive map as letter=directory pairs, for example\n"
                       "                C=/,H=/home/anna,D=/media/cdrom (default C=/,H=$HOME)\n"
                       "  OS2_DEBUG     trace channels to write as JSON lines: msgbox, alarm, session,\n"
                       "                queue, profile, window, menu, command, drop, help, or all;\n"
                       "                to OS2_DEBUG_FILE, else standard error\n"
                       "  OS2_TERMINAL  the terminal window that text programs such as TeX run in\n"
                       "                (default xterm)\n";

BOOL IsOption(PCSZ pszArg)
{
    return pszArg[0] == '-' && pszArg[1] != '\0';
}

// The index of the file argument: the first that is no option, or the first
// after "--"; 0 when there is none.
int FileArgument(int argc, char* argv[])
{
    BOOL fOptions = TRUE;
    for (int i = 1; i < argc; i++) {
        if (fOptions && strcmp(argv[i], "--") == 0)
            fOptions = FALSE;
        else if (!fOptions || !IsOption(argv[i]))
            return i;
    }
    return 0;
}

// A message of the string table on one line, without its blanks and line ends.
VOID PrintMessage(FILE* pf, ULONG idString)
{
    CHAR szText[CCHMESSAGE];
    WinLoadString(hab, NULLHANDLE, idString, sizeof szText, szText);
    BOOL fWritten = FALSE, fBlank = FALSE;
    for (PCSZ p = szText; *p; p++) {
        if (*p == ' ' || *p == '\r') {
            fBlank = TRUE;
            continue;
        }
        if (fBlank && fWritten)
            fputc(' ', pf);
        fputc(*p, pf);
        fWritten = TRUE;
        fBlank = FALSE;
    }
}

} // namespace

int AnswerOptions(int argc, char* argv[])
{
    for (int i = 1; i < argc && strcmp(argv[i], "--") != 0; i++) {
        if (!IsOption(argv[i]))
            continue;
        if (strcmp(argv[i], "--help") == 0) {
            fputs(szUsage, stdout);
            return 0;
        }
        if (strcmp(argv[i], "--version") == 0) {
            printf("varek %s\n", VAREK_VERSION);
            return 0;
        }
        fprintf(stderr, "varek: unknown option %s\n\n%s", argv[i], szUsage);
        return 2;
    }
    return RUN_SHELL;
}

VOID TakeStartupFile(int argc, char* argv[])
{
    // Room for a name too long for the current file, to show it whole.
    static CHAR szRefused[CCHMESSAGE];

    szCurrentFile[0] = '\0';
    pszRefusedStartupFile = nullptr;
    idRefusalReason = 0;
    int iFile = FileArgument(argc, argv);
    if (iFile == 0 || argv[iFile][0] == '\0')
        return;
    // A file manager or a Linux shell names the file by its Linux path.
    APIRET rc = DosTranslateLinuxPath(argv[iFile], TLP_UTF8, szRefused, sizeof szRefused);
    if (rc == NO_ERROR && strlen(szRefused) < sizeof szCurrentFile) {
        strcpy(szCurrentFile, szRefused);
        return;
    }
    pszRefusedStartupFile = szRefused;
    if (rc == ERROR_INVALID_NAME)
        idRefusalReason = IDS_UNKEPTCHARACTER;
    else if (rc == NO_ERROR || rc == ERROR_BUFFER_OVERFLOW)
        idRefusalReason = IDS_NAMETOOLONG;
    // Said here too, where the name is still whole: the message box can show
    // only what CP850 holds of it.
    fprintf(stderr, "varek: %s: ", argv[iFile]);
    PrintMessage(stderr, IDS_INVALIDPATH);
    if (idRefusalReason) {
        fputc(' ', stderr);
        PrintMessage(stderr, idRefusalReason);
    }
    fputc('\n', stderr);
}
