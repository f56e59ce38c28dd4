// SPDX-License-Identifier: GPL-2.0-or-later
// ExpandTemplate, SplitPath and MakePath on any template and file name, with
// the buffers the jobs give them: 80 bytes for names and templates, 240 for
// TeX's parameter string and 320 for the other jobs'.
#include "core/globals.h"
#include "core/template.h"

#include "fuzz.h"
#include "ses/arguments.h"

#include <string>
#include <vector>

namespace {

void checkSplitAndJoin(const Buffer& path)
{
    Buffer drive(CCHDRIVE), dir(CCHDIR), name(CCHFNAME), ext(CCHEXT);
    SplitPath(path.get(), drive.get(), dir.get(), name.get(), ext.get());
    FUZZ_CHECK(drive.terminated() && dir.terminated() && name.terminated() && ext.terminated());

    // The parts join to the path again.
    Buffer joined(CCHTEXT);
    FUZZ_CHECK(MakePath(joined.get(), joined.size(), drive.get(), dir.get(), name.get(), ext.get()));
    FUZZ_CHECK(std::strcmp(joined.get(), path.get()) == 0);

    // A buffer one byte too small is refused and left empty.
    size_t cch = std::strlen(path.get());
    if (cch > 0) {
        Buffer tight(cch);
        FUZZ_CHECK(!MakePath(tight.get(), tight.size(), drive.get(), dir.get(), name.get(), ext.get()));
        FUZZ_CHECK(tight.get()[0] == '\0');
    }
    FUZZ_CHECK(HasExtension(path.get(), ext.get()));
}

void checkExpansion(bool slash, const Buffer& templ, const Buffer& file, size_t cbOut)
{
    Buffer jobFile = Buffer::text(CCHTEXT, file.get());
    Buffer out(cbOut);
    BOOL fits = ExpandTemplate(slash, templ.get(), jobFile.get(), out.get(), out.size());
    FUZZ_CHECK(out.terminated());
    if (!fits) {
        FUZZ_CHECK(out.get()[0] == '\0');
        FUZZ_CHECK(std::strcmp(jobFile.get(), file.get()) == 0);
        return;
    }
    FUZZ_CHECK(jobFile.terminated());
    if (slash)
        FUZZ_CHECK(HasExtension(jobFile.get(), ".TEX"));
    else
        FUZZ_CHECK(std::strcmp(jobFile.get(), file.get()) == 0);
    // A template without "%" is copied as it is.
    if (!std::strchr(templ.get(), '%'))
        FUZZ_CHECK(std::strcmp(out.get(), templ.get()) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    Buffer templ = Buffer::text(CCHTEXT, input.ConsumeRandomLengthString(CCHTEXT));
    Buffer file = Buffer::text(CCHTEXT, input.ConsumeRemainingBytesAsString());

    checkSplitAndJoin(file);
    checkSplitAndJoin(templ);
    for (size_t cbOut : { 240, 320 })
        for (bool slash : { true, false })
            checkExpansion(slash, templ, file, cbOut);

    // "%0" alone, bare or in quotes, reaches the program as the one argument
    // that is the file name, whatever it holds.
    for (const char* tmpl : { "%0", "\"%0\"", "\"\"%0\"\"" }) {
        Buffer whole = Buffer::text(CCHTEXT, tmpl);
        Buffer jobFile = Buffer::text(CCHTEXT, file.get());
        Buffer out(240);
        FUZZ_CHECK(ExpandTemplate(FALSE, whole.get(), jobFile.get(), out.get(), out.size()));
        std::vector<std::string> arguments = os2::ses::splitArguments(out.get());
        if (file.get()[0] != '\0' || tmpl[0] == '"')
            FUZZ_CHECK(arguments == std::vector<std::string> { file.get() });
    }

    // The template's placeholders each stay within the argument they are in:
    // a file name with blanks splits no differently from one without.
    Buffer blank = Buffer::text(CCHTEXT, "a b");
    Buffer plain = Buffer::text(CCHTEXT, "ab");
    Buffer outBlank(320), outPlain(320);
    if (ExpandTemplate(FALSE, templ.get(), blank.get(), outBlank.get(), outBlank.size())
        && ExpandTemplate(FALSE, templ.get(), plain.get(), outPlain.get(), outPlain.size()))
        FUZZ_CHECK(os2::ses::splitArguments(outBlank.get()).size() == os2::ses::splitArguments(outPlain.get()).size());
    return 0;
}
