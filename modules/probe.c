/*
 * The probe: a module for the player's tests. It logs every message it is
 * sent, makes the host calls its RUN data list, answers BUSY and EVENT as it
 * was told, and may run another module from inside its own call.
 *
 * RUN data: records of PROBE_RECORD_SIZE bytes, in the machine's order:
 *   int16 cmd, uint8 lend, uint8 unused, uint32 p[5], uint8 text[40].
 * cmd > 0: host service cmd with param1-5 := p; when lend is 1-5, that
 *   parameter is instead a token for a copy of text (a counted string),
 *   which the log shows again after the call.
 * cmd -1: answer the next p[0] BUSY messages with "still busy", and EVENT
 *   with param5 := p[1].
 * cmd -2: moduleData := p[0].
 * cmd -3: resultHandle := a new handle of p[0] bytes.
 * A RUN without data sets moduleData to what probe_plan gave for the id.
 *
 * The log is read with probe_log and emptied with probe_reset.
 */
#include <stdio.h>
#include <string.h>

#include "zeb_module.h"

#define PROBE_RECORD_SIZE 64
#define PROBE_LOG_SIZE 65536
#define PROBE_PLANS 8

const ZEBModuleInfo zeb_module_info = {"PROBE.DLL", "Probe", "Probe for the player's tests/not shown", 0x1234, 77};

static const ZEBHost* gHost;
static char gLog[PROBE_LOG_SIZE];
static size_t gLogUsed;
static int gAttached;
static unsigned gBusyAnswers;
static uint32_t gEventTake;
static struct {
    uint16_t id;
    uint32_t data;
} gPlans[PROBE_PLANS];

static void Log(const char* format, unsigned a, unsigned b, unsigned c, unsigned d, unsigned e, unsigned f) {
    if (gLogUsed >= sizeof gLog - 1) return;
    int n = snprintf(gLog + gLogUsed, sizeof gLog - gLogUsed, format, a, b, c, d, e, f);
    if (n > 0) gLogUsed += (size_t)n < sizeof gLog - gLogUsed ? (size_t)n : sizeof gLog - gLogUsed - 1;
}

const char* probe_log(void) { return gLog; }
int probe_attached(void) { return gAttached; }

void probe_reset(void) {
    gLogUsed = 0;
    gLog[0] = 0;
    gBusyAnswers = 0;
    gEventTake = 0;
    memset(gPlans, 0, sizeof gPlans);
}

void probe_plan(uint16_t id, uint32_t data) {
    int i;
    for (i = 0; i < PROBE_PLANS; ++i)
        if (gPlans[i].id == 0 || gPlans[i].id == id) {
            gPlans[i].id = id;
            gPlans[i].data = data;
            return;
        }
}

void ZEBAttach(const ZEBHost* host) {
    gHost = host;
    ++gAttached;
}

static void RunRecord(ZEBBlock* b, const uint8_t* r) {
    int16_t cmd;
    uint32_t p[5];
    uint8_t text[40];
    int i;
    memcpy(&cmd, r, 2);
    memcpy(p, r + 4, sizeof p);
    if (cmd == -1) {
        gBusyAnswers = p[0];
        gEventTake = p[1];
        return;
    }
    if (cmd == -2) {
        b->moduleData = p[0];
        return;
    }
    if (cmd == -3) {
        b->cmd = 15;
        b->param1 = p[0];
        gHost->call(b);
        b->resultHandle = b->param1;
        return;
    }
    if (cmd <= 0) return;
    memcpy(text, r + 24, sizeof text);
    b->cmd = cmd;
    b->param1 = p[0];
    b->param2 = p[1];
    b->param3 = p[2];
    b->param4 = p[3];
    b->param5 = p[4];
    if (r[2] >= 1 && r[2] <= 5) {
        uint32_t token = gHost->lend(text, sizeof text, ZEB_READ | ZEB_WRITE);
        /* The block is packed: its fields are written by name or by bytes. */
        memcpy((uint8_t*)b + offsetof(ZEBBlock, param1) + 4u * (r[2] - 1u), &token, 4);
    }
    Log("call %u ->", (unsigned)cmd, 0, 0, 0, 0, 0);
    gHost->call(b);
    Log(" %u %u %u %u %u", b->param1, b->param2, b->param3, b->param4, b->param5, 0);
    Log(" hdr %u %u %u", b->moduleID, b->moduleData, (unsigned)b->cmd, 0, 0, 0);
    if (r[2] >= 1 && r[2] <= 5) {
        Log(" text %u", text[0], 0, 0, 0, 0, 0);
        for (i = 1; i <= text[0] && i < 40; ++i) Log("%c", text[i], 0, 0, 0, 0, 0);
    }
    Log("\n", 0, 0, 0, 0, 0, 0);
}

static void Run(ZEBBlock* b) {
    uint32_t data = b->param1, size = b->param2, token, i;
    static uint8_t records[PROBE_RECORD_SIZE * 64];
    if (!data) {
        for (i = 0; i < PROBE_PLANS; ++i)
            if (gPlans[i].id && gPlans[i].id == b->moduleID) b->moduleData = gPlans[i].data;
        return;
    }
    b->cmd = 16;
    b->param1 = data;
    gHost->call(b);
    token = b->param1;
    if (size > sizeof records) size = sizeof records;
    size -= size % PROBE_RECORD_SIZE;
    {
        const void* p = gHost->deref(token, 0, size, ZEB_READ);
        if (!p) {
            Log("no data\n", 0, 0, 0, 0, 0, 0);
            return;
        }
        memcpy(records, p, size);
    }
    b->cmd = 17;
    b->param1 = data;
    gHost->call(b);
    for (i = 0; i < size; i += PROBE_RECORD_SIZE) RunRecord(b, records + i);
}

int32_t ZEBMain(ZEBBlock* b) {
    Log("msg %u id %u card %u data %u p1 %u", (unsigned)b->cmd, b->moduleID, b->cardID, b->moduleData, b->param1, 0);
    Log(" host %u v %u\n", b->hostEntry != 0, b->version, 0, 0, 0, 0);
    switch (b->cmd) {
    case ZEB_RUN: Run(b); break;
    case ZEB_BUSY:
        if (gBusyAnswers) {
            --gBusyAnswers;
            b->param1 = ZEB_STILL_BUSY;
        }
        break;
    case ZEB_EVENT: b->param5 = gEventTake; break;
    default: break;
    }
    return 0;
}
