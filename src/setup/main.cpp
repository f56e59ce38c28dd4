// SPDX-License-Identifier: GPL-2.0-or-later
// varek-setup-texlive: writes the settings with which Varek runs TeX Live's
// programs into the user profile that Varek reads, in the shell's own
// records. Programs are looked for on PATH, the previewer dvipm beside this
// command first.
#include "core/globals.h"
#include "resources/ids.h"
#include "settings/profile.h"
#include "settings/settings.h"

#include "cp850/cp850.h"
#include "dos/drivepath.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;
namespace cp850 = os2::cp850;

namespace {

const char* const kCommand = "varek-setup-texlive";

enum ExitCode { kWritten = 0, kIncomplete = 1, kNothingWritten = 2 };

int usage(FILE* out, int code)
{
    std::fprintf(out,
        "usage: %s [--force]\n"
        "Writes TeX Live's programs, arguments and printer names into Varek's settings.\n"
        "  --force  replace the settings that the profile already holds\n",
        kCommand);
    return code;
}

bool isProgram(const fs::path& file)
{
    std::error_code ec;
    return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

std::optional<fs::path> onPath(const std::string& name)
{
    const char* list = std::getenv("PATH");
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        std::string_view dir = rest.substr(0, rest.find(':'));
        rest.remove_prefix(std::min(rest.size(), dir.size() + 1));
        if (dir.starts_with('/') && isProgram(fs::path(dir) / name))
            return fs::path(dir) / name;
    }
    return std::nullopt;
}

// The drive path under which Varek finds the program; a reason of its own
// when there is none it could store.
struct Program {
    std::string drivePath; // CP850
    std::string problem;
    explicit operator bool() const { return !drivePath.empty(); }
};

Program programOf(const std::optional<fs::path>& file, const std::string& name)
{
    if (!file)
        return { "", name + " was not found on PATH" };
    std::string drivePath;
    if (os2::dos::toDrivePath(file->string(), drivePath) != 0)
        return { "", file->string() + " lies on no drive of Varek (see OS2_DRIVES)" };
    if (drivePath.size() >= CCHTEXT)
        return { "", file->string() + " has a drive path too long for the settings" };
    return { drivePath, "" };
}

Program find(const std::string& name)
{
    return programOf(onPath(name), name);
}

void set(CHAR (&field)[CCHTEXT], std::string_view text)
{
    std::snprintf(field, sizeof field, "%.*s", static_cast<int>(text.size()), text.data());
}

std::string shown(const CHAR* text)
{
    return cp850::toUtf8(text);
}

// A record the profile may hold but could not give is noted as QueryRecord
// notes it.
bool exists(PCSZ pszApp, PCSZ pszKey)
{
    ULONG cb = 0;
    WinGetLastError(hab);
    if (PrfQueryProfileData(HINI_USERPROFILE, pszApp, pszKey, nullptr, &cb))
        return true;
    ERRORID idError = WinGetLastError(hab);
    if (!idProfileUnread && (idError == PMERR_PROFILE_LOCKED || idError == PMERR_PROFILE_UNREADABLE))
        idProfileUnread = idError;
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    bool force = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--force")
            force = true;
        else if (arg == "--help")
            return usage(stdout, kWritten);
        else
            return usage(stderr, kNothingWritten);
    }

    CHAR szApp[CCHTEXT];
    WinLoadString(hab, NULLHANDLE, IDS_CLASSNAME, sizeof szApp, szApp);

    Program tex = find("pdftex");
    Program latexmk = find("latexmk");
    std::optional<fs::path> beside;
    std::error_code ec;
    if (fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec && isProgram(self.parent_path() / "dvipm"))
        beside = self.parent_path() / "dvipm";
    Program dvipm = programOf(beside ? beside : onPath("dvipm"), "dvipm");
    Program previewer = dvipm ? dvipm : find("xdvi-xaw");
    Program dvips = find("dvips");
    Program prescanner = find("true");

    if (!tex && !previewer && !dvips && !prescanner) {
        std::fprintf(stderr, "%s: none of TeX Live's programs was found on PATH; nothing was written\n", kCommand);
        return kNothingWritten;
    }
    if (!force && (exists(szApp, PRF_KEY_PROGRAMS) || (dvipm && exists(szApp, PRF_KEY_OPTIONS)))) {
        std::fprintf(stderr,
            "%s: Varek's profile already holds settings, which are left as they are;\n"
            "run it with --force to replace them\n",
            kCommand);
        return kNothingWritten;
    }

    ProgramSettings programs;
    if (!QueryProgramSettings(szApp, &programs))
        DefaultProgramSettings(&programs);
    OptionSettings options;
    if (dvipm && !QueryRecord(szApp, PRF_KEY_OPTIONS, &options, sizeof options))
        DefaultOptionSettings(&options);
    // The defaults put in for a record that could not be read would go over
    // the user's settings once the profile can be written.
    if (idProfileUnread) {
        std::fprintf(stderr, "%s: Varek's profile %s; nothing was written\n", kCommand,
            idProfileUnread == PMERR_PROFILE_LOCKED ? "is locked by another program, so its settings could not be read"
                                                    : "cannot be read");
        return kNothingWritten;
    }
    int missing = 0;
    auto lacking = [&](const Program& program, const char* package, const char* settingStays, const CHAR* kept) {
        std::fprintf(stderr, "%s: %s (Debian package %s); %s %s\n", kCommand, program.problem.c_str(), package,
            settingStays, shown(kept).c_str());
        ++missing;
    };

    // latexmk runs LaTeX, BibTeX and makeindex as often as the document
    // needs; -pdf- keeps a PDF mode of latexmk's own configuration from
    // adding a PDF file.
    if (!tex) {
        lacking(tex, "texlive-binaries", "TeX and Big TeX stay", programs.texProgram);
    } else if (latexmk) {
        set(programs.texProgram, latexmk.drivePath);
        set(programs.bigTexProgram, latexmk.drivePath);
        set(programs.texArgs, "-dvi -pdf- -latex=etex -interaction=nonstopmode \"%1.TEX\"");
        set(programs.bigTexArgs, programs.texArgs);
        set(programs.latexArgs, "-dvi -pdf- -interaction=nonstopmode \"%1.TEX\"");
        set(programs.bigLatexArgs, programs.latexArgs);
    } else {
        set(programs.texProgram, tex.drivePath);
        set(programs.bigTexProgram, tex.drivePath);
        set(programs.texArgs, "&etex \"%1.TEX\"");
        set(programs.bigTexArgs, programs.texArgs);
        set(programs.latexArgs, "&latex \"%1.TEX\"");
        set(programs.bigLatexArgs, programs.latexArgs);
    }
    if (previewer) {
        set(programs.previewerProgram, previewer.drivePath);
        set(programs.previewerArgs, "\"%1.DVI\"");
    } else {
        lacking(previewer, "texlive-binaries", "Preview stays", programs.previewerProgram);
    }
    if (dvips) {
        set(programs.printerProgram, dvips.drivePath);
        set(programs.printer1Args, "-o !lpr \"%1.DVI\"");
        set(programs.printer1Name, "lpr");
        set(programs.printer2Args, "-o \"%1.PS\" \"%1.DVI\"");
        set(programs.printer2Name, "PostScript file");
    } else {
        lacking(dvips, "texlive-binaries", "Print stays", programs.printerProgram);
    }
    // The prescanners have no Linux programs: true stands in for them.
    if (prescanner) {
        set(programs.morvilProgram, prescanner.drivePath);
        set(programs.sabrelProgram, prescanner.drivePath);
        set(programs.morvilArgs, "");
        set(programs.sabrelArgs, "");
    } else {
        lacking(prescanner, "coreutils", "Morvil and Sabrel stay", programs.morvilProgram);
    }

    // dvipm reloads a dropped DVI file in place: the drop refresh is for it.
    if (dvipm)
        options.previewUpdate = 1;
    if (!PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_PROGRAMS, &programs, sizeof programs)
        || (dvipm && !PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_OPTIONS, &options, sizeof options))) {
        std::fprintf(stderr, "%s: Varek's profile could not be written\n", kCommand);
        return kNothingWritten;
    }

    std::printf("Varek's settings for TeX Live:\n");
    if (tex)
        std::printf("  TeX, Big TeX    %s%s\n", shown(programs.texProgram).c_str(),
            latexmk ? " (latexmk: LaTeX, BibTeX and makeindex as often as needed)" : "");
    if (previewer)
        std::printf("  Preview         %s%s\n", shown(programs.previewerProgram).c_str(),
            dvipm ? " (kept up to date by Drag&Drop)" : "");
    if (dvips)
        std::printf("  Print           %s (printer 1: lpr, printer 2: PostScript file)\n",
            shown(programs.printerProgram).c_str());
    if (prescanner)
        std::printf("  Morvil, Sabrel  %s\n", shown(programs.morvilProgram).c_str());
    if (tex && !latexmk)
        std::printf("Install latexmk (Debian package latexmk) and run %s --force to have BibTeX and\n"
                    "makeindex run with LaTeX as often as the document needs.\n",
            kCommand);
    if (dvips && !onPath("lpr"))
        std::printf("lpr is not installed: printer 1 cannot print; choose printer 2 under Options, Printer.\n");
    return missing ? kIncomplete : kWritten;
}
