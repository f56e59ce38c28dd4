// The OS/2 interfaces the shell is written against. The shell includes this
// header and nothing else of the platform.
#pragma once

#include "base.h"
#include "errors.h"
#include "res.h"
#include "pm.h"
#include "shl.h"
#include "drg.h"
#include "dos.h"
#include "prf.h"
#include "hlp.h"
#include "que.h"
#include "ses.h"
