// The stack writer: the records held in memory written in the stored form
// (big-endian numbers, top-left-bottom-right rectangles, stored file
// references), each head converted on a small copy and the bulk written as
// held. The walks keep to the bounds the loader checks, so that whatever is
// written reads back; a record that breaks them is not written.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// A record in memory breaks the bounds of the stored form.
constexpr int kBrokenRecord = -2;

// Each writer: 0, 16 (no memory or buffer), -1 (a write failed) or
// kBrokenRecord. With a null buffer they write straight to the file.
// The header in memory takes flag 0x10 for a Macintosh stack and the card
// count; the copy written takes the resource area's offset, count and id.
int WriteStackHeader(Handle header, uint32_t newResOffset, win::HFILE file, win::HGLOBAL buffer);
int WriteCard(Handle card, win::HFILE file, win::HGLOBAL buffer);
int WriteButton(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer);
int WriteGraphicObject(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer);
int WriteTextObject(Handle h, uint32_t offset, win::HFILE file, win::HGLOBAL buffer);
// length bytes of an in-memory reference, written in the stored form (the
// same length).
int WriteFileRef(const uint8_t* reference, uint32_t length, win::HFILE file, win::HGLOBAL buffer);

// The stored form of a held reference into out (length bytes): the bytes the
// reference takes, or 0 when it does not lie whole in length bytes.
uint32_t HeldRefToStored(const uint8_t* held, uint32_t length, uint8_t* out);
