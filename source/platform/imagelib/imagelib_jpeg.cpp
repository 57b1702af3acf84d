// JPEG through libjpeg-turbo, to and from memory. The library reports
// errors by longjmp; only plain data lives across the jump.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagelib_internal.h"

// After the platform's types: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace imagelib {

namespace {

struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void OnError(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    longjmp(trap->jump, 1);
}

void Quiet(j_common_ptr, int) {}

// The library's errors jump to the trap and its warnings are dropped.
jpeg_error_mgr* TrapErrors(ErrorTrap* trap) {
    jpeg_error_mgr* mgr = jpeg_std_error(&trap->mgr);
    mgr->error_exit = OnError;
    mgr->emit_message = Quiet;
    return mgr;
}

// Reads the header; answers 0, IMG_BADFILE or IMG_UNSUPPORTED.
int ReadHeader(jpeg_decompress_struct* cinfo, const uint8_t* bytes, size_t size) {
    jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return IMG_BADFILE;
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return IMG_UNSUPPORTED;
    if (!SizeAllowed(cinfo->image_width, cinfo->image_height)) return IMG_BADFILE;
    return IMG_OK;
}

}  // namespace

int JpegInfo(const uint8_t* bytes, size_t size, ImageInfo* info) {
    if (!bytes || !info || size < 4) return IMG_BADARG;
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = TrapErrors(&trap);
    jpeg_create_decompress(&cinfo);
    int result = IMG_BADFILE;
    if (setjmp(trap.jump) == 0) {
        result = ReadHeader(&cinfo, bytes, size);
        if (result == IMG_OK) {
            bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
            info->width = int(cinfo.image_width);
            info->height = int(cinfo.image_height);
            info->bitsPerPixel = grey ? 8 : 24;
            info->colors = grey ? 256 : 0;
        }
    }
    jpeg_destroy_decompress(&cinfo);
    return result;
}

// Grey pictures come out 8-bit with a grey ramp, others 24-bit.
int JpegLoad(const uint8_t* bytes, size_t size, ImageDes* image) {
    if (!bytes || !image || size < 4) return IMG_BADARG;
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = TrapErrors(&trap);
    jpeg_create_decompress(&cinfo);
    ImageDes out;
    int result = IMG_BADFILE;
    if (setjmp(trap.jump) == 0) {
        result = ReadHeader(&cinfo, bytes, size);
        if (result == IMG_OK) {
            bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
            cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
            result = allocimage(&out, int(cinfo.image_width), int(cinfo.image_height), grey ? 8 : 24);
        }
        if (result == IMG_OK) {
            if (out.bitsPerPixel == 8)
                for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
            jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                // Top row first in the file, last in memory.
                JSAMPROW row = out.pixels + out.rowBytes * size_t(out.height - 1 - int(cinfo.output_scanline));
                jpeg_read_scanlines(&cinfo, &row, 1);
            }
            jpeg_finish_decompress(&cinfo);
        }
    } else {
        result = IMG_BADFILE;
    }
    jpeg_destroy_decompress(&cinfo);
    if (result != IMG_OK) {
        freeimage(&out);
        return result;
    }
    *image = out;
    return IMG_OK;
}

int JpegSave(const ImageDes* image, int quality, std::vector<uint8_t>* outBytes) {
    if (!ValidImage(image) || !outBytes) return IMG_BADARG;
    int w = image->width;
    // Plain buffers only: nothing with a destructor lives across the jump.
    auto* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * 3));
    if (!rgb) return IMG_NOMEM;
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = TrapErrors(&trap);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    int result = IMG_NOMEM;
    if (setjmp(trap.jump) == 0) {
        jpeg_mem_dest(&cinfo, &mem, &memSize);
        cinfo.image_width = JDIMENSION(w);
        cinfo.image_height = JDIMENSION(image->height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
        jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            ReadRowRGB(*image, image->height - 1 - int(cinfo.next_scanline), rgb);
            JSAMPROW row = rgb;
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
        result = IMG_OK;
    }
    jpeg_destroy_compress(&cinfo);
    std::free(rgb);
    if (result == IMG_OK) outBytes->assign(mem, mem + memSize);
    std::free(mem);
    return result;
}

}  // namespace imagelib
