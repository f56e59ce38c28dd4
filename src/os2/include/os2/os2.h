// SPDX-License-Identifier: GPL-2.0-or-later
// The OS/2 interfaces the shell is written against. The shell includes this
// header and nothing else of the platform.
#pragma once

#include "base.h"
#include "dos.h"
#include "drg.h"
#include "errors.h"
#include "hlp.h"
#include "pm.h"
#include "prf.h"
#include "que.h"
#include "res.h"
#include "ses.h"
#include "shl.h"
