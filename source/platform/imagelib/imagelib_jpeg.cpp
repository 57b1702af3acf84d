// JPEG through libjpeg-turbo, to and from memory, loaded at the first JPEG.
// The library reports errors by longjmp; only plain data lives across the
// jump.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imagelib_internal.h"

// After the platform's types: the library defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace imagelib {

namespace {

// The calls, each slot named as its function.
struct JpegCalls {
    // Each slot takes its type from the library's header, so calls through the table are checked
    // like direct ones.
    decltype(&::jpeg_std_error) jpeg_std_error;
    decltype(&::jpeg_CreateDecompress) jpeg_CreateDecompress;
    decltype(&::jpeg_destroy_decompress) jpeg_destroy_decompress;
    decltype(&::jpeg_mem_src) jpeg_mem_src;
    decltype(&::jpeg_read_header) jpeg_read_header;
    decltype(&::jpeg_start_decompress) jpeg_start_decompress;
    decltype(&::jpeg_read_scanlines) jpeg_read_scanlines;
    decltype(&::jpeg_finish_decompress) jpeg_finish_decompress;
    decltype(&::jpeg_CreateCompress) jpeg_CreateCompress;
    decltype(&::jpeg_destroy_compress) jpeg_destroy_compress;
    decltype(&::jpeg_mem_dest) jpeg_mem_dest;
    decltype(&::jpeg_set_defaults) jpeg_set_defaults;
    decltype(&::jpeg_set_quality) jpeg_set_quality;
    decltype(&::jpeg_start_compress) jpeg_start_compress;
    decltype(&::jpeg_write_scanlines) jpeg_write_scanlines;
    decltype(&::jpeg_finish_compress) jpeg_finish_compress;
};

// Shared by info, load and save: whichever runs first loads the library for the others. A failed
// load is remembered too, and tried again only when CodecLibraryGeneration changes.
CodecCalls<JpegCalls> gJpeg;

// Callers ask for the table before creating any library object, so a null answer can return
// IMG_NOLIBRARY with nothing to undo.
const JpegCalls* Jpeg() {
    return gJpeg.Get([](JpegCalls& c, std::string* why) {
        return OpenCodecLibrary("libjpeg.so.62", why, [&](win::CallBinder& find) {
            find(c.jpeg_std_error, "jpeg_std_error");
            find(c.jpeg_CreateDecompress, "jpeg_CreateDecompress");
            find(c.jpeg_destroy_decompress, "jpeg_destroy_decompress");
            find(c.jpeg_mem_src, "jpeg_mem_src");
            find(c.jpeg_read_header, "jpeg_read_header");
            find(c.jpeg_start_decompress, "jpeg_start_decompress");
            find(c.jpeg_read_scanlines, "jpeg_read_scanlines");
            find(c.jpeg_finish_decompress, "jpeg_finish_decompress");
            find(c.jpeg_CreateCompress, "jpeg_CreateCompress");
            find(c.jpeg_destroy_compress, "jpeg_destroy_compress");
            find(c.jpeg_mem_dest, "jpeg_mem_dest");
            find(c.jpeg_set_defaults, "jpeg_set_defaults");
            find(c.jpeg_set_quality, "jpeg_set_quality");
            find(c.jpeg_start_compress, "jpeg_start_compress");
            find(c.jpeg_write_scanlines, "jpeg_write_scanlines");
            find(c.jpeg_finish_compress, "jpeg_finish_compress");
        });
    });
}

// mgr must stay the first member: the library knows only its address, and OnError casts that
// address back to the whole trap to find jump.
struct ErrorTrap {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// The library requires that error_exit never returns, and its default ends the process. Jumping
// makes setjmp answer 1 in the function that owns the trap.
void OnError(j_common_ptr cinfo) {
    auto* trap = reinterpret_cast<ErrorTrap*>(cinfo->err);
    longjmp(trap->jump, 1);
}

// Damage the library only warns about therefore does not stop a load; the picture comes out as far
// as it could be decoded.
void Quiet(j_common_ptr, int) {}

// The library's errors jump to the trap and its warnings are dropped.
jpeg_error_mgr* TrapErrors(const JpegCalls& j, ErrorTrap* trap) {
    // jpeg_std_error fills in every handler, so the two replacements must come after it.
    jpeg_error_mgr* mgr = j.jpeg_std_error(&trap->mgr);
    mgr->error_exit = OnError;
    mgr->emit_message = Quiet;
    return mgr;
}

// Reads the header; answers 0, IMG_BADFILE or IMG_UNSUPPORTED.
int ReadHeader(const JpegCalls& j, jpeg_decompress_struct* cinfo, const uint8_t* bytes, size_t size) {
    // The source keeps a pointer to bytes rather than a copy, so they must stay in place until
    // decoding ends.
    j.jpeg_mem_src(cinfo, bytes, static_cast<unsigned long>(size));
    if (j.jpeg_read_header(cinfo, TRUE) != JPEG_HEADER_OK) return IMG_BADFILE;
    // The library does not convert these four-ink kinds to RGB or BGR, so they are refused before
    // anything is allocated.
    if (cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK) return IMG_UNSUPPORTED;
    if (!SizeAllowed(cinfo->image_width, cinfo->image_height)) return IMG_BADFILE;
    return IMG_OK;
}

}  // namespace

int JpegInfo(const uint8_t* bytes, size_t size, ImageInfo* info) {
    if (!bytes || !info || size < 4) return IMG_BADARG;
    const JpegCalls* calls = Jpeg();
    if (!calls) return IMG_NOLIBRARY;
    const JpegCalls& j = *calls;
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    // err is set first because the create call clears the rest of the struct but keeps this
    // pointer.
    cinfo.err = TrapErrors(j, &trap);
    j.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    // An error can only jump from inside ReadHeader, before result is assigned, so this value
    // still stands afterwards.
    int result = IMG_BADFILE;
    if (setjmp(trap.jump) == 0) {
        result = ReadHeader(j, &cinfo, bytes, size);
        if (result == IMG_OK) {
            bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
            info->width = int(cinfo.image_width);
            info->height = int(cinfo.image_height);
            info->bitsPerPixel = grey ? 8 : 24;
            info->colors = grey ? 256 : 0;
        }
    }
    // Reached both normally and after a jump, so the decoder's memory is released either way.
    j.jpeg_destroy_decompress(&cinfo);
    return result;
}

// Grey pictures come out 8-bit with a grey ramp, others 24-bit.
int JpegLoad(const uint8_t* bytes, size_t size, ImageDes* image) {
    if (!bytes || !image || size < 4) return IMG_BADARG;
    const JpegCalls* calls = Jpeg();
    if (!calls) return IMG_NOLIBRARY;
    const JpegCalls& j = *calls;
    jpeg_decompress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = TrapErrors(j, &trap);
    j.jpeg_CreateDecompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    ImageDes out;
    int result = IMG_BADFILE;
    if (setjmp(trap.jump) == 0) {
        result = ReadHeader(j, &cinfo, bytes, size);
        if (result == IMG_OK) {
            bool grey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
            // JCS_EXT_BGR is a libjpeg-turbo extension giving the blue, green, red order of 24-bit
            // rows. It must be set after the header is read, which picks a default, and before
            // decompression starts.
            cinfo.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
            result = allocimage(&out, int(cinfo.image_width), int(cinfo.image_height), grey ? 8 : 24);
        }
        if (result == IMG_OK) {
            if (out.bitsPerPixel == 8)
                for (int i = 0; i < 256; ++i) out.palette[i] = win::RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
            j.jpeg_start_decompress(&cinfo);
            while (cinfo.output_scanline < cinfo.output_height) {
                // Top row first in the file, last in memory.
                JSAMPROW row = out.pixels + out.rowBytes * size_t(out.height - 1 - int(cinfo.output_scanline));
                // Each row read moves output_scanline on by one, which ends the loop: at height
                // 480, scanline 0 lands in memory row 479 and scanline 479 in row 0.
                j.jpeg_read_scanlines(&cinfo, &row, 1);
            }
            j.jpeg_finish_decompress(&cinfo);
        }
    } else {
        // result may already have been IMG_OK from allocimage, and a local changed since setjmp
        // has no dependable value after the jump, so it is set anew.
        result = IMG_BADFILE;
    }
    j.jpeg_destroy_decompress(&cinfo);
    // The caller's image is written only on success, when it takes over the pixels.
    if (result != IMG_OK) {
        freeimage(&out);
        return result;
    }
    *image = out;
    return IMG_OK;
}

// Rows pass through ReadRowRGB, so the file has three components whatever the image's depth, grey
// pictures included.
int JpegSave(const ImageDes* image, int quality, std::vector<uint8_t>* outBytes) {
    if (!ValidImage(image) || !outBytes) return IMG_BADARG;
    const JpegCalls* calls = Jpeg();
    if (!calls) return IMG_NOLIBRARY;
    const JpegCalls& j = *calls;
    int w = image->width;
    // Plain buffers only: nothing with a destructor lives across the jump.
    auto* rgb = static_cast<uint8_t*>(std::malloc(size_t(w) * 3));
    if (!rgb) return IMG_NOMEM;
    jpeg_compress_struct cinfo;
    ErrorTrap trap;
    cinfo.err = TrapErrors(j, &trap);
    j.jpeg_CreateCompress(&cinfo, JPEG_LIB_VERSION, sizeof cinfo);
    // A null start makes jpeg_mem_dest allocate the buffer itself; finishing stores its final
    // address and length here.
    unsigned char* mem = nullptr;
    unsigned long memSize = 0;
    // Changed only after the last library call that can fail, so a jump from any of them leaves
    // IMG_NOMEM.
    int result = IMG_NOMEM;
    if (setjmp(trap.jump) == 0) {
        j.jpeg_mem_dest(&cinfo, &mem, &memSize);
        cinfo.image_width = JDIMENSION(w);
        cinfo.image_height = JDIMENSION(image->height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so it is set before; they also reset the quality,
        // so that is set after.
        j.jpeg_set_defaults(&cinfo);
        // Out-of-range qualities are clamped: 0 becomes 1 and 150 becomes 100. TRUE keeps the
        // quantization tables within baseline JPEG's 8-bit limit.
        j.jpeg_set_quality(&cinfo, quality < 1 ? 1 : (quality > 100 ? 100 : quality), TRUE);
        j.jpeg_start_compress(&cinfo, TRUE);
        while (cinfo.next_scanline < cinfo.image_height) {
            ReadRowRGB(*image, image->height - 1 - int(cinfo.next_scanline), rgb);
            JSAMPROW row = rgb;
            j.jpeg_write_scanlines(&cinfo, &row, 1);
        }
        j.jpeg_finish_compress(&cinfo);
        result = IMG_OK;
    }
    j.jpeg_destroy_compress(&cinfo);
    std::free(rgb);
    if (result == IMG_OK) outBytes->assign(mem, mem + memSize);
    std::free(mem);
    return result;
}

}  // namespace imagelib
