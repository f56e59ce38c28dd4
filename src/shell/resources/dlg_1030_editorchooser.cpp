// SPDX-License-Identifier: GPL-2.0-or-later
// Template 1030: the editor chooser.
#include "resources/controls.h"
#include "resources/dlgstyles.h"
#include "resources/ids.h"
#include "resources/tables.h"

// Describes the editor chooser: a combo box to type or pick an editor, the usual three buttons,
// and a framed corner for deleting one. CBS_SIMPLE keeps the list open below its entry field, so
// the height of 44 covers both. The frame line spans 264 to 347 across and must stay around the
// delete button, at 288 to 333.
const DLGTITEM aEditorChooserDialogItems[] = {
    { 10, WC_FRAME, "Choose editor", DLGFRAME_STYLE, 12, 20, 364, 122, IDD_EDITOR, DLGFRAME_FLAGS, nullptr, 0 },
    { 0, WC_STATIC, "Actual editor:", STY_TEXT, 5, 100, 74, 8, 257, 0, nullptr, 0 },
    { 0, WC_COMBOBOX, "Editor", CBS_SIMPLE | WS_GROUP | WS_TABSTOP | WS_VISIBLE, 7, 50, 350, 44, IDC_EDITOR, 0, nullptr,
        0 },
    { 0, WC_STATIC, "Enter a new filename or choose a previously defined editor.", STY_TEXTWRAP, 11, 25, 176, 20, 256,
        0, nullptr, 0 },
    { 0, WC_BUTTON, "OK", STY_OKBUTTON, 13, 4, 61, 13, DID_OK, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Cancel", STY_BUTTON, 93, 4, 61, 13, DID_CANCEL, 0, nullptr, 0 },
    { 0, WC_BUTTON, "Help", STY_HELPBUTTON, 176, 4, 61, 13, IDB_EDITORHELP, 0, nullptr, 0 },
    // "Editor should be deleted": a frame around two texts and the button.
    { 0, WC_STATIC, nullptr, STY_FRAMELINE, 264, 5, 83, 30, 258, 0, nullptr, 0 },
    { 0, WC_STATIC, "Editor should", STY_TEXTWRAP, 272, 23, 63, 8, 259, 0, nullptr, 0 },
    { 0, WC_STATIC, "be", STY_TEXT, 273, 10, 14, 8, 260, 0, nullptr, 0 },
    { 0, WC_BUTTON, "deleted", STY_BUTTON, 288, 9, 45, 10, IDB_DELETEEDITOR, 0, nullptr, 0 },
};
// Counts the frame too: 11, one more than the 10 children it names.
const USHORT cEditorChooserDialogItems = sizeof aEditorChooserDialogItems / sizeof aEditorChooserDialogItems[0];
