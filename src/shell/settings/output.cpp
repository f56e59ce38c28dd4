// SPDX-License-Identifier: GPL-2.0-or-later
// DVI or PDF: the file the TeX job writes, each output with programs and
// templates of its own.
#include <utility>

#include "settings/profile.h"
#include "settings/settings.h"

VOID LoadOutputSettings(PCSZ pszApp)
{
    OutputSettings output;

    outputSettings.output = OUTPUT_DVI;
    otherProgramSettings = programSettings;
    BOOL fPdfPrograms = QueryProgramSettings(pszApp, &otherProgramSettings, PRF_KEY_PDFPROGRAMS);
    if (fPdfPrograms && QueryRecord(pszApp, PRF_KEY_OUTPUT, &output, sizeof output) && output.output == OUTPUT_PDF)
        ChooseOutput(OUTPUT_PDF);
}

VOID ChooseOutput(SHORT output)
{
    if (output == outputSettings.output)
        return;
    std::swap(programSettings, otherProgramSettings);
    outputSettings.output = output;
}

PCSZ OutputExtension(VOID)
{
    return outputSettings.output == OUTPUT_PDF ? ".PDF" : ".DVI";
}

ProgramSettings* OutputProgramSettings(SHORT output)
{
    return output == outputSettings.output ? &programSettings : &otherProgramSettings;
}
