#include "objects/field_text.h"

#include <cstring>

pg_mem_globals gPgMemGlobals;
pg_globals gPgGlobals;

namespace {

constexpr char kDefaultFieldFont[] = "Times New Roman";

}  // namespace

void InitTextEngine() {
    pgMemStartup(&gPgMemGlobals, 0);
    pgInit(&gPgGlobals, &gPgMemGlobals);
    constexpr size_t length = sizeof kDefaultFieldFont - 1;
    gPgGlobals.def_font_name[0] = uint8_t(length);
    std::memcpy(gPgGlobals.def_font_name + 1, kDefaultFieldFont, length);
}

void ShutdownTextEngine() { pgShutdown(&gPgGlobals); }
