// The clipboard's start-up hook and the player's own clipboard record.
// Filled by the clipboard code.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

void InitClipboard();

// A device bitmap made from a packed DIB with its own colours; 0 when the
// DIB does not convert whole.
win::HBITMAP DIBToBitmap(const uint8_t* packedDib);
// Cut and Copy of a picture; 1 when the clipboard took it.
int CopyPictureToClipboard(win::HBITMAP bitmap, int x, int y);
// Empties the clipboard and forgets the player's own record.
void ClearPlayerClipboard();
// The Edit menu's Paste.
void DoPaste(win::HWND window);
