/*
 * Loads strings so that a usable buffer always ends up terminated: it is emptied before the load,
 * and a missing id leaves "" instead of old bytes. GetIndString is the same load with module 0.
 */
#include "host/string_table.h"

#include "platform/win/system/resources.h"

void GetIndString(unsigned id, char* buffer, size_t size) { LoadModuleString(0, id, buffer, size); }

void LoadModuleString(win::HINSTANCE module, unsigned id, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    // LoadString takes the size as an int, so a larger one is held at the greatest int.
    win::LoadString(module, id, buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
}
