// Colour reduction: pictures of few colours keep them exactly; others go
// through libimagequant without dithering, loaded at the first of them.
#include <libimagequant.h>

#include <algorithm>
#include <map>

#include "imagelib_internal.h"

namespace imagelib {

namespace {

// The calls, each slot named as its function.
struct QuantizeCalls {
    decltype(&::liq_attr_create) liq_attr_create;
    decltype(&::liq_set_max_colors) liq_set_max_colors;
    decltype(&::liq_image_create_rgba) liq_image_create_rgba;
    decltype(&::liq_image_quantize) liq_image_quantize;
    decltype(&::liq_set_dithering_level) liq_set_dithering_level;
    decltype(&::liq_write_remapped_image) liq_write_remapped_image;
    decltype(&::liq_get_palette) liq_get_palette;
    decltype(&::liq_result_destroy) liq_result_destroy;
    decltype(&::liq_image_destroy) liq_image_destroy;
    decltype(&::liq_attr_destroy) liq_attr_destroy;
};

// Asked for only when a picture has too many colours, so exact conversions work even where the
// library is missing.
CodecCalls<QuantizeCalls> gQuantize;

const QuantizeCalls* Quantize() {
    return gQuantize.Get([](QuantizeCalls& c, std::string* why) {
        return OpenCodecLibrary("libimagequant.so.0", why, [&](win::CallBinder& find) {
            find(c.liq_attr_create, "liq_attr_create");
            find(c.liq_set_max_colors, "liq_set_max_colors");
            find(c.liq_image_create_rgba, "liq_image_create_rgba");
            find(c.liq_image_quantize, "liq_image_quantize");
            find(c.liq_set_dithering_level, "liq_set_dithering_level");
            find(c.liq_write_remapped_image, "liq_write_remapped_image");
            find(c.liq_get_palette, "liq_get_palette");
            find(c.liq_result_destroy, "liq_result_destroy");
            find(c.liq_image_destroy, "liq_image_destroy");
            find(c.liq_attr_destroy, "liq_attr_destroy");
        });
    });
}

// Frees whatever was made, in reverse order, on every return. Members still null are skipped, so
// it may be left at any stage.
struct Quantizer {
    const QuantizeCalls& q;
    liq_attr* attr = nullptr;
    liq_image* image = nullptr;
    liq_result* result = nullptr;
    ~Quantizer() {
        if (result) q.liq_result_destroy(result);
        if (image) q.liq_image_destroy(image);
        if (attr) q.liq_attr_destroy(attr);
    }
};

}  // namespace

// dest may come without pixels, and is then allocated here, or with an 8-bit image of the same
// size, which is overwritten. A dest allocated here stays allocated if a later step fails, so the
// caller still has to free it.
int convertrgbtopal(int colors, const ImageDes* source, ImageDes* dest) {
    if (!ValidImage(source) || !dest || colors < 2 || colors > 256) return IMG_BADARG;
    int w = source->width, h = source->height;
    if (dest->pixels) {
        if (!ValidImage(dest) || dest->bitsPerPixel != 8 || dest->width != w || dest->height != h) return IMG_BADARG;
    } else if (int r = allocimage(dest, w, h, 8)) {
        return r;
    }
    std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) ReadRowRGB(*source, y, &rgb[size_t(y) * w * 3]);

    std::map<uint32_t, int> distinct;
    // Counting stops once the limit is passed: with colors at 16, the 17th distinct colour ends
    // the loop, and the size test below then chooses the library.
    for (size_t i = 0; i < rgb.size() && int(distinct.size()) <= colors; i += 3)
        distinct.emplace(uint32_t(rgb[i]) << 16 | uint32_t(rgb[i + 1]) << 8 | rgb[i + 2], 0);
    std::fill(dest->palette, dest->palette + 256, win::RGBQUAD{});
    if (int(distinct.size()) <= colors) {
        int n = 0;
        // The map runs in ascending 0xRRGGBB order, so the palette does not depend on where
        // colours appear: blue 0x0000FF gets index 0 and red 0xFF0000 index 1. At most 256 entries
        // exist, so an index fits a byte.
        for (auto& [c, index] : distinct) {
            index = n;
            dest->palette[n++] = win::RGBQUAD{uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
                dest->pixels[dest->rowBytes * size_t(y) + x] =
                    uint8_t(distinct[uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]]);
            }
        dest->colors = n;
        return IMG_OK;
    }

    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (size_t i = 0, j = 0; i < rgb.size(); i += 3, j += 4) {
        rgba[j] = rgb[i];
        rgba[j + 1] = rgb[i + 1];
        rgba[j + 2] = rgb[i + 2];
        // Fully opaque, so transparency plays no part in choosing the palette.
        rgba[j + 3] = 255;
    }
    const QuantizeCalls* calls = Quantize();
    if (!calls) return IMG_NOLIBRARY;
    const QuantizeCalls& c = *calls;
    // Declared after rgba and so destroyed before it: the library's image refers to those pixels
    // instead of copying them.
    Quantizer q{c};
    q.attr = c.liq_attr_create();
    if (!q.attr || c.liq_set_max_colors(q.attr, colors) != LIQ_OK) return IMG_NOMEM;
    q.image = c.liq_image_create_rgba(q.attr, rgba.data(), w, h, 0);
    if (!q.image || c.liq_image_quantize(q.image, q.attr, &q.result) != LIQ_OK) return IMG_NOMEM;
    // Must precede the remapping, which uses the level; at 0 no error is spread to neighbouring
    // pixels.
    c.liq_set_dithering_level(q.result, 0);
    std::vector<uint8_t> indices(size_t(w) * size_t(h));
    if (c.liq_write_remapped_image(q.result, q.image, indices.data(), indices.size()) != LIQ_OK) return IMG_NOMEM;
    // Read after the remapping, which may still adjust the colours. The palette belongs to the
    // result, so its entries are copied out before q is destroyed.
    const liq_palette* pal = c.liq_get_palette(q.result);
    int n = int(std::min<unsigned>(pal->count, 256));
    for (int i = 0; i < n; ++i)
        dest->palette[i] = win::RGBQUAD{pal->entries[i].b, pal->entries[i].g, pal->entries[i].r, 0};
    // The indices are packed w to a row while dest's rows lie rowBytes apart, so one copy of the
    // whole block would shift rows wherever the two differ.
    for (int y = 0; y < h; ++y)
        std::copy(&indices[size_t(y) * w], &indices[size_t(y) * w] + w, dest->pixels + dest->rowBytes * size_t(y));
    dest->colors = n;
    return IMG_OK;
}

}  // namespace imagelib
