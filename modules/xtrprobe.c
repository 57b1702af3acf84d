/*
 * A test Extra. Each message it hears is appended as a line to the file
 * that SW_XTR_LOG names ("PARAM", "RUN <n>", "CLOSE <n>", n its runs since
 * it was loaded). It gives the name SW_XTR_NAME (default "Probe Extra"),
 * answers RUN with SW_XTR_ANSWER (default 0), and when SW_XTR_MENU holds
 * "Title|Item" it picks that menu item through the player's service from
 * inside its RUN. Loading it writes the file SW_XTR_MARKER names, as its
 * constructor runs.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zeb_module.h"

enum { kMenuCommand = 10 };

static const ZEBHost* gHost;
static unsigned gRuns;

__attribute__((constructor)) static void Loaded(void) {
    const char* marker = getenv("SW_XTR_MARKER");
    FILE* f = marker && *marker ? fopen(marker, "a") : NULL;
    if (f) {
        fputs("xtrprobe\n", f);
        fclose(f);
    }
}

void ZEBAttach(const ZEBHost* host) { gHost = host; }

static void Note(const char* what, unsigned n, int counted) {
    const char* log = getenv("SW_XTR_LOG");
    FILE* f = log && *log ? fopen(log, "a") : NULL;
    if (!f) return;
    if (counted)
        fprintf(f, "%s %u\n", what, n);
    else
        fprintf(f, "%s\n", what);
    fclose(f);
}

/* A counted copy of text, at most 255 characters. */
static void Counted(uint8_t out[256], const char* text, size_t length) {
    if (length > 255) length = 255;
    out[0] = (uint8_t)length;
    memcpy(out + 1, text, length);
}

static void PickMenu(ZEBBlock* b, const char* path) {
    static uint8_t title[256], item[256];
    const char* bar = strchr(path, '|');
    if (!bar) return;
    Counted(title, path, (size_t)(bar - path));
    Counted(item, bar + 1, strlen(bar + 1));
    b->cmd = kMenuCommand;
    b->param3 = gHost->lend(title, 256, ZEB_READ);
    b->param4 = gHost->lend(item, 256, ZEB_READ);
    gHost->call(b);
}

int32_t ZEBMain(ZEBBlock* b) {
    const char* name = getenv("SW_XTR_NAME");
    const char* answer = getenv("SW_XTR_ANSWER");
    const char* menu = getenv("SW_XTR_MENU");
    if (!gHost) return 1;
    switch (b->cmd) {
    case ZEB_PARAM: {
        char* out = gHost->deref(b->param2, 0, b->param1, ZEB_WRITE);
        if (!name) name = "Probe Extra";
        if (!out || b->param1 == 0) return 1;
        strncpy(out, name, b->param1 - 1);
        out[b->param1 - 1] = 0;
        Note("PARAM", 0, 0);
        return 0;
    }
    case ZEB_RUN:
        ++gRuns;
        Note("RUN", gRuns, 1);
        if (menu && *menu) PickMenu(b, menu);
        return answer ? atoi(answer) : 0;
    case ZEB_CLOSE: Note("CLOSE", gRuns, 1); return 0;
    default: Note("OTHER", (unsigned)b->cmd, 1); return 0;
    }
}
