// Pictures between the clipboard's packed DIBs and the picture files other
// programs exchange (PNG, BMP): for pictures put on the clipboard from a
// file and for clipboards that carry files' forms. Pure byte work, safe on
// any thread. The input is outside data: every size is checked against the
// bytes that hold it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace win::clipboard_images {

// The largest picture taken in: the image library's limits.
bool SizeAllowed(int64_t width, int64_t height);

// A PNG decoded into a bottom-up 24-bit packed DIB (40-byte header, no
// colour table), transparent parts laid on white.
bool PngToDIB(const uint8_t* data, size_t size, std::string* dib);
// The DIB inside a BMP file (its header and colour table, then its rows
// from where the file header says they are), in whatever form it has.
bool BmpToDIB(const uint8_t* data, size_t size, std::string* dib);
// A PNG or BMP file by its first bytes; why tells what was wrong.
bool PictureFileToDIB(const std::string& file, std::string* dib, std::string* why);

// A packed DIB of the plain form (a 40-byte header, no compression, 1, 4,
// 8, 16, 24 or 32 bits, rows inside the block) as a PNG or a BMP file;
// false for any other.
bool DIBToPng(const std::string& dib, std::string* png);
bool DIBToBmp(const std::string& dib, std::string* bmp);

}  // namespace win::clipboard_images
