// TIFF through libtiff, read from memory: any layout the library can turn
// into RGBA comes out as a 24-bit image, its colours as stored. libtiff
// (and the compression libraries it brings) is loaded at the first TIFF.
#include <tiffio.h>

#include <cstring>
#include <vector>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

// The calls, each slot named as its function.
struct TiffCalls {
    decltype(&::TIFFSetErrorHandler) TIFFSetErrorHandler;
    decltype(&::TIFFSetWarningHandler) TIFFSetWarningHandler;
    decltype(&::TIFFClientOpen) TIFFClientOpen;
    decltype(&::TIFFClose) TIFFClose;
    decltype(&::TIFFGetField) TIFFGetField;
    decltype(&::TIFFSetField) TIFFSetField;
    decltype(&::TIFFReadRGBAImageOriented) TIFFReadRGBAImageOriented;
};

// Filled by Tiff() through LoadCodec-style binding on first use; the functions below take the
// table by reference rather than reading this global.
CodecCalls<TiffCalls> gTiff;

// A null result means the library or one of its calls could not be had, and both entry points turn
// it into IMG_NOLIBRARY.
const TiffCalls* Tiff() {
    return gTiff.Get([](TiffCalls& c, std::string* why) {
        return OpenCodecLibrary("libtiff.so.6", why, [&](win::CallBinder& find) {
            find(c.TIFFSetErrorHandler, "TIFFSetErrorHandler");
            find(c.TIFFSetWarningHandler, "TIFFSetWarningHandler");
            find(c.TIFFClientOpen, "TIFFClientOpen");
            find(c.TIFFClose, "TIFFClose");
            find(c.TIFFGetField, "TIFFGetField");
            find(c.TIFFSetField, "TIFFSetField");
            find(c.TIFFReadRGBAImageOriented, "TIFFReadRGBAImageOriented");
        });
    });
}

// The client handle libtiff passes back to each callback below. It borrows the caller's bytes and
// sits on the entry point's stack, so the TIFF must be closed before that function returns.
struct Memory {
    const uint8_t* bytes;
    toff_t size, at;
};

// Gives a short count at the end instead of failing: with size 100 and at 90, a request for 20
// copies 10 bytes and leaves at on 100. A position past the end yields 0.
tmsize_t Read(thandle_t h, void* buffer, tmsize_t n) {
    auto* m = static_cast<Memory*>(h);
    if (n < 0) return 0;
    toff_t left = m->at < m->size ? m->size - m->at : 0;
    toff_t take = toff_t(n) < left ? toff_t(n) : left;
    std::memcpy(buffer, m->bytes + m->at, size_t(take));
    m->at += take;
    return tmsize_t(take);
}
tmsize_t NoWrite(thandle_t, void*, tmsize_t) { return 0; }
// Offsets are unsigned, so a step back arrives as a huge value and the sum wraps to the right
// place. The position isn't checked against size here; Read does that.
toff_t Seek(thandle_t h, toff_t offset, int whence) {
    auto* m = static_cast<Memory*>(h);
    toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? m->size : 0;
    m->at = base + offset;
    return m->at;
}
// Nothing to release: the bytes belong to the caller and the Memory to the entry point.
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t h) { return static_cast<Memory*>(h)->size; }
// Zero tells libtiff there is no mapping, so data comes through Read and Seek.
int NoMap(thandle_t, void**, toff_t*) { return 0; }
void NoUnmap(thandle_t, void*, toff_t) {}
void Quiet(const char*, const char*, va_list) {}

// The handlers are global to libtiff, not tied to this handle. In the mode, "r" is read and "m"
// turns memory mapping off.
TIFF* OpenMemory(const TiffCalls& t, Memory* m) {
    t.TIFFSetErrorHandler(Quiet);
    t.TIFFSetWarningHandler(Quiet);
    return t.TIFFClientOpen("memory", "rm", m, Read, NoWrite, Seek, Close, Size, NoMap, NoUnmap);
}

// The size is checked here, before TiffLoad allocates w * h pixels from it.
int Dimensions(const TiffCalls& t, TIFF* tif, uint32_t* w, uint32_t* h) {
    if (!t.TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, w) || !t.TIFFGetField(tif, TIFFTAG_IMAGELENGTH, h)) return IMG_BADFILE;
    return SizeAllowed(*w, *h) ? IMG_OK : IMG_BADFILE;
}

// The RGBA reader multiplies colours by an unassociated alpha; the image
// has no alpha, and its colours are those stored, as in every other format.
// Marked as associated, the samples are taken as they are.
void KeepColoursStraight(const TiffCalls& t, TIFF* tif) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!t.TIFFGetField(tif, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0 || count > 16) return;
    // kinds points into libtiff's own storage, so the changed list is built in a copy, whose 16
    // places are the reason for the limit on count.
    uint16_t straight[16];
    bool unassociated = false;
    for (uint16_t i = 0; i < count; ++i) {
        unassociated |= kinds[i] == EXTRASAMPLE_UNASSALPHA;
        straight[i] = kinds[i] == EXTRASAMPLE_UNASSALPHA ? uint16_t(EXTRASAMPLE_ASSOCALPHA) : kinds[i];
    }
    // This alters the tag on the open handle only; the caller's bytes stay as they are.
    if (unassociated) t.TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, count, straight);
}

}  // namespace

// Reads just the size tags and decodes no pixels, so a file that passes here can still fail in
// TiffLoad.
int TiffInfo(const uint8_t* bytes, size_t size, ImageInfo* info) {
    if (!bytes || !info) return IMG_BADARG;
    const TiffCalls* t = Tiff();
    if (!t) return IMG_NOLIBRARY;
    Memory m{bytes, toff_t(size), 0};
    TIFF* tif = OpenMemory(*t, &m);
    if (!tif) return IMG_BADFILE;
    uint32_t w = 0, h = 0;
    int r = Dimensions(*t, tif, &w, &h);
    t->TIFFClose(tif);
    if (r) return r;
    info->width = int(w);
    info->height = int(h);
    info->bitsPerPixel = 24;
    info->colors = 0;
    return IMG_OK;
}

// Failures after opening are kept in r so that each path reaches TIFFClose; *image is written only
// on success.
int TiffLoad(const uint8_t* bytes, size_t size, ImageDes* image) {
    if (!bytes || !image) return IMG_BADARG;
    const TiffCalls* t = Tiff();
    if (!t) return IMG_NOLIBRARY;
    Memory m{bytes, toff_t(size), 0};
    TIFF* tif = OpenMemory(*t, &m);
    if (!tif) return IMG_BADFILE;
    uint32_t w = 0, h = 0;
    int r = Dimensions(*t, tif, &w, &h);
    std::vector<uint32_t> rgba;
    if (r == IMG_OK) {
        try {
            rgba.resize(size_t(w) * size_t(h));
        } catch (const std::bad_alloc&) { r = IMG_NOMEM; }
    }
    // Must come before the RGBA read, which consults this tag to decide how to treat alpha.
    if (r == IMG_OK) KeepColoursStraight(*t, tif);
    // Bottom row first, as the image's rows are.
    if (r == IMG_OK && !t->TIFFReadRGBAImageOriented(tif, w, h, rgba.data(), ORIENTATION_BOTLEFT, 0)) r = IMG_BADFILE;
    t->TIFFClose(tif);
    if (r) return r;
    ImageDes out;
    if (int a = allocimage(&out, int(w), int(h), 24)) return a;
    for (uint32_t y = 0; y < h; ++y) {
        // No flip is needed, since row 0 is the bottom one in both buffers.
        uint8_t* d = out.pixels + out.rowBytes * y;
        for (uint32_t x = 0; x < w; ++x) {
            // Red is in the low byte: 0xFF332211 is stored as 33 22 11, blue first, and the alpha
            // FF is dropped.
            uint32_t p = rgba[size_t(y) * w + x];
            d[3 * x] = uint8_t(TIFFGetB(p));
            d[3 * x + 1] = uint8_t(TIFFGetG(p));
            d[3 * x + 2] = uint8_t(TIFFGetR(p));
        }
    }
    *image = out;
    return IMG_OK;
}

}  // namespace imagelib
