// SPDX-License-Identifier: GPL-2.0-or-later
// The main frame's keys. The letters are the mnemonics of the controls they
// press; character keys are the lower-case letters.
#include "resources/ids.h"
#include "resources/tables.h"

namespace {

const ACCELDEF aMainKeys[] = {
    { AF_VIRTUALKEY, VK_F3, IDM_END },
    { AF_VIRTUALKEY, VK_F4, IDM_SELECT },
    { AF_CHAR | AF_CONTROL, 'x', IDB_FORMATTEX },
    { AF_CHAR | AF_CONTROL, 'l', IDB_FORMATLATEX },
    { AF_CHAR | AF_CONTROL, 'r', IDB_MORVIL },
    { AF_CHAR | AF_CONTROL, 's', IDB_SABREL },
    { AF_CHAR | AF_CONTROL, 'e', IDB_EDIT },
    { AF_CHAR | AF_CONTROL, 't', IDB_TEX },
    { AF_CHAR | AF_CONTROL, 'v', IDB_PREVIEW },
    { AF_CHAR | AF_CONTROL, 'p', IDB_PRINT },
};

} // namespace

const ACCELTABLEDEF aAccelTables[] = {
    { ID_ACCELTABLE, aMainKeys, sizeof aMainKeys / sizeof aMainKeys[0] },
};
const USHORT cAccelTables = sizeof aAccelTables / sizeof aAccelTables[0];
