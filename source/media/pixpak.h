// The PixPak: the packed picture in which films keep their frames. A 58-byte
// big-endian header, an optional Macintosh colour table, then the pixels
// (Macintosh rows, top row first) compressed row by row (type 4) or with
// PackBits (type 6). 16- and 32-bit pixels are stored in the Macintosh
// orders. Delta frames patch a picture with 16-bit values.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "media/offscreen.h"

namespace pixpak {
constexpr uint32_t kTag = 0, kTotalLength = 4, kVersion = 8, kWidth = 10, kHeight = 12, kDepth = 14;
constexpr uint32_t kZero = 16, kRowBytes = 20, kCompression = 24, kColorTableLength = 26;
constexpr uint32_t kPixelLength = 30, kHeaderSize = 58;
constexpr uint32_t kPPak = 0x5050616Bu;
constexpr uint16_t kCurrentVersion = 100;
constexpr uint16_t kTypeRows = 4, kTypePackBits = 6;
constexpr uint32_t kMaxSide = 4096, kMaxRowBytes = 4 * kMaxSide;
inline constexpr uint32_t kSwap16[] = {kVersion, kWidth, kHeight, kDepth, kCompression};
inline constexpr uint32_t kSwap32[] = {kTag, kTotalLength, kZero, kRowBytes, kColorTableLength, kPixelLength};
// The marker pair of a delta frame adds this to the running base.
constexpr uint16_t kDeltaMarker = 0x8001;
}  // namespace pixpak

// Its own inverse; bytes 34 to 57 are left alone.
void SwapPixPakHeader(uint8_t* header);

// Whether length bytes from a host-order header hold a PixPak this code
// decodes: tag, total length, sizes up to 4096 x 4096, depth 1, 8, 16 or
// 32, row bytes, colour table and pixels inside.
bool PixPakIsWhole(const uint8_t* header, uint32_t length);

int SavePixPak(Offscreen* record, int type, Handle* out, uint32_t* length);
// Swaps the header in place (it stays in host order). 0 with a new record
// handle (NewOffscreenHandle); 1 when the stored total length is not
// length; -1 for a PixPak that does not hold together or on failure.
int LoadPixPak(uint8_t* pixpak, uint32_t length, Handle* recordHandle);
// Decodes a host-order PixPak of length bytes into the record's bitmap.
int UnpackPixPakInto(Offscreen* record, const uint8_t* pixpak, uint32_t length);
int PixPak_Decompress(Offscreen* record, const uint8_t* data, uint32_t length, int type);
int PackOffscreenPixels(Offscreen* record, Handle* out, uint32_t* length, int* type);
// 0, or -1 with the picture unchanged when a pair would write outside the
// pixels or the record has no bitmap.
int ApplyFrameDelta(Offscreen* record, const uint8_t* delta, uint32_t length);
