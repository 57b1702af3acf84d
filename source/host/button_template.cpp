/*
 * Keeps one 186-byte template in static memory, zero at start and after a reset; callers replace
 * or copy it whole, or reach it directly through GetButtonTemplate's pointer.
 */
#include "host/button_template.h"

#include <cstring>

namespace {

uint8_t gButtonTemplate[kButtonTemplateSize] = {};

}  // namespace

uint8_t* GetButtonTemplate() { return gButtonTemplate; }

int SetButtonTemplate(const uint8_t* source) {
    if (!source) return 0;
    std::memcpy(gButtonTemplate, source, kButtonTemplateSize);
    return 1;
}

int GetButtonTemplateCopy(uint8_t* destination) {
    if (!destination) return 0;
    std::memcpy(destination, gButtonTemplate, kButtonTemplateSize);
    return 1;
}

// The codes are not a plain countdown: index 2 gives -4 and index 3 gives -3. An index outside 0
// to 5 gets -1, the same as index 0.
int MoveCodeForIndex(int index) {
    static const int kCodes[6] = {-1, -2, -4, -3, -5, -6};
    return index >= 0 && index < 6 ? kCodes[index] : -1;
}

int GetButtonToolCount() { return 2; }
void SetButtonWindowOwner(win::HWND) {}
int HasButtonWindow() { return 0; }

void ResetButtonTemplate() { std::memset(gButtonTemplate, 0, sizeof gButtonTemplate); }
