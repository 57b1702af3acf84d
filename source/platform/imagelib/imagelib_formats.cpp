// The table of picture formats and the file and buffer calls over it.
// A format's missing codec answers IMG_UNSUPPORTED.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "imagelib_internal.h"
#include "platform/win/system/memory.h"

namespace imagelib {

namespace {

// GIF is read by the picture files' own reader; BIF has no header to ask.
const Format kFormats[] = {
    {"bmp", BmpInfo, BmpLoad, BmpSave}, {"tif", TiffInfo, TiffLoad, nullptr}, {"jpg", JpegInfo, JpegLoad, JpegSave},
    {"gif", nullptr, nullptr, GifSave}, {"pcx", PcxInfo, PcxLoad, PcxSave},   {"bif", nullptr, BifLoad, BifSave},
    {"tga", TgaInfo, TgaLoad, TgaSave}, {"png", nullptr, nullptr, PngSave},
};

// The reason last given to NoteMissingLibrary, which MissingCodecLibrary hands out.
std::string gMissingLibrary;
// The library name that OpenCodecLibrary makes unfindable, set by HideCodecLibrary.
std::string gHiddenLibrary;
// Goes up when the hidden name changes, so that comparing two readings shows whether an earlier
// search for a library may now end differently.
uint32_t gLibraryGeneration = 1;

// Picture files are bounded so that a stray path cannot exhaust memory.
constexpr long kMaxFileBytes = 256L << 20;

// A file's bytes, left uncleared until read: a picture is read once, into
// memory nobody wrote before.
struct FileBytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
};

// Carries the first failure in result through the steps instead of returning at once, so that the
// descriptor is closed in one place.
int ReadFile(const char* path, FileBytes& out) {
    if (!path) return IMG_BADARG;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return IMG_NOFILE;
    int result = IMG_OK;
    // The size comes from seeking to the end, so something that cannot seek, such as a pipe,
    // answers IMG_NOFILE.
    const off_t size = lseek(fd, 0, SEEK_END);
    if (size < 0 || lseek(fd, 0, SEEK_SET) != 0) result = IMG_NOFILE;
    // Tested before the allocation, which would otherwise be as large as the file claims to be.
    if (result == IMG_OK && size > kMaxFileBytes) result = IMG_BADFILE;
    if (result == IMG_OK) {
        // One byte of room at least, so that an empty file still has an address.
        out.data.reset(new (std::nothrow) uint8_t[size_t(size) + 1]);
        out.size = size_t(size);
        if (!out.data) result = IMG_NOMEM;
    }
    // A read may deliver fewer bytes than asked for, so the loop goes on from where it stopped and
    // repeats a call that a signal interrupted. Reaching the end early, as when the file shrank
    // after it was measured, counts as a failure; an empty file skips the loop and succeeds.
    for (size_t at = 0; result == IMG_OK && at < out.size;) {
        const ssize_t n = read(fd, out.data.get() + at, out.size - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            result = IMG_NOFILE;
        else
            at += size_t(n);
    }
    close(fd);
    return result;
}

int WriteFile(const char* path, const std::vector<uint8_t>& bytes) {
    if (!path) return IMG_BADARG;
    FILE* f = std::fopen(path, "wb");
    if (!f) return IMG_NOFILE;
    // An empty vector may have no address to pass, so it is not written at all and leaves an empty
    // file.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first in the condition so that it runs even after a failed write. Its answer
    // counts too, because buffered bytes may reach the disk only here.
    ok = std::fclose(f) == 0 && ok;
    return ok ? IMG_OK : IMG_NOFILE;
}

// The table is asked before the file is opened, so a format without an info reader answers
// IMG_UNSUPPORTED even when the path does not exist.
int InfoFile(const char* name, const char* path, ImageInfo* info) {
    const Format* fmt = FindFormat(name);
    if (!fmt || !fmt->info) return IMG_UNSUPPORTED;
    FileBytes bytes;
    if (int r = ReadFile(path, bytes)) return r;
    return fmt->info(bytes.data.get(), bytes.size, info);
}

// The file's bytes are freed on return, so a format's loader has to copy what it needs and must
// not leave the image pointing into them.
int LoadFile(const char* name, const char* path, ImageDes* image) {
    const Format* fmt = FindFormat(name);
    if (!fmt || !fmt->load) return IMG_UNSUPPORTED;
    FileBytes bytes;
    if (int r = ReadFile(path, bytes)) return r;
    return fmt->load(bytes.data.get(), bytes.size, image);
}

// Takes the loader directly instead of from the table, for the codec readers that have no entry of
// their own there.
int LoadFileThrough(int (*load)(const uint8_t*, size_t, ImageDes*), const char* path, ImageDes* image) {
    FileBytes bytes;
    if (int r = ReadFile(path, bytes)) return r;
    return load(bytes.data.get(), bytes.size, image);
}

// Encodes the whole picture in memory first. Opening the file for writing empties it, so a failed
// encoding leaves an existing file as it was. What option means depends on the format: the quality
// for JPEG, the compression for BMP and TGA.
int SaveFile(const char* name, const char* path, const ImageDes* image, int option) {
    const Format* fmt = FindFormat(name);
    if (!fmt || !fmt->save) return IMG_UNSUPPORTED;
    std::vector<uint8_t> bytes;
    if (int r = fmt->save(image, option, &bytes)) return r;
    return WriteFile(path, bytes);
}

}  // namespace

// Opens the library and lets bind look up its entries; false, with the reason in why, when either
// step fails. A hidden library is asked for under a changed name, so that its absence takes the
// same path as a real one. The library is not closed here, since the bound entries point into it.
bool OpenCodecLibrary(const char* soname, std::string* why, const std::function<void(win::CallBinder&)>& bind) {
    const std::string name = soname == gHiddenLibrary ? gHiddenLibrary + ".hidden" : std::string(soname);
    void* library = win::OpenSystemLibrary(name.c_str(), why);
    if (!library) return false;
    win::CallBinder binder{library, why};
    bind(binder);
    // Puts the library's name before the reason that the failed lookup left in why.
    if (!binder.ok) *why = std::string(soname) + ": " + *why;
    return binder.ok;
}

uint32_t CodecLibraryGeneration() { return gLibraryGeneration; }

void NoteMissingLibrary(const std::string& why) { gMissingLibrary = why; }

std::string MissingCodecLibrary() { return gMissingLibrary; }

// Null for a null or unknown name. The comparison is exact, so "BMP" does not find "bmp".
const Format* FindFormat(const char* name) {
    for (const Format& f : kFormats)
        if (name && std::strcmp(f.name, name) == 0) return &f;
    return nullptr;
}

int bmpinfo(const char* path, ImageInfo* info) { return InfoFile("bmp", path, info); }
int tiffinfo(const char* path, ImageInfo* info) { return InfoFile("tif", path, info); }
int jpeginfo(const char* path, ImageInfo* info) { return InfoFile("jpg", path, info); }
int pcxinfo(const char* path, ImageInfo* info) { return InfoFile("pcx", path, info); }
int tgainfo(const char* path, ImageInfo* info) { return InfoFile("tga", path, info); }
int loadbmp(const char* path, ImageDes* image) { return LoadFile("bmp", path, image); }
int loadtif(const char* path, ImageDes* image) { return LoadFile("tif", path, image); }
int loadjpg(const char* path, ImageDes* image) { return LoadFile("jpg", path, image); }
int loadpcx(const char* path, ImageDes* image) { return LoadFile("pcx", path, image); }
int loadbif(const char* path, ImageDes* image) { return LoadFile("bif", path, image); }
int loadtga(const char* path, ImageDes* image) { return LoadFile("tga", path, image); }
int loadbmpcodec(const char* path, ImageDes* image) { return LoadFileThrough(BmpLoadCodec, path, image); }
int loadtgacodec(const char* path, ImageDes* image) { return LoadFileThrough(TgaLoadCodec, path, image); }
int savebmp(const char* path, const ImageDes* image, int compression) {
    return SaveFile("bmp", path, image, compression);
}
int savejpg(const char* path, const ImageDes* image, int quality) { return SaveFile("jpg", path, image, quality); }
int savetga(const char* path, const ImageDes* image, int compression) {
    return SaveFile("tga", path, image, compression);
}
// GIF has no setting to pass on; GifSave ignores the option.
int savegif(const char* path, const ImageDes* image) { return SaveFile("gif", path, image, 0); }
int savepcx(const char* path, const ImageDes* image) { return SaveFile("pcx", path, image, 0); }
int savebif(const char* path, const ImageDes* image) { return SaveFile("bif", path, image, 0); }
int savepng(const char* path, const ImageDes* image) { return SaveFile("png", path, image, 0); }

int jpeginfofrombuffer(const uint8_t* bytes, size_t size, ImageInfo* info) { return JpegInfo(bytes, size, info); }

int loadjpgfrombuffer(const uint8_t* bytes, size_t size, ImageDes* image) { return JpegLoad(bytes, size, image); }

// Encodes first, because the block's size is known only afterwards. out is set on success alone,
// and the block then belongs to the caller.
int savejpgtobuffer(win::HGLOBAL* out, const ImageDes* image, int quality) {
    if (!out) return IMG_BADARG;
    std::vector<uint8_t> bytes;
    if (int r = JpegSave(image, quality, &bytes)) return r;
    win::HGLOBAL mem = win::GlobalAlloc(win::GMEM_MOVEABLE, bytes.size());
    if (!mem) return IMG_NOMEM;
    // A moveable block's handle is not an address; locking it gives one until the unlock.
    std::memcpy(win::GlobalLock(mem), bytes.data(), bytes.size());
    win::GlobalUnlock(mem);
    *out = mem;
    return IMG_OK;
}

namespace testing {

void HideCodecLibrary(const char* soname) {
    const std::string hidden = soname ? soname : "";
    // Hiding the same name twice, or clearing when nothing is hidden, leaves the generation alone.
    if (hidden != gHiddenLibrary) ++gLibraryGeneration;
    gHiddenLibrary = hidden;
}

}  // namespace testing

}  // namespace imagelib
