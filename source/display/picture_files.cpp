/*
 * Moves pictures between files and the player's bitmaps. LoadPictureFile maps the Windows path to
 * a host path, decodes the file into an ImageDes, takes or builds a palette, matches the colours
 * when the conversion depth is 8 or less, and makes a bitmap. SaveGfile goes the other way: it
 * cuts the card out of the screen bitmap, redraws the objects into it, turns it into a DIB and
 * writes that under a temporary name. The rest asks the user for names or for a picture source,
 * and reads a metafile's size.
 */
#include "display/picture_files.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "display/dib.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/display_list.h"
#include "display/gif_reader.h"
#include "display/palette.h"
#include "display/pixel_convert.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_conversion.h"
#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_kinds.h"
#include "host/file_slots.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "host/string_table.h"
#include "host/window_helpers.h"
#include "media/capture_window.h"
#include "platform/byte_order.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/system/memory.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace {

// These are the values compared with GetFileTypeIndex. Their order counts: SaveGfile refuses
// everything above kTypeTga.
constexpr int kTypeBmp = 0, kTypeTif = 1, kTypeJpg = 2, kTypeGif = 3, kTypePcx = 4, kTypeBif = 5, kTypePic = 6;
constexpr int kTypeTga = 7, kTypeCamera = 14;
// A picture file from a stack is read only when it is no bigger than this.
constexpr uint32_t kMaxBmpSide = 16384;
// 67108864 pixels, a limit apart from the sides: 16384 by 4096 just fits, while 16384 by 16384
// passes the side test and is refused here.
constexpr uint64_t kMaxBmpPixels = uint64_t(1) << 26;

// The drawing context of an export while its objects are drawn.
win::HDC gSaveGfileDC = 0;

// One colour's field of a bit-field pixel, and its level in 8 bits: moved
// to the top of the byte, as the 5-bit levels of 16-bit pictures are.
struct BitField {
    // shift is the number of pixel bits below the field and bits its width, 0 to 16 once
    // FieldOfMask has accepted it.
    int shift = 0, bits = 0;
    uint8_t Level(uint32_t pixel) const {
        if (bits == 0) return 0;
        const uint32_t v = (pixel >> shift) & ((1u << bits) - 1);
        // Narrow fields move up and wide ones lose their low bits: 31 in 5 bits gives 248, 1023 in
        // 10 bits gives 255.
        return uint8_t(bits <= 8 ? v << (8 - bits) : v >> (bits - 8));
    }
};

// A mask of a 16- or 32-bit pixel as a field: one run of at most 16 bits
// within the pixel, or no bits at all.
bool FieldOfMask(uint32_t mask, int depth, BitField* field) {
    *field = BitField{};
    if (depth == 16 && mask > 0xFFFF) return false;
    // An empty mask must leave here, since the loop below would never find a set bit to stop at.
    if (mask == 0) return true;
    while (!(mask & 1)) mask >>= 1, ++field->shift;
    while (mask & 1) mask >>= 1, ++field->bits;
    // Once the low zeros and the first run of ones are shifted out, any bit left means a second
    // run. 0xF800 ends as 0 with shift 11 and 5 bits; 0xF00F leaves 0xF00 and is refused.
    return mask == 0 && field->bits <= 16;
}

void Error(unsigned id) {
    char text[256];
    GetIndString(id, text, sizeof text);
    ErrorBox(text);
}

// The picture's codec library is missing: the alert says which.
void CannotReadPicture(const std::string& why) {
    char format[256] = {};
    // The string table's text is itself the format, and why is the one argument it gets.
    GetIndString(kStrCannotReadPicture, format, sizeof format);
    char text[512];
    std::snprintf(text, sizeof text, format, why.c_str());
    AlertByText(text);
}

bool HostPath(const char* windowsPath, char* host, size_t size) {
    return windowsPath && windowsPath[0] && win::MapToHostPath(windowsPath, host, size);
}

// Picks the library calls for the type and returns their answer, 0 for success. Types with no
// loader here, GIF among them, give 1.
int LoadFile(imagelib::ImageDes* image, const char* host, int type) {
    imagelib::ImageInfo info;
    using Info = int (*)(const char*, imagelib::ImageInfo*);
    using Load = int (*)(const char*, imagelib::ImageDes*);
    Info infoCall = nullptr;
    Load loadCall = nullptr;
    switch (type) {
    case kTypeBmp:
        infoCall = imagelib::bmpinfo;
        loadCall = imagelib::loadbmp;
        break;
    case kTypeTif:
        infoCall = imagelib::tiffinfo;
        loadCall = imagelib::loadtif;
        break;
    case kTypeJpg:
        infoCall = imagelib::jpeginfo;
        loadCall = imagelib::loadjpg;
        break;
    case kTypePcx:
        infoCall = imagelib::pcxinfo;
        loadCall = imagelib::loadpcx;
        break;
    case kTypeBif: loadCall = imagelib::loadbif; break;
    case kTypeTga:
        infoCall = imagelib::tgainfo;
        loadCall = imagelib::loadtga;
        break;
    default: return 1;
    }
    // The BMP, PCX and TGA loads refuse whatever their info calls refuse,
    // with the same answer: the file is read once.
    if (infoCall && type != kTypeBmp && type != kTypePcx && type != kTypeTga) {
        // The library's answer goes back unchanged, because LoadPictureFile looks for
        // IMG_NOLIBRARY in it.
        if (int r = infoCall(host, &info)) return r;
    }
    return loadCall(host, image);
}

}  // namespace

// The descriptor's image buffer and the descriptor itself.
imagelib::ImageDes* NewImageDes() { return new (std::nothrow) imagelib::ImageDes(); }

// Null is accepted, so LoadPictureFile can call this even when no descriptor was made.
void FreeImageDes(imagelib::ImageDes* image) {
    if (!image) return;
    imagelib::freeimage(image);
    delete image;
}

// The block is only locked for the conversion and stays the caller's to free. -1 stands for a
// missing argument or a failed lock; other answers are the library's.
int GlobalDIBToImage(imagelib::ImageDes* image, win::HGLOBAL globalDIB) {
    if (!image || !globalDIB) return -1;
    auto* dib = static_cast<const uint8_t*>(win::GlobalLock(globalDIB));
    if (!dib) return -1;
    int r = imagelib::dibtoimage(dib, win::GlobalSize(globalDIB), image);
    win::GlobalUnlock(globalDIB);
    return r;
}

int DIBHandleToImage(imagelib::ImageDes* image, Handle dib) {
    if (!image || !IsHandleValid(dib)) return -1;
    HandleLock l(dib);
    return l ? imagelib::dibtoimage(l.get(), GetHandlSize(dib), image) : -1;
}

// SaveGfile keeps the DIB locked for as long as it uses the descriptor set up here, and afterwards
// disposes of the DIB alone.
int SetupImageDes(imagelib::ImageDes* image, const uint8_t* dib, size_t size) {
    return image && dib ? imagelib::setupimgdes(dib, size, image) : -1;
}

int ImageToDIBAndFree(imagelib::ImageDes* image, win::HGLOBAL* globalDIB) {
    if (!image || !globalDIB) return -1;
    int r = imagelib::imagetodib(image, globalDIB);
    // The pixels are freed even when the conversion failed, so the caller must not use the image
    // again either way.
    imagelib::freeimage(image);
    return r;
}

// Reads BMP files of 15, 16 or 32 bits into a 24-bit DIB. Returns 1 with a block that the caller
// frees, 0 when the file does not open, and -1 when the header is refused or the pixels end early.
int ReadBMPFile(const char* hostPath, win::HGLOBAL* globalDIB) {
    if (globalDIB) *globalDIB = 0;
    FILE* f = hostPath ? std::fopen(hostPath, "rb") : nullptr;
    if (!f || !globalDIB) {
        if (f) std::fclose(f);
        return 0;
    }
    // The 14-byte file header and the 40-byte info header, read together.
    uint8_t head[54];
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head && head[0] == 'B' && head[1] == 'M';
    int32_t width = ok ? int32_t(GetLE32(head + 18)) : 0;
    int32_t height = ok ? int32_t(GetLE32(head + 22)) : 0;
    const int bits = ok ? GetLE16(head + 28) : 0;
    const uint32_t compression = ok ? GetLE32(head + 30) : 0;
    const uint32_t offset = ok ? GetLE32(head + 10) : 0;
    const uint32_t headerSize = ok ? GetLE32(head + 14) : 0;
    const bool topDown = height < 0;
    // A negative height means rows stored from the top down. INT32_MIN has no positive
    // counterpart, so it becomes 0 and fails the height test below.
    if (topDown) height = height == INT32_MIN ? 0 : -height;
    const int depth = bits == 15 || bits == 16 ? 16 : 32;
    // Everything taken from the header is checked before it sizes an allocation. Only uncompressed
    // pixels (0) and bit fields (3) pass, and the pixel count is multiplied in 64 bits.
    ok = ok && width > 0 && height > 0 && uint32_t(width) <= kMaxBmpSide && uint32_t(height) <= kMaxBmpSide &&
         uint64_t(width) * uint64_t(height) <= kMaxBmpPixels && (bits == 15 || bits == 16 || bits == 32) &&
         (compression == 0 || compression == 3) && headerSize >= 40;
    // Bit-field masks: the 5-5-5 and 5-6-5 forms of 16 bits and the usual
    // byte layout of 32 bits take the system's own conversion; any other
    // masks are read field by field (each a run of 1 to 16 bits, or none).
    uint32_t masks[3] = {depth == 16 ? 0x7C00u : 0xFF0000u, depth == 16 ? 0x03E0u : 0xFF00u,
                         depth == 16 ? 0x001Fu : 0xFFu};
    if (ok && compression == 3) {
        uint8_t m[12];
        // The three masks, red, green and blue, lie right behind the first 40 header bytes, at
        // offset 54.
        ok = std::fseek(f, long(14 + 40), SEEK_SET) == 0 && std::fread(m, 1, 12, f) == 12;
        for (int i = 0; ok && i < 3; ++i) masks[i] = GetLE32(m + 4 * i);
    }
    const bool is565 = depth == 16 && masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F;
    const bool plain = depth == 16 ? is565 || (masks[0] == 0x7C00 && masks[1] == 0x03E0 && masks[2] == 0x001F)
                                   : masks[0] == 0xFF0000u && masks[1] == 0xFF00u && masks[2] == 0xFFu;
    BitField fields[3];
    // Only unusual masks are split into fields; one that is not a single run of bits turns the
    // whole file down.
    for (int i = 0; ok && !plain && i < 3; ++i) ok = FieldOfMask(masks[i], depth, &fields[i]);
    win::RECT r{0, 0, width, height};
    DIBHandle dib = ok ? NewDIB(&r, depth) : 0;
    DIBHandle wide = 0;
    if (dib) {
        // The lock ends with this block, before dib is disposed of further down.
        HandleLock l(dib);
        uint8_t* bits0 = DIBBits(l.get());
        const size_t row = size_t(DIBRowBytes(depth, width));
        // The pixels from the file's pixel offset, each row read whole.
        ok = offset >= 14 + 40 && std::fseek(f, long(offset), SEEK_SET) == 0;
        // The DIB holds its bottom row first, so a top-down file is filled from the far end: with
        // height 3, file rows 0, 1, 2 go to rows 2, 1, 0.
        for (int32_t y = 0; ok && y < height; ++y)
            ok = std::fread(bits0 + row * size_t(topDown ? height - 1 - y : y), 1, row, f) == row;
        if (ok && !plain) {
            wide = NewDIB(&r, 24);
            ok = wide != 0;
            if (ok) {
                HandleLock w(wide);
                uint8_t* out = DIBBits(w.get());
                const size_t outRow = size_t(DIBRowBytes(24, width));
                for (int32_t y = 0; y < height; ++y) {
                    const uint8_t* p = bits0 + row * size_t(y);
                    uint8_t* q = out + outRow * size_t(y);
                    for (int32_t x = 0; x < width; ++x) {
                        const uint32_t v = depth == 16 ? GetLE16(p + 2 * x) : GetLE32(p + 4 * x);
                        // A 24-bit pixel is stored blue, green, red, while the fields are in mask
                        // order, red first.
                        q[3 * x] = fields[2].Level(v);
                        q[3 * x + 1] = fields[1].Level(v);
                        q[3 * x + 2] = fields[0].Level(v);
                    }
                }
            }
        } else if (ok && depth == 16) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* p = bits0 + row * size_t(y);
                for (int32_t x = 0; x < width; ++x) {
                    unsigned v = GetLE16(p + 2 * x);
                    // Red and green move down one bit and green loses its lowest: pure green
                    // 0x07E0 becomes 0x03E0 and white 0xFFFF becomes 0x7FFF. Pixels already in
                    // 5-5-5 form only have their bytes swapped.
                    if (is565) v = ((v >> 1) & 0x7FE0) | (v & 0x1F);
                    // Macintosh 16: big-endian 5-5-5.
                    p[2 * x] = uint8_t(v >> 8);
                    p[2 * x + 1] = uint8_t(v);
                }
            }
        }
    }
    std::fclose(f);
    // wide is already set when the pixels were read field by field. The other layouts are
    // converted here, after the 16-bit pixels were put in big-endian order.
    if (ok && dib && !wide) {
        HandleLock l(dib);
        wide = depth == 16 ? Convert16To24(l.get()) : Convert32To24(l.get());
    }
    if (dib) DisposeHandle(dib);
    if (!ok || !wide) {
        if (wide) DisposeHandle(wide);
        return ok ? 0 : -1;
    }
    win::HGLOBAL global = 0;
    {
        HandleLock w(wide);
        const size_t size = GetHandlSize(wide);
        // Callers take a global block, so the DIB is copied out of its handle and the handle is
        // disposed of afterwards.
        global = win::GlobalAlloc(win::GMEM_MOVEABLE, size);
        if (global) {
            std::memcpy(win::GlobalLock(global), w.get(), size);
            win::GlobalUnlock(global);
        }
    }
    DisposeHandle(wide);
    *globalDIB = global;
    return global ? 1 : 0;
}

// Looks into a BMP file first, as the depth decides who reads it: 15, 16 and 32 bits go to
// ReadBMPFile, other depths to the library. Returns 0 for success. A file that cannot be opened
// counts as 0 bits, and the library then gives the answer.
int LoadImageFile(imagelib::ImageDes* image, const char* hostPath, int type) {
    if (!image || !hostPath) return 1;
    if (type == kTypeBmp) {
        FILE* f = std::fopen(hostPath, "rb");
        uint8_t head[30] = {};
        int bits = 0;
        if (f) {
            // The bit count is at 28, or at 24 in the 12-byte header of OS/2.
            if (std::fread(head, 1, sizeof head, f) == sizeof head)
                bits = GetLE16(head + (GetLE32(head + 14) == 12 ? 24 : 28));
            std::fclose(f);
        }
        if (bits == 15 || bits == 16 || bits == 32) {
            win::HGLOBAL global = 0;
            // ReadBMPFile succeeds with 1, but this method succeeds with 0, so its other answers
            // all become the error 1.
            if (ReadBMPFile(hostPath, &global) != 1) return 1;
            int r = GlobalDIBToImage(image, global);
            win::GlobalFree(global);
            return r;
        }
        return imagelib::loadbmp(hostPath, image);
    }
    return LoadFile(image, hostPath, type);
}

// Builds a 256-entry palette in three parts: 0 to 15 from the default palette, 16 to 235 from the
// image, 236 to 255 from the system colours. The caller owns the result.
win::HPALETTE MakeImagePalette(imagelib::ImageDes* image, win::HWND) {
    if (!image) return 0;
    std::unique_ptr<win::LOGPALETTE> log(new (std::nothrow) win::LOGPALETTE);
    if (!log) return 0;
    log->palVersion = 0x300;
    log->palNumEntries = 256;
    win::PALETTEENTRY* e = log->palPalEntry;
    win::HGLOBAL defaults = MakeDefaultPalette();
    win::HPALETTE standard = defaults ? PaletteFromRecord(defaults) : 0;
    if (defaults) win::GlobalFree(defaults);
    win::PALETTEENTRY base[256] = {};
    if (standard) {
        win::GetPaletteEntries(standard, 0, 256, base);
        win::DeleteObject(standard);
    }
    win::HPALETTE own = 0;
    // An image deeper than 8 bits has no colour table, so a reduced copy of 256 colours is made
    // just to take its palette. If that fails, the image's part stays black.
    if (image->bitsPerPixel > 8) {
        imagelib::ImageDes reduced;
        if (imagelib::convertrgbtopal(256, image, &reduced) == imagelib::IMG_OK) {
            imagelib::victowinpal(&reduced, &own);
            imagelib::freeimage(&reduced);
        }
    } else {
        imagelib::victowinpal(image, &own);
    }
    win::PALETTEENTRY mine[256] = {};
    if (own) {
        win::GetPaletteEntries(own, 0, 256, mine);
        win::DeleteObject(own);
    }
    // Only entries 236 to 255 are filled by the next call, and only those are read below.
    win::PALETTEENTRY system[256];
    SystemColorsToPalette(system);
    for (int i = 0; i < 256; ++i) {
        // Image colour 0 lands at entry 16 and colour 219 at entry 235; colours 220 to 255 of the
        // image find no place.
        e[i] = i < 16 ? base[i] : i < 236 ? mine[i - 16] : system[i];
        e[i].peFlags = win::PC_RESERVED;
    }
    if (GetScreenDepth() > 8) {
        MatchHiColorPalette(256, e);
        // A side effect to know of: on deep screens the main palette itself takes the new colours,
        // after they were matched to the display.
        if (MainPalette) win::SetPaletteEntries(MainPalette, 0, 256, e);
    }
    return win::CreatePalette(log.get());
}

// Swaps the image for an 8-bit copy matched to the palette. On failure the image is left as it was
// and the error is returned.
int MatchImageColors(imagelib::ImageDes* image, win::HPALETTE palette, int keepDepth) {
    if (!image || !palette || !image->pixels) return -1;
    imagelib::ImageDes matched;
    if (int r = imagelib::allocimage(&matched, image->width, image->height, 8)) return r;
    int r = imagelib::wintovicpal(palette, &matched);
    if (r == 0) r = imagelib::matchcolorimageex(image, &matched, keepDepth && image->bitsPerPixel > 8 ? 1 : 0);
    if (r != 0) {
        imagelib::freeimage(&matched);
        return r;
    }
    // The old pixels go only after the match has worked. The assignment below then hands over the
    // new buffer, so matched must not be freed.
    imagelib::freeimage(image);
    *image = matched;
    return 0;
}

int MatchImageToPalette(imagelib::ImageDes* image, win::HPALETTE palette) {
    return MatchImageColors(image, palette, 1);
}
int MatchImageToPalette8(imagelib::ImageDes* image, win::HPALETTE palette) {
    return MatchImageColors(image, palette, 0);
}

int ImageDesToBitmap(win::HDC hdc, imagelib::ImageDes* image, win::HBITMAP* bitmap) {
    if (bitmap) *bitmap = 0;
    if (!image || !image->pixels || !bitmap) return -14;
    // Images above 8 bits hold their colours in the pixels, so no table follows the header.
    const int colours = image->bitsPerPixel <= 8 ? image->colors : 0;
    // Header and table in one piece, as GDI expects them: 256 colours make 40 + 1024 = 1064 bytes.
    std::vector<uint8_t> info(40 + 4 * size_t(colours));
    WriteDIBHeader(info.data(), image->width, image->height, image->bitsPerPixel,
                   uint32_t(image->rowBytes * image->height));
    if (colours) std::memcpy(info.data() + 40, image->palette, 4 * size_t(colours));
    // Offset 32 is the header's count of colours used, which tells GDI how long the table is. It
    // is written after the header so that WriteDIBHeader cannot overwrite it.
    PutLE32(info.data() + 32, uint32_t(colours));
    *bitmap =
        win::CreateDIBitmap(hdc, reinterpret_cast<const win::BITMAPINFOHEADER*>(info.data()), win::CBM_INIT,
                            image->pixels, reinterpret_cast<const win::BITMAPINFO*>(info.data()), win::DIB_RGB_COLORS);
    return *bitmap ? 0 : -14;
}

win::HBITMAP ImageToBitmap(imagelib::ImageDes* image, win::HDC hdc) {
    win::HBITMAP bitmap = 0;
    return ImageDesToBitmap(hdc, image, &bitmap) == 0 ? bitmap : 0;
}

// Returns a bitmap that the caller owns, or 0 after an alert, which is left out for kTypeCamera.
// With makePalette the palette is built from the image, otherwise it is the current card's. The
// palette goes out through the parameter, or is deleted here when the caller passes null.
win::HBITMAP LoadPictureFile(const char* windowsPath, win::HWND window, win::HPALETTE* palette, int makePalette) {
    if (palette) *palette = 0;
    WaitCursor wait;
    imagelib::ImageDes* image = NewImageDes();
    const int type = windowsPath ? GetFileTypeIndex(windowsPath) : -1;
    char host[1024];
    bool ok = image && HostPath(windowsPath, host, sizeof host);
    int loaded = 0;
    if (ok && type == kTypeGif) {
        // GIF files have their own reader, which delivers a global DIB. The block is freed whether
        // or not it became an image.
        win::HGLOBAL global = 0;
        ok = ReadGifFile(host, &global) != 0 && GlobalDIBToImage(image, global) == 0;
        if (global) win::GlobalFree(global);
    } else if (ok) {
        loaded = LoadImageFile(image, host, type);
        ok = loaded == 0;
    }
    win::HPALETTE chosen = 0;
    if (ok) chosen = makePalette ? MakeImagePalette(image, window) : GetCardPalette(gCurCard);
    // Above 8 bits the image keeps its own colours. Having no palette is not an error; the match
    // is just skipped.
    if (ok && GetConvertDepth() <= 8 && chosen) ok = MatchImageToPalette(image, chosen) == 0;
    win::HBITMAP bitmap = 0;
    if (ok) {
        win::HDC screen = GetScreenDC(0);
        bitmap = screen ? ImageToBitmap(image, screen) : 0;
        if (screen) ReleaseScreenDC(screen);
        ok = bitmap != 0;
    }
    FreeImageDes(image);
    ForgetCaptureFile();
    if (!ok) {
        if (bitmap) win::DeleteObject(bitmap);
        if (chosen) win::DeleteObject(chosen);
        // A missing codec library gets its own message; loaded stays 0 for GIF files and bad
        // paths, so those never take this branch.
        if (loaded == imagelib::IMG_NOLIBRARY)
            CannotReadPicture(imagelib::MissingCodecLibrary());
        else if (type != kTypeCamera)
            Error(kStrCouldNotLoadFile);
        return 0;
    }
    if (palette)
        *palette = chosen;
    else if (chosen)
        win::DeleteObject(chosen);
    return bitmap;
}

// 0 except while SaveGfile draws the card's objects, so drawing code can tell an export from the
// screen.
win::HDC GetSaveGfileDC() { return gSaveGfileDC; }

// Returns 1 once the finished file stands under its name, and 0 for any failure.
int SaveGfile(const char* windowsPath, win::HWND window) {
    const int type = windowsPath ? GetFileTypeIndex(windowsPath) : -1;
    // TIFF has no writer here; "pic" has none either, and would report a
    // file it never wrote.
    if (type < 0 || type > kTypeTga || type == kTypeTif || type == kTypePic) {
        Error(kStrUnrecognizedGraphicType);
        return 0;
    }
    int display = 0;
    {
        win::HDC dc = win::GetDC(window);
        display = dc ? win::GetDeviceCaps(dc, win::BITSPIXEL) : GetScreenDepth();
        if (dc) win::ReleaseDC(window, dc);
    }
    // GIF, PCX and BIF are written only from an 8-bit display and TGA only from a deeper one. BMP
    // and JPG have no such limit.
    if (((type == kTypeGif || type == kTypePcx || type == kTypeBif) && display != 8) ||
        (type == kTypeTga && display <= 8)) {
        AlertById(kStrCannotSaveAtThisDepth);
        return 0;
    }
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    win::RECT card{0, 0, width, height};
    win::HBITMAP cut = CutOutBitmap(GetScreenBitmap(), &card);
    if (!cut) return 0;
    WaitCursor wait;
    {
        win::HDC windowDC = win::GetDC(window);
        if (windowDC) {
            // The memory DC lives in this inner block because GDI cannot read a bitmap's bits
            // while it is selected in a DC; the DIB is made from cut just after.
            win::MemoryDC memory(windowDC, cut, MainPalette);
            if (memory) {
                // Far larger than a usual card, so that the area leaves no object out; the bitmap
                // clips the rest.
                const win::RECT all{0, 0, 10000, 10000};
                gSaveGfileDC = memory.get();
                DrawDataBaseRect(memory.get(), &all, 0, 1);
                gSaveGfileDC = 0;
            }
        }
        if (windowDC) win::ReleaseDC(window, windowDC);
    }
    DIBHandle dib = 0;
    {
        win::HDC windowDC = win::GetDC(window);
        dib = BitmapToDIBHandleDC(windowDC, cut, display, MainPalette);
        if (windowDC) win::ReleaseDC(window, windowDC);
    }
    win::DeleteObject(cut);
    if (!dib) {
        Error(kStrSaveGfileInternal);
        return 0;
    }
    // True once the pixels index the card's colours, in which case the system palette must not be
    // laid over them below.
    bool cardColours = false;
    if (type == kTypeBmp || type == kTypeJpg || type == kTypeTga) {
        DIBHandle converted = 0;
        if (GetConvertDepth() == 8 && display > 8) {
            converted = ConvertTo8Bit(gCurCard, dib);
            cardColours = converted != 0;
        } else if (display == 16) {
            HandleLock l(dib);
            // Convert16To24 is given big-endian pixels in ReadBMPFile too, so the swap comes
            // first.
            SwapDIB16(l.get());
            converted = Convert16To24(l.get());
        } else if (display == 32) {
            HandleLock l(dib);
            converted = Convert32To24(l.get());
        }
        // Without a conversion, or when it failed, the DIB goes on as it is.
        if (converted) {
            DisposeHandle(dib);
            dib = converted;
        }
    }
    imagelib::ImageDes image;
    int result = 0;
    {
        HandleLock l(dib);
        if (!l || SetupImageDes(&image, l.get(), GetHandlSize(dib)) != 0) {
            Error(kStrNotEnoughMemoryToLoadImage);
            result = -1;
        }
        // An 8-bit picture gets the colours the system palette holds now, up to the shorter of the
        // two tables.
        if (result == 0 && !cardColours && image.bitsPerPixel == 8) {
            win::PALETTEENTRY system[256];
            win::HDC dc = win::GetDC(window);
            const win::UINT got = win::GetSystemPaletteEntries(dc, 0, 256, system);
            if (dc) win::ReleaseDC(window, dc);
            for (win::UINT i = 0; i < got && int(i) < image.colors; ++i)
                image.palette[i] = win::RGBQUAD{system[i].peBlue, system[i].peGreen, system[i].peRed, 0};
        }
        if (result == 0) {
            // The file appears whole or not at all.
            char host[1024];
            std::string temp;
            if (!HostPath(windowsPath, host, sizeof host)) {
                result = -1;
            } else {
                // A picture named shot.bmp is first written as shot.bmp.part.
                temp = std::string(host) + ".part";
                switch (type) {
                case kTypeBmp: result = imagelib::savebmp(temp.c_str(), &image, 0); break;
                case kTypeJpg: result = imagelib::savejpg(temp.c_str(), &image, 100); break;
                case kTypeGif: result = imagelib::savegif(temp.c_str(), &image); break;
                case kTypePcx: result = imagelib::savepcx(temp.c_str(), &image); break;
                case kTypeBif: result = imagelib::savebif(temp.c_str(), &image); break;
                default: result = imagelib::savetga(temp.c_str(), &image, 0); break;
                }
                // The rename comes only after a complete write, so a failed export leaves an
                // existing file of that name alone. The line below removes the partial file.
                if (result == 0 && std::rename(temp.c_str(), host) != 0) result = -1;
                if (result != 0) std::remove(temp.c_str());
            }
            if (result != 0) Error(kStrFileWriteFailed);
        }
    }
    DisposeHandle(dib);
    return result == 0 ? 1 : 0;
}

// 'A' asks for a file to open and 'W' for a name to save under; any other mode gives -1, which
// ChoosePictureName answers with 0.
int PictureDialogKind(int mode) { return mode == 'A' ? 0 : mode == 'W' ? 1 : -1; }

int OpenPictureDialog(win::HWND window, char* destination, int mode, int slot) {
    static const unsigned kFilter[] = {4089, 4090, 4091, 4092, 4093, 4094, 4095, 4096, 4097, 4098,
                                       4099, 4100, 4101, 4102, 4103, 4104, 4203, 4204, 4184, 4185};
    std::string filter;
    for (unsigned id : kFilter) {
        char text[128];
        GetIndString(id, text, sizeof text);
        filter += text;
        // The dialog's filter is a list of strings that each end in a zero byte, with one more
        // zero after the last. They are appended one by one because a plain C string would end at
        // the first.
        filter.push_back('\0');
    }
    filter.push_back('\0');
    FileDialogRequest request;
    request.promptId = kStrSelectAPictureFile;
    // The request only points into filter, which therefore has to outlive the dialog call.
    request.filter = filter.c_str();
    request.slot = int16_t(slot);
    (void)mode;
    if (!GetFileDialog(window, &request)) return 0;
    if (destination) GetSlotPath(request.slot, kSlotPathSize, destination);
    return 1;
}

int ChoosePictureName(win::HWND window, char* destination, int length, int mode) {
    if (!destination || length <= 0) return 0;
    // Emptied first, so a cancelled open dialog leaves an empty name and not the caller's old
    // text.
    destination[0] = 0;
    switch (PictureDialogKind(mode)) {
    case 0: {
        char path[kSlotPathSize] = {};
        if (!OpenPictureDialog(window, path, mode, 4)) return 0;
        // A path longer than the caller's buffer is cut to length - 1 characters.
        std::snprintf(destination, size_t(length), "%s", path);
        return destination[0] != 0;
    }
    case 1: return PutFileDialog(window, kSavePicture, destination, length);
    default: return 0;
    }
}

void SaveBackgroundAs(win::HWND window) {
    char name[260] = {};
    if (ChoosePictureName(window, name, sizeof name, 'W') && name[0]) SaveGfile(name, window);
}

// Always returns 0; the useful results are the sizes, in pixels. They stay 0 when the path cannot
// be mapped or the file cannot be opened.
win::HGLOBAL LoadMetafilePicture(const char* windowsPath, int* width, int* height) {
    // Nothing plays metafiles: the header is read for the picture's size.
    if (width) *width = 0;
    if (height) *height = 0;
    char host[1024];
    if (!HostPath(windowsPath, host, sizeof host)) return 0;
    FILE* f = std::fopen(host, "rb");
    if (!f) return 0;
    uint8_t head[22] = {};
    // A placeable metafile starts with a 22-byte header marked by this key: the bounds are signed
    // 16-bit values from offset 6 on, and the units per inch are at 14.
    const bool placeable = std::fread(head, 1, sizeof head, f) == sizeof head && GetLE32(head) == 0x9AC6CDD7u;
    std::fclose(f);
    // Without that header, 150 units at 1 per inch come to 14400 pixels, so the size ends at the
    // limit.
    int left = 0, top = 0, right = 150, bottom = 150, perInch = 1;
    if (placeable) {
        left = int16_t(GetLE16(head + 6));
        top = int16_t(GetLE16(head + 8));
        right = int16_t(GetLE16(head + 10));
        bottom = int16_t(GetLE16(head + 12));
        perInch = GetLE16(head + 14);
        // Units per inch divide below, so 0 is replaced.
        if (perInch == 0) perInch = 1;
    }
    int maxWidth = 500, maxHeight = 500;
    if (gCurCard) {
        maxWidth = gCardWidth;
        maxHeight = gCardHeight;
    }
    auto side = [perInch](int extent, int limit) {
        // Converts to 96 pixels per inch with rounding, then makes the size even: 2010 units at
        // 1000 per inch give 193, then 194. The result lies between 100 and the limit, and 100
        // wins if the limit is smaller.
        int v = int((int64_t(extent < 0 ? -extent : extent) * 96 + perInch / 2) / perInch);
        v += v & 1;
        return std::max(100, std::min(v, limit));
    };
    if (width) *width = side(right - left, maxWidth);
    if (height) *height = side(bottom - top, maxHeight);
    return 0;
}

win::INT_PTR PictureSourceDlgProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
    // Static, so the dialog opens again with the button chosen last time, even if it was then
    // cancelled.
    static int choice = 1000;
    static win::DWORD lastClick = 0;
    static int lastButton = 0;
    switch (message) {
    case win::WM_INITDIALOG: {
        const int caps = GetMediaCaps();
        // Each capability bit enables one source button; button 1000 is not tied to any.
        win::EnableWindow(win::GetDlgItem(dialog, 1001), (caps & 8) != 0);
        win::EnableWindow(win::GetDlgItem(dialog, 1002), (caps & 4) != 0);
        win::EnableWindow(win::GetDlgItem(dialog, 1003), (caps & 16) != 0);
        for (int id = 1000; id <= 1003; ++id) win::CheckDlgButton(dialog, id, id == choice ? 1 : 0);
        return win::TRUE;
    }
    case win::WM_COMMAND: {
        const int id = win::LOWORD(wParam);
        // The dialog's results: 0, 3, 4 and 5 for buttons 1000 to 1003. Cancel ends with 2, which
        // no button gives.
        auto answer = [](int button) { return button == 1000 ? 0 : button == 1001 ? 3 : button == 1002 ? 4 : 5; };
        if (id >= 1000 && id <= 1003) {
            const win::DWORD now = win::GetMessageTime();
            // A second click on the same button within the double-click time counts as OK. The
            // unsigned difference stays right when the message clock wraps around, and lastButton
            // starts at 0 so the first click never counts as a second.
            const bool twice = id == lastButton && now - lastClick <= win::GetDoubleClickTime();
            choice = id;
            lastButton = id;
            lastClick = now;
            if (twice) win::EndDialog(dialog, answer(id));
            return win::TRUE;
        }
        if (id == win::IDOK) {
            win::EndDialog(dialog, answer(choice));
            return win::TRUE;
        }
        if (id == win::IDCANCEL) {
            win::EndDialog(dialog, 2);
            return win::TRUE;
        }
        return win::FALSE;
    }
    default: return win::FALSE;
    }
}
