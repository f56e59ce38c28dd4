// SPDX-License-Identifier: GPL-2.0-or-later
#include "settings/settings.h"

// Until LoadSettings runs every text is empty and every option 0, but for
// the printer choice.
ProgramSettings programSettings;
EditorList editorList;
OptionSettings optionSettings = { 0, 1, 0, 0, 0 };
OutputSettings outputSettings = { OUTPUT_DVI };
ProgramSettings otherProgramSettings;
