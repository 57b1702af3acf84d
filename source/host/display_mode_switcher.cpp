// Changing the display's mode on a caller's behalf. Nothing is restarted
// and nothing is registered to start at the next log-on: where the system
// needs a restart for the new mode the user is told so.
#include "host/display_mode_switcher.h"

#include <cstring>
#include <string>

#include "host/player_globals.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/system/display_settings.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// Each number is at most this many digits: more is no display's.
constexpr size_t kMaxDigits = 6;

void Tell(int stringId) {
    char text[256] = "";
    win::LoadString(gInstance, win::UINT(stringId), text, sizeof text);
    DisplayModeMessage(text);
}

// The decimal number at the start of text; 0 for none or a long one.
int Number(const char* text) {
    int value = 0;
    size_t digits = 0;
    for (; text[digits] >= '0' && text[digits] <= '9'; ++digits) {
        if (digits == kMaxDigits) return 0;
        value = value * 10 + (text[digits] - '0');
    }
    return value;
}

}  // namespace

int HasTextPrefix(const char* text, const char* prefix) {
    if (!text || !prefix) return 0;
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0 ? 1 : 0;
}

void DisplayModeMessage(const char* text) {
    char caption[64] = "";
    win::LoadString(gInstance, kStrDisplayModeCaption, caption, sizeof caption);
    win::MessageBox(0, text ? text : "", caption, win::MB_OK);
}

void ChangeDisplayMode(const char* commandLine) {
    const std::string token = std::string(kDisplayModeCallerToken) + ",";
    if (!HasTextPrefix(commandLine, token.c_str())) return Tell(kStrDisplayModeCallerOnly);
    // No log-on entry is ever written, so there is none to remove.
    if (commandLine[token.size()] == 'r') return;
    std::string line = commandLine;
    size_t commas[3] = {0, 0, 0};
    int count = 0;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] != ',') continue;
        line[i] = ' ';
        if (count < 3) commas[count] = i;
        ++count;
    }
    if (count != 3) return Tell(kStrDisplayModeBadCall);
    const int bits = Number(line.c_str() + commas[0] + 1);
    int width = Number(line.c_str() + commas[1] + 1);
    int height = Number(line.c_str() + commas[2] + 1);
    if (bits == 8) {
        width = win::GetSystemMetrics(win::SM_CXSCREEN);
        height = win::GetSystemMetrics(win::SM_CYSCREEN);
    }
    // Every mode the system lists counts, the first one too.
    win::DEVMODE mode;
    bool found = false;
    for (win::DWORD i = 0; !found && win::EnumDisplaySettings(nullptr, i, &mode); ++i)
        found = mode.dmBitsPerPel == win::DWORD(bits) && mode.dmPelsWidth == win::DWORD(width) &&
                mode.dmPelsHeight == win::DWORD(height);
    if (!found) return Tell(kStrDisplayModeMissing);
    const win::LONG answer = win::ChangeDisplaySettings(&mode, win::CDS_UPDATEREGISTRY);
    if (answer == win::DISP_CHANGE_RESTART) return Tell(kStrDisplayModeRestart);
    if (answer != win::DISP_CHANGE_SUCCESSFUL) Tell(kStrDisplayModeMissing);
}

int DisplayModeEntry(win::HWND, win::HINSTANCE, const char* commandLine, int) {
    ChangeDisplayMode(commandLine);
    return 0;
}
