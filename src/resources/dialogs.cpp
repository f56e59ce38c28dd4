// The dialog templates of the executable, one file each.
#include "resources/ids.h"
#include "resources/tables.h"

const DLGTEMPLATEDEF aDialogs[] = {
    { IDD_MAIN, aMainWindowItems, cMainWindowItems },
};
const USHORT cDialogs = sizeof aDialogs / sizeof aDialogs[0];
