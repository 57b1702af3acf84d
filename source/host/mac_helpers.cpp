#include "host/mac_helpers.h"

#include "platform/win/resources.h"
#include "platform/win/window.h"

void GetIndString(unsigned id, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    buffer[0] = 0;
    win::LoadString(0, id, buffer, int(size > 0x7FFFFFFF ? 0x7FFFFFFF : size));
}

void ErrorBox(const char* text) {
    char caption[128];
    GetIndString(4132, caption, sizeof caption);
    win::MessageBox(0, text, caption, win::MB_OK | win::MB_ICONSTOP);
}
