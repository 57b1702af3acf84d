// The card's pictures through the clipboard: Paste makes a floating picture
// of a picture on it (or pastes text into the active field), Cut and Copy
// of a selected picture put it there as CF_DIB and CF_BITMAP; and the
// player's own clipboard record of what it copied last.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// What the player's own record holds.
constexpr uint32_t kClipNothing = 0, kClipPicture = 1, kClipMasked = 2, kClipObject = 3, kClipCard = 4;

struct PlayerClipboard {
    uint32_t kind = kClipNothing;
    uint32_t tool = 0;  // current when it was copied
    int32_t positionX = 0, positionY = 0;
    win::HGLOBAL dib = 0;  // packed DIB of the picture
    win::HBITMAP maskBitmap = 0, outlineBitmap = 0;
    int32_t maskX = 0, maskY = 0;
    Handle object = 0;  // a copied object record
    // Never registered: no clipboard offers it, announcing it does nothing.
    win::UINT privateFormat = 0;
};
extern PlayerClipboard gPlayerClipboard;

void InitClipboard();

// The Edit menu's Paste.
void DoPaste(win::HWND window);
// 1 when Paste would do something; buffer (32 bytes, may be null) gets the
// name of what it would paste when that is known.
int CanPaste(char* buffer);
// Cut and Copy of a picture at (x, y) of the card; 1 when the clipboard
// took it.
int CopyPictureToClipboard(win::HBITMAP bitmap, int x, int y);
void CopyMaskedToClipboard(win::HBITMAP bitmap, win::HBITMAP mask, win::HBITMAP outline, int x, int y);
// Empties the clipboard and forgets the player's own record.
void ClearPlayerClipboard();

// What a packed DIB from the clipboard holds, every part checked against
// the size bytes of its block.
struct ClipboardDIB {
    int32_t width = 0, height = 0;  // height as stored: negative is top-down
    int bitCount = 0;
    uint32_t headerSize = 0;
    bool bitfields = false;
    uint32_t masks[3] = {};  // red, green, blue with bitfields
    uint32_t colours = 0;    // colour table entries
    size_t tableOffset = 0, bitsOffset = 0;
    uint32_t rowBytes = 0;
};
// 0 with *out filled, or kStrBadClipboardPicture.
int CheckClipboardDIB(const uint8_t* block, size_t size, ClipboardDIB* out);
// A device bitmap of a packed DIB (any form CheckClipboardDIB takes) with
// its own colours; 0 when the DIB is not whole or not every row converts.
win::HBITMAP DIBToBitmap(const uint8_t* packedDib, size_t size);
// On a display deeper than 8 bits with stacks kept at 8 bits or less, the
// picture reduced to the current card's colours; the bitmap is replaced.
void MatchPastedColors(win::HBITMAP* bitmap);

// Objects are not exchanged through the clipboard.
void CopyObjectToClipboard(uint32_t node);
uint16_t PastedObjectActionId(uint16_t kind, uint16_t id);

void ResetClipboardState();
