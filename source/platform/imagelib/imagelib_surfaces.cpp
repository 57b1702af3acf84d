// BMP and TGA read through SDL2_image, from memory: every variant that
// ordinary programs write (RLE4 and RLE8 and OS/2 bitmaps, bit-field masks,
// 16-bit, colour-mapped and run-length TGA). Its surfaces become the
// library's images: a picture with a palette an 8-bit image with a colour
// table of 256 entries (those past the picture's own are black), any other
// a 24-bit one; an alpha channel is dropped and the colours are kept as
// stored. (Its PCX reader skips the wrong padding bits of planar rows, so
// PCX is read by the library's own code.) SDL2_image and SDL are loaded
// at the first such picture: a stack without one never loads them, nor the
// sound and window libraries SDL brings.
#include <SDL_image.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

// The calls, each slot named as its function.
struct SdlCalls {
    decltype(&::SDL_GetVersion) SDL_GetVersion;
    decltype(&::SDL_FreeSurface) SDL_FreeSurface;
    decltype(&::SDL_SetError) SDL_SetError;
    decltype(&::SDL_AllocRW) SDL_AllocRW;
    decltype(&::SDL_FreeRW) SDL_FreeRW;
    decltype(&::SDL_RWclose) SDL_RWclose;
    decltype(&::SDL_ConvertSurfaceFormat) SDL_ConvertSurfaceFormat;
    decltype(&::SDL_LockSurface) SDL_LockSurface;
    decltype(&::SDL_UnlockSurface) SDL_UnlockSurface;
    decltype(&::IMG_Linked_Version) IMG_Linked_Version;
    decltype(&::IMG_LoadBMP_RW) IMG_LoadBMP_RW;
    decltype(&::IMG_LoadTGA_RW) IMG_LoadTGA_RW;
};

CodecCalls<SdlCalls> gSdl;

bool LoadSdl(SdlCalls& c, std::string* why) {
    const char* const sdl = "libSDL2-2.0.so.0";
    const char* const image = "libSDL2_image-2.0.so.0";
    if (!OpenCodecLibrary(sdl, why, [&](win::CallBinder& find) {
            find(c.SDL_GetVersion, "SDL_GetVersion");
            find(c.SDL_FreeSurface, "SDL_FreeSurface");
            find(c.SDL_SetError, "SDL_SetError");
            find(c.SDL_AllocRW, "SDL_AllocRW");
            find(c.SDL_FreeRW, "SDL_FreeRW");
            find(c.SDL_RWclose, "SDL_RWclose");
            find(c.SDL_ConvertSurfaceFormat, "SDL_ConvertSurfaceFormat");
            find(c.SDL_LockSurface, "SDL_LockSurface");
            find(c.SDL_UnlockSurface, "SDL_UnlockSurface");
        }))
        return false;
    SDL_version v{};
    c.SDL_GetVersion(&v);
    if (v.major != SDL_MAJOR_VERSION) {
        *why = std::string(sdl) + " is of version " + std::to_string(v.major) + ", not " +
               std::to_string(SDL_MAJOR_VERSION);
        return false;
    }
    if (!OpenCodecLibrary(image, why, [&](win::CallBinder& find) {
            find(c.IMG_Linked_Version, "IMG_Linked_Version");
            find(c.IMG_LoadBMP_RW, "IMG_LoadBMP_RW");
            find(c.IMG_LoadTGA_RW, "IMG_LoadTGA_RW");
        }))
        return false;
    const SDL_version* iv = c.IMG_Linked_Version();
    if (!iv || iv->major != SDL_IMAGE_MAJOR_VERSION) {
        *why = std::string(image) + " is of another version";
        return false;
    }
    return true;
}

const SdlCalls* Sdl() { return gSdl.Get(LoadSdl); }

using Loader = decltype(&::IMG_LoadBMP_RW);

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { gSdl.calls.SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

// The file's bytes as SDL's stream, which notes a read that wanted more
// than is left: the decoders take a file that ends early for a picture
// whose missing pixels are black, and such a file is refused here.
struct Stream {
    const uint8_t* bytes;
    Sint64 size, at;
    bool cut;
};

Stream& Of(SDL_RWops* rw) { return *static_cast<Stream*>(rw->hidden.unknown.data1); }

Sint64 StreamSize(SDL_RWops* rw) { return Of(rw).size; }

Sint64 StreamSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    Stream& m = Of(rw);
    const Sint64 base = whence == RW_SEEK_CUR ? m.at : whence == RW_SEEK_END ? m.size : 0;
    if (offset < -base || offset > m.size - base) return gSdl.calls.SDL_SetError("seek outside the file");
    m.at = base + offset;
    return m.at;
}

size_t StreamRead(SDL_RWops* rw, void* to, size_t size, size_t count) {
    Stream& m = Of(rw);
    if (size == 0 || count == 0) return 0;
    const size_t left = size_t(m.size - m.at), whole = std::min(count, left / size);
    if (whole < count) m.cut = true;
    std::memcpy(to, m.bytes + m.at, whole * size);
    m.at += Sint64(whole * size);
    return whole;
}

size_t StreamWrite(SDL_RWops*, const void*, size_t, size_t) { return 0; }

int StreamClose(SDL_RWops* rw) {
    gSdl.calls.SDL_FreeRW(rw);
    return 0;
}

SurfacePtr Decode(const SdlCalls& sdl, const uint8_t* bytes, size_t size, Loader load) {
    if (size > size_t(INT_MAX)) return nullptr;
    Stream stream{bytes, Sint64(size), 0, false};
    SDL_RWops* rw = sdl.SDL_AllocRW();
    if (!rw) return nullptr;
    rw->size = StreamSize;
    rw->seek = StreamSeek;
    rw->read = StreamRead;
    rw->write = StreamWrite;
    rw->close = StreamClose;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &stream;
    SurfacePtr s(load(rw));
    sdl.SDL_RWclose(rw);
    if (s && (stream.cut || !s->format || !SizeAllowed(s->w, s->h))) s.reset();
    return s;
}

bool Indexed(const SDL_Surface& s) {
    return s.format->palette && s.format->BitsPerPixel <= 8 && SDL_ISPIXELFORMAT_INDEXED(s.format->format);
}

// Index x of a row of indices of bits each, in the surface's bit order.
uint8_t IndexAt(const uint8_t* row, int x, int bits, bool lowFirst) {
    if (bits == 8) return row[x];
    const int perByte = 8 / bits;
    const int slot = lowFirst ? x % perByte : perByte - 1 - x % perByte;
    return uint8_t((row[x / perByte] >> (slot * bits)) & ((1 << bits) - 1));
}

// Which of SDL2_image's loaders reads the picture.
enum class Kind { kBmp, kTga };

int Info(const uint8_t* bytes, size_t size, ImageInfo* info, Kind kind) {
    if (!bytes || !info) return IMG_BADARG;
    const SdlCalls* sdl = Sdl();
    if (!sdl) return IMG_NOLIBRARY;
    SurfacePtr s = Decode(*sdl, bytes, size, kind == Kind::kTga ? sdl->IMG_LoadTGA_RW : sdl->IMG_LoadBMP_RW);
    if (!s) return IMG_BADFILE;
    const bool indexed = Indexed(*s);
    info->width = s->w;
    info->height = s->h;
    info->bitsPerPixel = indexed ? 8 : 24;
    info->colors = indexed ? std::min(s->format->palette->ncolors, 256) : 0;
    return IMG_OK;
}

int Load(const uint8_t* bytes, size_t size, ImageDes* image, Kind kind) {
    if (!bytes || !image) return IMG_BADARG;
    const SdlCalls* sdl = Sdl();
    if (!sdl) return IMG_NOLIBRARY;
    SurfacePtr s = Decode(*sdl, bytes, size, kind == Kind::kTga ? sdl->IMG_LoadTGA_RW : sdl->IMG_LoadBMP_RW);
    if (!s) return IMG_BADFILE;
    const bool indexed = Indexed(*s);
    const int bits = s->format->BitsPerPixel;
    if (indexed && bits != 1 && bits != 2 && bits != 4 && bits != 8) return IMG_UNSUPPORTED;
    if (!indexed) {
        s.reset(sdl->SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_BGR24, 0));
        if (!s) return IMG_NOMEM;
    }
    ImageDes out;
    if (int r = allocimage(&out, s->w, s->h, indexed ? 8 : 24)) return r;
    if (indexed) {
        const SDL_Palette* p = s->format->palette;
        for (int i = 0; i < std::min(p->ncolors, 256); ++i)
            out.palette[i] = win::RGBQUAD{p->colors[i].b, p->colors[i].g, p->colors[i].r, 0};
        out.colors = 256;
    }
    const bool lowFirst = SDL_PIXELORDER(s->format->format) == SDL_BITMAPORDER_1234;
    if (SDL_MUSTLOCK(s.get()) && sdl->SDL_LockSurface(s.get()) != 0) {
        freeimage(&out);
        return IMG_NOMEM;
    }
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* from = static_cast<const uint8_t*>(s->pixels) + size_t(y) * size_t(s->pitch);
        uint8_t* to = out.pixels + out.rowBytes * size_t(s->h - 1 - y);
        if (indexed)
            for (int x = 0; x < s->w; ++x) to[x] = IndexAt(from, x, bits, lowFirst);
        else
            std::memcpy(to, from, size_t(s->w) * 3);
    }
    if (SDL_MUSTLOCK(s.get())) sdl->SDL_UnlockSurface(s.get());
    *image = out;
    return IMG_OK;
}

// The size a file's header gives, checked before the decoder makes a
// picture of it: within the library's bounds, and for pixels that are not
// run-length encoded, no more than the file holds.
bool BmpSizeAllowed(const uint8_t* b, size_t size) {
    if (size < 30) return false;
    auto le16 = [b](size_t at) { return uint32_t(b[at] | b[at + 1] << 8); };
    auto le32 = [&](size_t at) { return le16(at) | le16(at + 2) << 16; };
    const bool os2 = le32(14) == 12;
    const int64_t w = os2 ? int64_t(le16(18)) : int64_t(int32_t(le32(18)));
    const int64_t h = os2 ? int64_t(le16(20)) : int64_t(int32_t(le32(22)));
    if (!SizeAllowed(w, h < 0 ? -h : h)) return false;
    const uint32_t bits = os2 ? le16(24) : le16(28), compression = os2 || size < 34 ? 0 : le32(30);
    const bool encoded = compression == 1 || compression == 2;
    return encoded || (uint64_t(w) * bits + 31) / 32 * 4 * uint64_t(h < 0 ? -h : h) <= size;
}

bool TgaSizeAllowed(const uint8_t* b, size_t size) {
    if (size < 18) return false;
    const uint64_t w = b[12] | b[13] << 8, h = b[14] | b[15] << 8;
    if (!SizeAllowed(int64_t(w), int64_t(h))) return false;
    // A run-length packet holds at most 128 pixels.
    return (b[2] & 8) ? w * h <= 128 * uint64_t(size) : w * h * ((b[16] + 7u) / 8) <= size;
}

}  // namespace

int BmpInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (b && info && !BmpSizeAllowed(b, size)) return IMG_BADFILE;
    int r = 0;
    if (b && info && BmpDirect(b, size, nullptr, info, &r)) return r;
    return Info(b, size, info, Kind::kBmp);
}
int BmpLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (b && image && !BmpSizeAllowed(b, size)) return IMG_BADFILE;
    int r = 0;
    if (b && image && BmpDirect(b, size, image, nullptr, &r)) return r;
    return Load(b, size, image, Kind::kBmp);
}
int BmpLoadCodec(const uint8_t* b, size_t size, ImageDes* image) {
    if (b && image && !BmpSizeAllowed(b, size)) return IMG_BADFILE;
    return Load(b, size, image, Kind::kBmp);
}
int TgaInfo(const uint8_t* b, size_t size, ImageInfo* info) {
    if (b && info && !TgaSizeAllowed(b, size)) return IMG_BADFILE;
    int r = 0;
    if (b && info && TgaDirect(b, size, nullptr, info, &r)) return r;
    return Info(b, size, info, Kind::kTga);
}
int TgaLoad(const uint8_t* b, size_t size, ImageDes* image) {
    if (b && image && !TgaSizeAllowed(b, size)) return IMG_BADFILE;
    int r = 0;
    if (b && image && TgaDirect(b, size, image, nullptr, &r)) return r;
    return Load(b, size, image, Kind::kTga);
}
int TgaLoadCodec(const uint8_t* b, size_t size, ImageDes* image) {
    if (b && image && !TgaSizeAllowed(b, size)) return IMG_BADFILE;
    return Load(b, size, image, Kind::kTga);
}

}  // namespace imagelib
