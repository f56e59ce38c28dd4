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
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;
namespace cp850 = os2::cp850;

namespace {

const char* const kCommand = "varek-setup-texlive";

// kIncomplete means the settings were written but at least one program kept its previous entry.
enum ExitCode { kWritten = 0, kIncomplete = 1, kNothingWritten = 2 };

int usage(FILE* out, int code)
{
    std::fprintf(out,
        "usage: %s [--pdf] [--engine=pdflatex|lualatex|xelatex] [--editor=PROGRAM] [--force]\n"
        "Writes TeX Live's programs, arguments and printer names into Varek's settings,\n"
        "for DVI output and for PDF output, and chooses DVI unless told otherwise.\n"
        "  --pdf              TeX writes PDF files: LaTeX through pdfLaTeX, plain TeX\n"
        "                     through pdfTeX, both run by latexmk\n"
        "  --engine=ENGINE    LaTeX through pdflatex, lualatex or xelatex (PDF output)\n"
        "  --editor=PROGRAM   the editor of the Edit job and of dvipm's inverse search;\n"
        "                     without it $VISUAL, $EDITOR or an editor found on PATH\n"
        "  --force            replace the settings that the profile already holds\n"
        "The previewer is dvipm, kept up to date by Drag&Drop, for either output.\n",
        kCommand);
    return code;
}

bool isProgram(const fs::path& file)
{
    // The error_code overload turns a missing or unreadable path into false instead of an
    // exception. The regular-file test is needed because directories pass X_OK too.
    std::error_code ec;
    return fs::is_regular_file(file, ec) && access(file.c_str(), X_OK) == 0;
}

std::optional<fs::path> onPath(const std::string& name)
{
    const char* list = std::getenv("PATH");
    std::string_view rest = list ? list : "";
    while (!rest.empty()) {
        std::string_view dir = rest.substr(0, rest.find(':'));
        // The last entry has no colon behind it, so min stops the cut at the end. With
        // "/usr/bin:/bin" the first pass removes 9 characters, the second min(4, 5) = 4, which
        // empties the list and ends the loop.
        rest.remove_prefix(std::min(rest.size(), dir.size() + 1));
        // Empty and relative entries are skipped, so a stored path never depends on the directory
        // this command was run in.
        if (dir.starts_with('/') && isProgram(fs::path(dir) / name))
            return fs::path(dir) / name;
    }
    return std::nullopt;
}

// The drive path under which Varek finds the program; a reason of its own
// when there is none it could store.
struct Program {
    // Empty exactly when the program cannot be used; problem then holds the text that is reported.
    std::string drivePath; // CP850
    std::string problem;
    explicit operator bool() const { return !drivePath.empty(); }
};

Program programOf(const std::optional<fs::path>& file, const std::string& name)
{
    if (!file)
        return { "", name + " was not found on PATH" };
    os2::Result<std::string> drivePath = os2::dos::toDrivePath(file->string());
    if (!drivePath)
        return { "", file->string() + " lies on no drive of Varek (see OS2_DRIVES)" };
    if (drivePath->size() >= CCHTEXT)
        return { "", file->string() + " has a drive path too long for the settings" };
    return { *drivePath, "" };
}

Program find(const std::string& name)
{
    return programOf(onPath(name), name);
}

// Taking the array by reference makes sizeof the field's real size. The text is an argument and
// not the format, so a "%1" in it is stored literally; the precision is needed because a
// string_view may lack a terminator.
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

// The bytes after each text's end are zeros: the record carries nothing of
// this program's memory into the profile.
void clearTails(ProgramSettings& programs)
{
    auto* slots = reinterpret_cast<CHAR(*)[CCHTEXT]>(&programs);
    for (size_t i = 0; i < sizeof programs / CCHTEXT; ++i) {
        size_t length = strnlen(slots[i], CCHTEXT - 1);
        std::memset(slots[i] + length, 0, CCHTEXT - length);
    }
}

// The LaTeX engines latexmk can run for PDF output, by their option.
struct Engine {
    std::string_view name;
    std::string_view latexmkOption;
    const char* package;
};
const Engine kEngines[] = {
    { "pdflatex", "-pdf", "texlive-latex-base" },
    { "lualatex", "-pdflua", "texlive-luatex" },
    { "xelatex", "-pdfxe", "texlive-xetex" },
};

// Editors to choose from when the environment names none, those with
// windows of their own first.
const char* const kEditors[]
    = { "gedit", "kate", "mousepad", "xed", "pluma", "geany", "gvim", "emacs", "code", "codium", "nano", "vim", "vi" };

struct Editor {
    fs::path file;
    std::string from; // how it was chosen, for the report
};

// A command an environment variable names: its first word, as a program on
// PATH or a path.
std::optional<fs::path> commandOf(std::string_view text)
{
    size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return std::nullopt;
    std::string word(text.substr(start, text.find_first_of(" \t", start) - start));
    if (word.find('/') != std::string::npos)
        return isProgram(word) ? std::optional<fs::path>(word) : std::nullopt;
    return onPath(word);
}

std::optional<Editor> chooseEditor(std::string_view given)
{
    if (!given.empty()) {
        if (auto file = commandOf(given))
            return Editor { *file, "--editor" };
        return std::nullopt;
    }
    for (const char* variable : { "VISUAL", "EDITOR" })
        if (const char* value = std::getenv(variable); value && *value) {
            if (auto file = commandOf(value))
                return Editor { *file, std::string("$") + variable };
            std::fprintf(stderr, "%s: $%s names %s, which was not found\n", kCommand, variable, value);
        }
    for (const char* name : kEditors)
        if (auto file = onPath(name))
            return Editor { *file, "found on PATH" };
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv)
{
    bool force = false;
    bool pdf = false;
    const Engine* engine = &kEngines[0];
    std::string editorGiven;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--force") {
            force = true;
        } else if (arg == "--pdf") {
            pdf = true;
        } else if (arg.starts_with("--engine=")) {
            auto known = std::find_if(
                std::begin(kEngines), std::end(kEngines), [&](const Engine& e) { return e.name == arg.substr(9); });
            if (known == std::end(kEngines))
                return usage(stderr, kNothingWritten);
            engine = &*known;
            pdf = true;
        } else if (arg.starts_with("--editor=") && arg.size() > 9) {
            editorGiven = arg.substr(9);
        } else if (arg == "--help") {
            return usage(stdout, kWritten);
        } else {
            return usage(stderr, kNothingWritten);
        }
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
    Program pdftops = find("pdftops");
    Program prescanner = find("true");
    bool spooler = onPath("lpr").has_value();

    if (!tex && !previewer && !dvips && !prescanner) {
        std::fprintf(stderr, "%s: none of TeX Live's programs was found on PATH; nothing was written\n", kCommand);
        return kNothingWritten;
    }
    if (engine != &kEngines[0] && !latexmk) {
        std::fprintf(stderr,
            "%s: %s runs through latexmk, which was not found on PATH (Debian package latexmk);\n"
            "nothing was written\n",
            kCommand, std::string(engine->name).c_str());
        return kNothingWritten;
    }
    if (!editorGiven.empty() && !commandOf(editorGiven)) {
        std::fprintf(stderr, "%s: the editor %s was not found; nothing was written\n", kCommand, editorGiven.c_str());
        return kNothingWritten;
    }
    EditorList editors {};
    bool editorsStored = QueryRecord(szApp, PRF_KEY_EDITORS, &editors, sizeof editors);
    CHAR szDefaultEditor[CCHTEXT];
    WinLoadString(hab, NULLHANDLE, IDS_DEFEDITOR, sizeof szDefaultEditor, szDefaultEditor);
    // An editor is chosen here only where the user has chosen none.
    bool chooseEditorHere
        = !editorGiven.empty() || !editorsStored || std::strcmp(editors.current, szDefaultEditor) == 0;
    // The defaults put in for a record that could not be read would go over
    // the user's settings once the profile can be written.
    auto refuseUnread = [] {
        std::fprintf(stderr, "%s: Varek's profile %s; nothing was written\n", kCommand,
            idProfileUnread == PMERR_PROFILE_LOCKED ? "is locked by another program, so its settings could not be read"
                                                    : "cannot be read");
        return kNothingWritten;
    };
    bool stored = !force
        && (exists(szApp, PRF_KEY_PROGRAMS) || exists(szApp, PRF_KEY_PDFPROGRAMS) || exists(szApp, PRF_KEY_OPTIONS)
            || exists(szApp, PRF_KEY_OUTPUT));
    if (idProfileUnread)
        return refuseUnread();
    if (stored) {
        std::fprintf(stderr,
            "%s: Varek's profile already holds settings, which are left as they are;\n"
            "run it with --force to replace them\n",
            kCommand);
        return kNothingWritten;
    }

    // Records start zeroed, so that no byte of this program's memory
    // reaches the profile.
    ProgramSettings programs {};
    if (!QueryProgramSettings(szApp, &programs))
        DefaultProgramSettings(&programs);
    OptionSettings options {};
    if (!QueryRecord(szApp, PRF_KEY_OPTIONS, &options, sizeof options))
        DefaultOptionSettings(&options);
    if (idProfileUnread)
        return refuseUnread();
    int missing = 0;
    // What the output not chosen lacks is said, but is no failure.
    auto lacking = [&](const Program& program, const char* package, const char* settingStays, const CHAR* kept,
                       bool needed = true) {
        std::fprintf(stderr, "%s: %s (Debian package %s); %s %s\n", kCommand, program.problem.c_str(), package,
            settingStays, shown(kept).c_str());
        missing += needed;
    };

    // The editor that Edit starts is the one dvipm's inverse search starts
    // too.
    std::optional<Editor> editor = chooseEditorHere ? chooseEditor(editorGiven) : std::nullopt;
    Program editorProgram = editor ? programOf(editor->file, editor->file.filename().string()) : Program {};
    // dvipm is a Linux program: it gets the editor's Linux path.
    std::string editorOption;
    std::string editorFile;
    if (editorProgram)
        editorFile = editor->file.string();
    else if (editorsStored && !chooseEditorHere)
        if (os2::Result<std::string> linuxPath = os2::dos::toLinuxPath(editors.current))
            editorFile = *linuxPath;
    if (dvipm && !editorFile.empty()) {
        auto cp850Path = cp850::fromUtf8(editorFile);
        // A path with a blank, or too long to leave the file its room, is
        // left to dvipm's own choice.
        if (cp850Path && cp850Path->find_first_of(" \t\"") == std::string::npos
            && cp850Path->size() + sizeof "--editor= \"%1.DVI\"" <= CCHTEXT)
            editorOption = "--editor=" + *cp850Path + " ";
    }

    // Both outputs are written, so that either is a choice in TeX, Options,
    // with nothing to type. latexmk runs LaTeX, BibTeX and makeindex as
    // often as the document needs; -pdf- keeps a PDF mode of latexmk's own
    // configuration from adding a PDF file to LaTeX's DVI file (the plain
    // template has no room for it). SyncTeX data and file:line: errors lead
    // from the page and from the error to the source.
    ProgramSettings pdfPrograms;
    if (!tex) {
        lacking(tex, "texlive-binaries", "TeX and Big TeX stay", programs.texProgram);
        pdfPrograms = programs;
    } else if (latexmk) {
        set(programs.texProgram, latexmk.drivePath);
        set(programs.bigTexProgram, latexmk.drivePath);
        set(programs.texArgs, "-dvi -latex=etex -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
        set(programs.latexArgs, "-dvi -pdf- -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
        pdfPrograms = programs;
        // Plain TeX in PDF mode is pdfTeX with its own format.
        set(pdfPrograms.texArgs, "-pdf -fmt=pdftex -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
        set(pdfPrograms.latexArgs,
            std::string(engine->latexmkOption) + " -synctex=1 -file-line-error -interaction=nonstopmode \"%1.TEX\"");
    } else {
        set(programs.texProgram, tex.drivePath);
        set(programs.bigTexProgram, tex.drivePath);
        set(programs.texArgs, "-synctex=1 -file-line-error &etex \"%1.TEX\"");
        set(programs.latexArgs, "-synctex=1 -file-line-error &latex \"%1.TEX\"");
        pdfPrograms = programs;
        set(pdfPrograms.texArgs, "-synctex=1 -file-line-error &pdftex \"%1.TEX\"");
        set(pdfPrograms.latexArgs, "-synctex=1 -file-line-error &pdflatex \"%1.TEX\"");
    }
    for (ProgramSettings* p : { &programs, &pdfPrograms }) {
        set(p->bigTexArgs, p->texArgs);
        set(p->bigLatexArgs, p->latexArgs);
    }
    if (previewer) {
        for (ProgramSettings* p : { &programs, &pdfPrograms })
            set(p->previewerProgram, previewer.drivePath);
        set(programs.previewerArgs, editorOption + "\"%1.DVI\"");
        set(pdfPrograms.previewerArgs, editorOption + "\"%1.PDF\"");
    } else {
        lacking(previewer, "texlive-binaries", "Preview stays", programs.previewerProgram);
    }
    // Print keeps to the files TeX wrote: -R2 stops dvips from copying into
    // the PostScript any file that a DVI file's special names.
    if (dvips) {
        set(programs.printerProgram, dvips.drivePath);
        set(programs.printer1Args, "-R2 -o !lpr \"%1.DVI\"");
        set(programs.printer2Args, "-R2 -o \"%1.PS\" \"%1.DVI\"");
    } else {
        lacking(dvips, "texlive-binaries", "Print stays", programs.printerProgram);
    }
    if (pdftops) {
        set(pdfPrograms.printerProgram, pdftops.drivePath);
        set(pdfPrograms.printer1Args, "\"%1.PDF\" \"|lpr\"");
        set(pdfPrograms.printer2Args, "\"%1.PDF\" \"%1.PS\"");
    } else {
        lacking(pdftops, "poppler-utils", "Print of PDF files stays", pdfPrograms.printerProgram, pdf);
    }
    for (ProgramSettings* p : { &programs, &pdfPrograms })
        if (dvips || pdftops) {
            set(p->printer1Name, "lpr");
            set(p->printer2Name, "PostScript file");
        }
    // The prescanners have no Linux programs: true stands in for them.
    if (prescanner) {
        for (ProgramSettings* p : { &programs, &pdfPrograms }) {
            set(p->morvilProgram, prescanner.drivePath);
            set(p->sabrelProgram, prescanner.drivePath);
            set(p->morvilArgs, "");
            set(p->sabrelArgs, "");
        }
    } else {
        lacking(prescanner, "coreutils", "Morvil and Sabrel stay", programs.morvilProgram);
    }
    clearTails(programs);
    clearTails(pdfPrograms);

    // dvipm reloads a dropped file in place: the drop refresh is for it.
    // Without the spooler printer 1 cannot print: printer 2 writes the
    // PostScript file instead.
    if (dvipm)
        options.previewUpdate = 1;
    if (!spooler)
        options.printerChoice = 2;
    OutputSettings output = { static_cast<SHORT>(pdf ? OUTPUT_PDF : OUTPUT_DVI) };
    if (editorProgram) {
        if (!editorsStored)
            editors = EditorList {};
        auto listed = std::find_if(editors.entries, editors.entries + editors.count,
            [&](const CHAR* entry) { return editorProgram.drivePath == entry; });
        if (listed == editors.entries + editors.count && editors.count < MAXEDITORS)
            set(editors.entries[editors.count++], editorProgram.drivePath);
        std::memset(editors.current, 0, sizeof editors.current);
        set(editors.current, editorProgram.drivePath);
    }
    if (!PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_PROGRAMS, &programs, sizeof programs)
        || !PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_PDFPROGRAMS, &pdfPrograms, sizeof pdfPrograms)
        || !PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_OPTIONS, &options, sizeof options)
        || !PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_OUTPUT, &output, sizeof output)
        || (editorProgram
            && !PrfWriteProfileData(HINI_USERPROFILE, szApp, PRF_KEY_EDITORS, &editors, sizeof editors))) {
        std::fprintf(stderr, "%s: Varek's profile could not be written\n", kCommand);
        return kNothingWritten;
    }

    const ProgramSettings& chosen = pdf ? pdfPrograms : programs;
    std::printf(
        "Varek's settings for TeX Live, %s output (Options, TeX, PDF output switches it):\n", pdf ? "PDF" : "DVI");
    if (tex) {
        std::string how = !latexmk ? "" : pdf ? " (latexmk, LaTeX by " + std::string(engine->name) + ")" : " (latexmk)";
        std::printf("  TeX, Big TeX    %s%s\n", shown(chosen.texProgram).c_str(), how.c_str());
    }
    if (previewer)
        std::printf("  Preview         %s%s\n", shown(chosen.previewerProgram).c_str(),
            dvipm ? " (kept up to date by Drag&Drop)" : "");
    if (pdf ? bool(pdftops) : bool(dvips))
        std::printf("  Print           %s (printer 1: lpr, printer 2: PostScript file)\n",
            shown(chosen.printerProgram).c_str());
    if (prescanner)
        std::printf("  Morvil, Sabrel  %s\n", shown(chosen.morvilProgram).c_str());
    if (editorProgram)
        std::printf("  Edit            %s (%s)\n", shown(editors.current).c_str(), editor->from.c_str());
    else if (editor)
        std::fprintf(stderr, "%s: the editor %s\n", kCommand, editorProgram.problem.c_str());
    else if (!chooseEditorHere)
        std::printf("  Edit            %s (chosen before)\n", shown(editors.current).c_str());
    else
        std::printf("No editor was found: Edit stays %s; choose one under Options, Editor, or run\n"
                    "%s --force --editor=PROGRAM.\n",
            shown(editors.current[0] ? editors.current : szDefaultEditor).c_str(), kCommand);
    if (tex && !latexmk)
        std::printf("Install latexmk (Debian package latexmk) and run %s --force to have BibTeX and\n"
                    "makeindex run with LaTeX as often as the document needs.\n",
            kCommand);
    if (!spooler)
        std::printf("lpr is not installed: printer 1 cannot print, so printer 2, the PostScript file, is chosen.\n");
    return missing ? kIncomplete : kWritten;
}
