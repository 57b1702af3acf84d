// Saving the 1,000-card stack (display depth = stack depth): the whole new
// file written beside the old one, flushed and put in its place, beside
// opening it and beside a raw write and flush of the same bytes. Picture
// files of the card's size: a GIF read by our reader beside giflib decoding
// the same bytes, and BMP, TGA and PCX loads beside a copy of their pixels.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gif_lib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "big_stack.h"
#include "display/gif_reader.h"
#include "display/picture_files.h"
#include "document/card_list.h"
#include "document/stack_conversion.h"
#include "document/stack_open.h"
#include "document/stack_resources.h"
#include "document/stack_save.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/window_helpers.h"
#include "platform/imagelib/imagelib.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"

namespace {

std::string gFolder;

// A folder of its own, the stack written there and named in slot 1.
std::string PrepareStack() {
    DisposeAllHandles();
    InitHandles();
    gCardList = 0;
    gStackHeader = 0;
    InitFileSlots();
    win::SetDisplayDepth(8);
    SetScreenDepth(0);
    gConvertDepth = 8;
    if (gFolder.empty()) {
        char pattern[] = "/tmp/bench_save_XXXXXX";
        if (mkdtemp(pattern)) gFolder = pattern;
    }
    std::string path = gFolder + "/big.skx";
    sb::Bytes bytes = sb::Build(BigStack()).bytes;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    MapFromHostPath(path.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
    GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
    return path;
}

std::vector<char> ReadAll(const std::string& path) {
    std::vector<char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return bytes;
}

void BM_OpenStack(benchmark::State& state) {
    PrepareStack();
    LoadEachIteration(state);
}
BENCHMARK(BM_OpenStack)->Unit(benchmark::kMillisecond);

void BM_SaveStack(benchmark::State& state) {
    PrepareStack();
    if (LoadStack() != 0) {
        state.SkipWithError("the stack did not load");
        return;
    }
    for (auto _ : state) {
        if (SaveStack(1, 1) != 0) {
            state.SkipWithError("the stack was not saved");
            break;
        }
    }
    DiscardStack();
    CloseStackResources(0);
}
BENCHMARK(BM_SaveStack)->Unit(benchmark::kMillisecond);

// The bytes of the saved file written to a new file beside it, flushed and
// renamed over it: the floor of any safe save.
void BM_RawWriteAndFlush(benchmark::State& state) {
    std::string path = PrepareStack();
    if (LoadStack() != 0 || SaveStack(1, 1) != 0) {
        state.SkipWithError("the stack was not saved");
        return;
    }
    std::vector<char> bytes = ReadAll(path);
    std::string temp = gFolder + "/raw.tmp";
    for (auto _ : state) {
        int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        bool ok = fd >= 0 && write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
        if (fd >= 0) close(fd);
        if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
            state.SkipWithError("the raw write failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    DiscardStack();
    CloseStackResources(0);
}
BENCHMARK(BM_RawWriteAndFlush)->Unit(benchmark::kMillisecond);

// The card's size in pixels: a sky of bands, a sun, hills and a dithered
// field, as card pictures are drawn.
constexpr int kPictureWidth = 512, kPictureHeight = 342;

uint8_t PictureIndex(int x, int y) {
    int dx = x - 400, dy = y - 70;
    if (dx * dx + dy * dy < 40 * 40) return 200;
    int hill = 250 + (x % 128 < 64 ? x % 64 : 64 - x % 64) / 2;
    if (y > hill) return uint8_t(((x * 7 + y * 13) ^ (x >> 2)) % 24 + 100);
    return uint8_t(y / 12);
}

// The picture as an image of the library at bits per pixel (8 with a
// palette, or 24), written to the named file in the bench's folder.
std::string WritePicture(const char* name, int bits, int (*save)(const char*, const imagelib::ImageDes*)) {
    PrepareStack();
    imagelib::ImageDes image;
    if (imagelib::allocimage(&image, kPictureWidth, kPictureHeight, bits) != imagelib::IMG_OK) return "";
    for (int i = 0; i < image.colors; ++i)
        image.palette[i] = win::RGBQUAD{uint8_t(i * 3), uint8_t(255 - i), uint8_t(i * 5), 0};
    for (int y = 0; y < kPictureHeight; ++y) {
        uint8_t* row = image.pixels + size_t(kPictureHeight - 1 - y) * image.rowBytes;
        for (int x = 0; x < kPictureWidth; ++x) {
            uint8_t i = PictureIndex(x, y);
            if (bits == 8) {
                row[x] = i;
            } else {
                row[3 * x] = uint8_t(i * 5);
                row[3 * x + 1] = uint8_t(255 - i);
                row[3 * x + 2] = uint8_t(i * 3);
            }
        }
    }
    std::string path = gFolder + "/" + name;
    int rc = save(path.c_str(), &image);
    imagelib::freeimage(&image);
    return rc == imagelib::IMG_OK ? path : "";
}

std::vector<uint8_t> GifBytes() {
    std::string path = WritePicture("picture.gif", 8, imagelib::savegif);
    std::vector<char> bytes = path.empty() ? std::vector<char>() : ReadAll(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void BM_GifOurReader(benchmark::State& state) {
    std::vector<uint8_t> bytes = GifBytes();
    for (auto _ : state) {
        std::vector<win::HGLOBAL> images;
        int count = 0, transparent = -1;
        if (!ParseGifBytes(bytes, &images, &count, &transparent) || count != 1) {
            state.SkipWithError("our reader did not read the GIF");
            break;
        }
        for (win::HGLOBAL image : images) win::GlobalFree(image);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureWidth * kPictureHeight);
}
BENCHMARK(BM_GifOurReader)->Unit(benchmark::kMicrosecond);

struct MemoryRead {
    const std::vector<uint8_t>* bytes;
    size_t at;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* m = static_cast<MemoryRead*>(gif->UserData);
    size_t n = std::min(size_t(length), m->bytes->size() - m->at);
    std::memcpy(out, m->bytes->data() + m->at, n);
    m->at += n;
    return int(n);
}

void BM_GifGiflib(benchmark::State& state) {
    std::vector<uint8_t> bytes = GifBytes();
    for (auto _ : state) {
        MemoryRead m{&bytes, 0};
        int error = 0;
        GifFileType* gif = DGifOpen(&m, ReadFromMemory, &error);
        bool ok = gif && DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1;
        if (gif) DGifCloseFile(gif, &error);
        if (!ok) {
            state.SkipWithError("giflib did not read the GIF");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureWidth * kPictureHeight);
}
BENCHMARK(BM_GifGiflib)->Unit(benchmark::kMicrosecond);

int SaveBMP(const char* path, const imagelib::ImageDes* image) { return imagelib::savebmp(path, image, 0); }
int SaveTGA(const char* path, const imagelib::ImageDes* image) { return imagelib::savetga(path, image, 0); }

// A picture file loaded through the player's loader by its type's index.
void LoadPicture(benchmark::State& state, const char* name, int (*save)(const char*, const imagelib::ImageDes*),
                 int type) {
    std::string path = WritePicture(name, 24, save);
    if (path.empty()) {
        state.SkipWithError("the picture was not written");
        return;
    }
    for (auto _ : state) {
        imagelib::ImageDes* image = NewImageDes();
        int rc = image ? LoadImageFile(image, path.c_str(), type) : 1;
        bool ok = rc == 0 && image->width == kPictureWidth && image->height == kPictureHeight;
        FreeImageDes(image);
        if (!ok) {
            state.SkipWithError("the picture did not load");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPictureWidth * kPictureHeight * 3);
}

// Type indices of the picture file types.
constexpr int kBmp = 0, kPcx = 4, kTga = 7;

void BM_LoadBMP(benchmark::State& state) { LoadPicture(state, "picture.bmp", SaveBMP, kBmp); }
BENCHMARK(BM_LoadBMP)->Unit(benchmark::kMicrosecond);
void BM_LoadTGA(benchmark::State& state) { LoadPicture(state, "picture.tga", SaveTGA, kTga); }
BENCHMARK(BM_LoadTGA)->Unit(benchmark::kMicrosecond);
void BM_LoadPCX(benchmark::State& state) { LoadPicture(state, "picture.pcx", imagelib::savepcx, kPcx); }
BENCHMARK(BM_LoadPCX)->Unit(benchmark::kMicrosecond);

// The floor of any load: the same pixel bytes copied once.
void BM_CopyPicturePixels(benchmark::State& state) {
    std::vector<uint8_t> from(size_t(((kPictureWidth * 3 + 3) / 4 * 4)) * kPictureHeight, 0x5A), to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}
BENCHMARK(BM_CopyPicturePixels)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
