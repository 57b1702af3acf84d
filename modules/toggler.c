/*
 * The demo's module: each RUN hides the graphic named "Lamp" on the current
 * card when it shows, shows it when hidden, and counts the presses in the
 * module's data, which the stack keeps.
 */
#include <string.h>

#include "zeb_module.h"

const ZEBModuleInfo zeb_module_info = {"TOGGLER.DLL", "Toggler", "Toggles the lamp/demo", 0, 17};

static const ZEBHost* gHost;
static uint8_t gName[32] = {4, 'L', 'a', 'm', 'p'};

void ZEBAttach(const ZEBHost* host) { gHost = host; }

int32_t ZEBMain(ZEBBlock* b) {
    if (b->cmd != ZEB_RUN || !gHost) return 0;
    b->moduleData += 1;
    /* An odd count hides it, an even one shows it again: the lamp starts lit. */
    b->cmd = (b->moduleData & 1) ? 26 : 27;
    b->param1 = 0; /* the current card, by name */
    b->param2 = 2; /* a graphic object */
    b->param3 = gHost->lend(gName, sizeof gName, ZEB_READ);
    gHost->call(b);
    return 0;
}
