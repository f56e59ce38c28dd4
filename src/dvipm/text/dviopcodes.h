// SPDX-License-Identifier: GPL-2.0-or-later
// The commands of a DVI file, the first of each group of them.
#pragma once

#include <QtGlobal>

namespace dviopcodes {

enum : quint8 {
    SET1 = 128,
    SET_RULE = 132,
    PUT1 = 133,
    PUT_RULE = 137,
    NOP = 138,
    BOP = 139,
    EOP = 140,
    PUSH = 141,
    POP = 142,
    RIGHT1 = 143,
    W0 = 147,
    X0 = 152,
    DOWN1 = 157,
    Y0 = 161,
    Z0 = 166,
    FNT_NUM_0 = 171,
    FNT1 = 235,
    XXX1 = 239,
    FNT_DEF1 = 243,
    PRE = 247,
    POST = 248,
    POST_POST = 249,
    PADDING = 223,
};

} // namespace dviopcodes
