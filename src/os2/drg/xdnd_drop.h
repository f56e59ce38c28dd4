// SPDX-License-Identifier: GPL-2.0-or-later
// DM_DROP on another program's window: the drop of a DRAGINFO's file, made
// over XDND.
#pragma once

#include "x11/desktop.h"

#include <os2/drg.h>

namespace os2::drg {

// Reads the first item at once (the sender may free the DRAGINFO as soon as
// any conversation ends), drops the file it names (container and source
// name, a drive path) on the window, and posts DM_ENDCONVERSATION to the
// item's hwndItem when the target has finished, refused or not answered in
// time: mp1 the item id, mp2 DMFL_TARGETSUCCESSFUL or DMFL_TARGETFAIL.
// False when the DRAGINFO is not one of ours or has no item.
bool dropOnX11Window(x11::WindowId target, PDRAGINFO info);

} // namespace os2::drg
