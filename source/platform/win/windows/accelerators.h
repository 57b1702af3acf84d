// Accelerator tables: keys that stand for commands. A table comes from the
// library's "ACCELERATORS" resources (compiled by tools/rescomp.py into the
// binary form: 8 bytes an entry, little-endian flags, key, command and a
// pad word, the last entry's flags with 0x80) or is made from entries.
#pragma once

#include "platform/win/win_types.h"
#include "platform/win/windows/messages.h"

namespace win {

using HACCEL = uint32_t;

constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;

struct ACCEL {
    BYTE fVirt = 0;  // FVIRTKEY: key is a virtual key, else a character
    WORD key = 0;
    WORD cmd = 0;
};

// 0 when the resource is missing or malformed.
HACCEL LoadAccelerators(HINSTANCE inst, const char* name);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
// The entries copied (all of them for a null out), 0 for no table.
int CopyAcceleratorTable(HACCEL table, ACCEL* out, int count);
// A key-down (a virtual-key entry, its Shift, Ctrl and Alt as held) or a
// character (a character entry) of the table: the command goes to hwnd as
// WM_COMMAND with 1 in the high word, unless hwnd's menu greys that item;
// nonzero when the message was an accelerator (the caller then drops it).
int TranslateAccelerator(HWND hwnd, HACCEL table, MSG* msg);

namespace detail {
void ResetAccelerators();
}  // namespace detail

}  // namespace win
