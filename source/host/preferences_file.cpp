/*
 * Reads and writes single values of one INI file, whose path is worked out again on each call. The
 * two readers put their fallback in the buffer before they look for the file, so a path that
 * cannot be built still leaves a usable string. The writer does nothing in that case.
 */
#include "host/preferences_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/file_slots.h"
#include "platform/win/system/files.h"
#include "platform/win/system/profile.h"
#include "platform/win/system/resources.h"

namespace {

// The preferences file's Windows path in slot 0, mapped to the host.
bool PrefsHostPath(char* host, size_t size) {
    char path[kSlotPathSize];
    if (gFileSlots) {
        // Slot 0 is overwritten on each call, so no path can be kept there across a preference
        // read or write.
        CopyFileSlot(6, 0);
        MakePathInFolder("SWPREFS.INI", gFileSlots[0].path);
        std::memcpy(path, gFileSlots[0].path, sizeof path);
    } else {
        if (!win::GetModuleFileName(0, path, sizeof path)) return false;
        MakePathInFolder("SWPREFS.INI", path);
    }
    return path[0] && MapToHostPath(path, host, size);
}

}  // namespace

void GetPrefString(const char* section, const char* key, char* buffer) {
    if (!buffer) return;
    std::strcpy(buffer, "Bad");
    char host[1024];
    if (!PrefsHostPath(host, sizeof host)) return;
    win::GetPrivateProfileString(section, key, "Bad", buffer, kPrefValueSize, host);
}

void GetPrefText(const char* section, const char* key, const char* def, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const char* fallback = def ? def : "";
    std::snprintf(buffer, size, "%s", fallback);
    char host[1024];
    if (!PrefsHostPath(host, sizeof host)) return;
    // The cap keeps a very large size from being cut short when it is narrowed to the 32-bit
    // count.
    win::GetPrivateProfileString(section, key, fallback, buffer, win::DWORD(std::min<size_t>(size, 0x7FFFFFFF)), host);
}

void SetPrefString(const char* section, const char* key, const char* value) {
    char host[1024];
    if (PrefsHostPath(host, sizeof host)) win::WritePrivateProfileString(section, key, value, host);
}
