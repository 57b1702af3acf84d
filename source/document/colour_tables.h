// Macintosh colour tables of card pictures (u32 seed, u16 flags, u16 entry
// count - 1, then 8-byte entries of u16 value, red, green, blue; the first
// byte of each component is the colour) turned into palettes and DIB
// colours. Every reader takes the table's length and reads no entry past it.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

constexpr uint32_t kCTabHeadSize = 8, kCTabEntrySize = 8;

// The number of entries the table says it has, cut to what its length holds
// (at most 256).
int CTabEntryCount(const uint8_t* colourTable, uint32_t length);
// A palette of the table's colours (as a 16-bit display shows them), entries
// from 10 on marked not to collapse; 0 for a table without entries.
win::HPALETTE CTabToPalette(const uint8_t* colourTable, uint32_t length);
// Copies the table's colours into the colour table of a locked DIB, as many
// as both hold, matched to what a 16-bit display shows; the number of
// entries copied and matched.
int CTabToDIBColors(const uint8_t* colourTable, uint32_t length, uint8_t* dib);
// A colour table (16 entries for a 4-bit stack, else 256) of the palette's
// colours; without a palette the system palette on screens of 8 bits or
// fewer, else the main palette. With remap on such screens entry i takes the
// colour that the colour map names for it. 0 when memory is short.
Handle PaletteToCTab(win::HPALETTE palette, int remap);
