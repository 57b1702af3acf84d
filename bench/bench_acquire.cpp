// Image acquisition beside its baselines: a 640 x 480 colour scan of SANE's
// test backend taken through the TWAIN source into a DIB, beside SANE's own
// read of the same lines; and a camera picture of the Directory Browse
// camera through the DC back end into a DIB, beside decoding the same JPEG
// alone.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sane/sane.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/handles.h"
#include "host/player_globals.h"
#include "media/camera.h"
#include "media/camera_dc.h"
#include "platform/imagelib/imagelib.h"
#include "platform/twain/sane_api.h"
#include "platform/twain/twain_dsm.h"
#include "platform/win/system/memory.h"
#include "platform/win/system/profile.h"
#include "platform/win/windows/messages.h"
#include "support/sane_test_backend.h"
#include "support/temp_folder.h"

namespace {

using namespace twain;

// 254 dpi over 64 x 48 mm: 640 x 480 pixels.
void ConfigureScan() {
    // 254 dots to the inch of 25.4 mm is 10 to the millimetre, so 64 x 48 mm gives 640 x 480. Both
    // scan benchmarks call this, so they time the same scan.
    sane_test::Configure(
        {"mode Color", "resolution 254.0", "br_x 64.0", "br_y 48.0", "test-picture \"Color pattern\""});
}

// Linux lists one entry per thread of the process in this folder; the names with a leading dot are
// the folder's own links. If the folder cannot be opened the count is 0.
int ThreadCount() {
    DIR* tasks = opendir("/proc/self/task");
    int n = 0;
    while (const dirent* e = tasks ? readdir(tasks) : nullptr)
        if (e->d_name[0] != '.') ++n;
    if (tasks) closedir(tasks);
    return n;
}

// The baseline: the backend is driven directly and the lines are dropped into one reused buffer.
// Init and exit stay outside the loop, so the timing covers open, start, read, cancel and close.
void BM_SaneReadsTheLines(benchmark::State& state) {
    ConfigureScan();
    const SaneApi* sane = Sane();
    SANE_Int version = 0;
    sane->init(&version, nullptr);
    // At three bytes a pixel a scan is 921600 bytes, so it takes at least 15 reads to empty it
    // through these 64 KiB.
    std::vector<uint8_t> buffer(64 * 1024);
    int64_t bytes = 0;
    for (auto _ : state) {
        SANE_Handle h = nullptr;
        sane->open("test:0", &h);
        sane->start(h);
        const int threads = ThreadCount();
        SANE_Int n = 0;
        while (sane->read(h, buffer.data(), SANE_Int(buffer.size()), &n) == SANE_STATUS_GOOD) bytes += n;
        // As the source does: the backend's reader ends before the cancel.
        while (ThreadCount() > threads) usleep(1000);
        sane->cancel(h);
        sane->close(h);
    }
    sane->exit();
    state.SetBytesProcessed(bytes);
}

// Goes through a whole TWAIN session per round: open the source, enable it, hand it an event,
// transfer, end the transfer, disable, close. The protocol has states, so the steps cannot change
// places, and the closing steps undo the opening ones in reverse. The manager itself is opened and
// closed outside the timed loop.
void BM_TwainScanIntoTheDIB(benchmark::State& state) {
    ConfigureScan();
    TW_IDENTITY app;
    win::HWND window = 0;
    DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_OPENDSM, &window);
    int64_t bytes = 0;
    for (auto _ : state) {
        TW_IDENTITY source;
        DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_OPENDS, &source);
        TW_USERINTERFACE ui;  // no dialog: the source is ready at once
        DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_ENABLEDS, &ui);
        // The message is zeroed first because the queue may be empty; the source is given the
        // event either way, as an application's message loop would do.
        win::MSG msg{};
        win::PeekMessage(&msg, 0, 0, 0, win::PM_REMOVE);
        TW_EVENT event{&msg, MSG_NULL};
        DSM_Entry(&app, &source, DG_CONTROL, DAT_EVENT, MSG_PROCESSEVENT, &event);
        // Receives the DIB as a global memory handle that now belongs to this side. Its size has
        // to be asked for before it is freed at the end of the round.
        TW_UINT32 image = 0;
        DSM_Entry(&app, &source, DG_IMAGE, DAT_IMAGENATIVEXFER, MSG_GET, &image);
        TW_PENDINGXFERS pending;
        DSM_Entry(&app, &source, DG_CONTROL, DAT_PENDINGXFERS, MSG_ENDXFER, &pending);
        DSM_Entry(&app, &source, DG_CONTROL, DAT_USERINTERFACE, MSG_DISABLEDS, &ui);
        DSM_Entry(&app, nullptr, DG_CONTROL, DAT_IDENTITY, MSG_CLOSEDS, &source);
        if (!image) state.SkipWithError("no image");
        bytes += int64_t(win::GlobalSize(image));
        win::GlobalFree(image);
    }
    DSM_Entry(&app, nullptr, DG_CONTROL, DAT_PARENT, MSG_CLOSEDSM, &window);
    state.SetBytesProcessed(bytes);
}

// Two copies of one 640 x 480 JPEG on the camera's card, taken in turn so
// that each picture comes from the camera anew.
struct CameraCard {
    swtest::TempFolder windows, card;
    std::vector<uint8_t> jpeg;
    CameraCard() {
        imagelib::ImageDes image;
        imagelib::allocimage(&image, 640, 480, 24);
        // A byte pattern in which neighbours differ, cut to 8 bits: x 300 and y 5 give 297, stored
        // as 41. Rows are stepped by rowBytes, which may be more than the 1920 bytes filled.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640 * 3; ++x) image.pixels[size_t(y) * image.rowBytes + size_t(x)] = uint8_t(x ^ y);
        // The encoder hands back a global memory handle. Its bytes are copied out while it is
        // locked, then it is unlocked and freed, so jpeg is the copy that stays.
        win::HGLOBAL bytes = 0;
        imagelib::savejpgtobuffer(&bytes, &image, 90);
        imagelib::freeimage(&image);
        const auto* p = static_cast<const uint8_t*>(win::GlobalLock(bytes));
        jpeg.assign(p, p + win::GlobalSize(bytes));
        win::GlobalUnlock(bytes);
        win::GlobalFree(bytes);
        const std::string data(jpeg.begin(), jpeg.end());
        card.Write("DCIM/P001.JPG", data);
        card.Write("DCIM/P002.JPG", data);
        // Has to come before the two profile writes: an INI name without a folder is looked for in
        // the Windows folder, so the settings land in the temporary one.
        win::SetWindowsFolder(windows.path().c_str());
        win::WritePrivateProfileString("camera", "port1", ("disk:" + card.path() + "DCIM").c_str(), "SWKDC32.INI");
        win::WritePrivateProfileString("camera", "model1", "Directory Browse", "SWKDC32.INI");
    }
};

// The baseline for the camera: the same JPEG decoded from memory, with no camera or file in the
// way. DoNotOptimize() keeps the result in use, and the image is freed in each round as the DIB
// is.
void BM_DecodeTheJpeg(benchmark::State& state) {
    CameraCard card;
    for (auto _ : state) {
        imagelib::ImageDes image;
        imagelib::loadjpgfrombuffer(card.jpeg.data(), card.jpeg.size(), &image);
        benchmark::DoNotOptimize(image.pixels);
        imagelib::freeimage(&image);
    }
}

void BM_CameraPictureIntoTheDIB(benchmark::State& state) {
    CameraCard card;
    InitHandles();
    // The camera is opened and connected before the timing starts, and connect() gives 0 on
    // success. The settings it needs were written by CameraCard, so the card is made first.
    if (!OpenCamera() || KDCBackEnd().connect() != 0) {
        state.SkipWithError("no camera");
        return;
    }
    int picture = 0;
    for (auto _ : state) {
        // Pictures are numbered from 1, so the rounds ask for 1, 2, 1, 2 and so on.
        DIBHandle dib = KDCBackEnd().picture(picture % 2 + 1);
        ++picture;
        if (!dib) state.SkipWithError("no picture");
        // Without this each round would leave another whole picture in memory.
        DisposeHandle(dib);
    }
    KDCBackEnd().disconnect();
}

BENCHMARK(BM_SaneReadsTheLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwainScanIntoTheDIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTheJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CameraPictureIntoTheDIB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
