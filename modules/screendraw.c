/*
 * Draws on the player's screen bitmap: on RUN it takes the screen context
 * (service 86), frames a rectangle with a red pen 3 pixels wide, and gives
 * the context back (service 85).
 */
#include "zeb_module.h"

const ZEBModuleInfo zeb_module_info = {"SCREENDRAW.DLL", "Screen draw", "Draws a frame", 0, 79};

static const ZEBHost* gHost;

void ZEBAttach(const ZEBHost* host) { gHost = host; }

int32_t ZEBMain(ZEBBlock* b) {
    uint32_t dc, pen, old;
    if (b->cmd != ZEB_RUN || !gHost) return 0;
    b->cmd = 86;
    gHost->call(b);
    dc = b->param1;
    if (!dc) return 0;
    pen = gHost->createPen(0, 3, 0x000000FFu);
    old = gHost->selectObject(dc, pen);
    gHost->moveTo(dc, 10, 10);
    gHost->lineTo(dc, 60, 10);
    gHost->lineTo(dc, 60, 40);
    gHost->lineTo(dc, 10, 40);
    gHost->lineTo(dc, 10, 10);
    gHost->selectObject(dc, old);
    gHost->deleteObject(pen);
    b->cmd = 85;
    gHost->call(b);
    return 0;
}
