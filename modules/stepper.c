/*
 * Card Stepper, the sample Extra: a command of the player's Extras menu
 * whatever stack is open. Each run moves to the next card through the
 * player's service and says how often it has run; it stays loaded between
 * runs (it answers RUN with 0), so the count goes on until the open stack
 * closes.
 *
 * Installed as Stepper.xtr in the Extras folder beside the player; add it
 * with Extras > Extra Manager... > Add Extra...
 */
#include <stdio.h>
#include <string.h>

#include "zeb_module.h"

#define STEPPER_NAME "Card Stepper"

enum { kGoNextCard = 4, kAlert = 68 };

static const ZEBHost* gHost;
static unsigned gRuns;

void ZEBAttach(const ZEBHost* host) { gHost = host; }

static void Name(ZEBBlock* b) {
    char* out = gHost ? gHost->deref(b->param2, 0, b->param1, ZEB_WRITE) : NULL;
    if (!out || b->param1 < sizeof STEPPER_NAME) return;
    memcpy(out, STEPPER_NAME, sizeof STEPPER_NAME);
}

/* The alert service takes a counted string in the alert form, with "\"
   where the form has "~". */
static void Say(ZEBBlock* b, unsigned runs) {
    uint8_t text[128];
    int n = snprintf((char*)text + 1, sizeof text - 1, "01" STEPPER_NAME " has run %u time%s.\\OK", runs,
                     runs == 1 ? "" : "s");
    if (n <= 0 || n >= (int)sizeof text - 1) return;
    text[0] = (uint8_t)n;
    b->cmd = kAlert;
    b->param1 = gHost->lend(text, (uint32_t)n + 1, ZEB_READ);
    gHost->call(b);
}

static void Run(ZEBBlock* b) {
    ++gRuns;
    b->cmd = kGoNextCard;
    b->param1 = 0;
    b->param2 = 0;
    gHost->call(b);
    Say(b, gRuns);
}

int32_t ZEBMain(ZEBBlock* b) {
    if (!gHost) return 1;
    switch (b->cmd) {
    case ZEB_PARAM: Name(b); return 0;
    case ZEB_RUN: Run(b); return 0;
    case ZEB_CLOSE: gRuns = 0; return 0;
    default: return 0;
    }
}
