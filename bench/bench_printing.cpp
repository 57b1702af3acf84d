// Printing the demo stack's nine cards four to a page to the built-in PDF
// printer (each card drawn away from the window and stretched onto its
// 300 dpi page, three pages put into a PDF file) beside ShowCard of the same
// nine cards; one page raster put into the PDF beside a memset of its bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "display/display_list.h"
#include "display/printing.h"
#include "display/screen_bitmap.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "document/stack_open.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/field_text.h"
#include "platform/printing/printing.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "support/demo_stack.h"
#include "support/stack_builder.h"

namespace {

win::LRESULT Proc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) { return win::DefWindowProc(w, m, wp, lp); }

// The demo stack loaded in a player window at 32 bits.
struct Player {
    std::string stack;
    win::HWND window = 0;
    bool ok = false;
    Player() {
        // Points CUPS at a socket path that is not expected to exist, so the run does not depend
        // on the machine's printers. Both variables are set before any printing call.
        setenv("CUPS_SERVER", "/nonexistent/cups.sock", 1);
        // Letter at 300 dpi is 2550 x 3300 pixels, the size the memset baseline uses.
        setenv("PAPERSIZE", "letter", 1);
        InitHandles();
        InitFileSlots();
        InitTextEngine();
        gCardList = NewHandle(0);
        win::SetDisplayDepth(32);
        win::WNDCLASS wc;
        wc.lpfnWndProc = Proc;
        wc.lpszClassName = "BenchPrinting";
        win::RegisterClass(&wc);
        window = win::CreateWindowEx(0, "BenchPrinting", "", win::WS_POPUP, 0, 0, demo_stack::kWidth,
                                     demo_stack::kHeight, 0, 0, 0, nullptr);
        gPlayerWindow = window;
        InitDataBase(window, demo_stack::kWidth, demo_stack::kHeight, 32, 0);
        stack = stack_builder::WriteTempFile(stack_builder::Build(demo_stack::DemoStack()).bytes, "bench");
        // LoadStack reads no parameter, so the file is handed over through slot 1, filled
        // beforehand.
        MapFromHostPath(stack.c_str(), gFileSlots[1].path, sizeof gFileSlots[1].path);
        GetPathFileName(gFileSlots[1].path, gFileSlots[1].name);
        // Printing is asked about only once the stack has loaded; an empty reason means it is
        // available. The show benchmark shares this test and is skipped without printing too.
        ok = LoadStack() == 0 && win::PrintingUnavailable().empty();
    }
    ~Player() {
        ClearDataBase();
        DiscardStack();
        win::DestroyWindow(window);
        gPlayerWindow = 0;
        unlink(stack.c_str());
    }
};

// The default printer's page context.
win::HDC PrinterDC() {
    win::PRINTDLG pd;
    // Returns the default printer's DC without showing a dialog. The two memory blocks that come
    // with it are freed here; the DC passes to the caller, who deletes it.
    pd.Flags = win::PD_RETURNDEFAULT | win::PD_RETURNDC;
    if (!win::PrintDlg(&pd)) return 0;
    win::GlobalFree(pd.hDevNames);
    win::GlobalFree(pd.hDevMode);
    return pd.hDC;
}

std::string PdfPath() {
    char windows[1024] = {};
    // The process id keeps runs at the same time from writing to one file.
    const std::string host = "/tmp/bench_printing_" + std::to_string(getpid()) + ".pdf";
    MapFromHostPath(host.c_str(), windows, sizeof windows);
    return windows;
}

void BM_PrintNineCardsFourToAPage(benchmark::State& state) {
    Player player;
    if (!player.ok) return state.SkipWithError("no stack or no cairo");
    win::HDC dc = PrinterDC();
    const std::string pdf = PdfPath();
    // A quarter of the page less a share of 150 pixels: an area of 2550 x 3300 gives cells of 1200
    // x 1575.
    const int w = (win::GetDeviceCaps(dc, win::HORZRES) - 150) / 2,
              h = (win::GetDeviceCaps(dc, win::VERTRES) - 150) / 2;
    for (auto _ : state) {
        // The whole job is inside the loop, so each pass includes starting and finishing a PDF at
        // the same path.
        win::DOCINFO doc;
        doc.lpszOutput = pdf.c_str();
        win::StartDoc(dc, &doc);
        for (int k = 1; k <= 9; ++k) {
            // Pages start at cards 1, 5 and 9 and end at 4, 8 and 9, so the third page carries a
            // single card.
            if (k % 4 == 1) win::StartPage(dc);
            win::HGLOBAL dib = 0;
            // Each card's image is handed back through dib and freed once it is on the page, so
            // nine images never pile up.
            RenderCardToDIB(GetCardByIndex(k), &dib);
            FitImageToArea(dc, dib, w, h, k, 4);
            win::GlobalFree(dib);
            if (k % 4 == 0 || k == 9) win::EndPage(dc);
        }
        // A result of 0 or less from EndDoc means failure, and the timing would then be worthless.
        if (win::EndDoc(dc) <= 0) state.SkipWithError("the PDF was not written");
    }
    win::DeleteDC(dc);
}

void BM_ShowNineCards(benchmark::State& state) {
    Player player;
    if (!player.ok) return state.SkipWithError("no stack");
    for (auto _ : state)
        for (int k = 1; k <= 9; ++k) {
            gCurCard = GetCardByIndex(k);
            // Removes the previous card's entries before the next card is shown, and is timed with
            // it.
            ClearDataBase();
            ShowCard(gCurCard, 3, 8, 0);
        }
}

void BM_PageRasterIntoThePdf(benchmark::State& state) {
    Player player;
    if (!player.ok) return state.SkipWithError("no cairo");
    win::HDC dc = PrinterDC();
    const std::string pdf = PdfPath();
    win::DOCINFO doc;
    doc.lpszOutput = pdf.c_str();
    // The document stays open across the loop, so the timing covers pages alone, without the start
    // or end of a job.
    win::StartDoc(dc, &doc);
    for (auto _ : state) {
        win::StartPage(dc);
        win::EndPage(dc);
    }
    // The job is abandoned instead of finished, as its pages are blank and serve only the timing.
    win::AbortDoc(dc);
    win::DeleteDC(dc);
}

void BM_MemsetOfAPageRaster(benchmark::State& state) {
    // 33660000 bytes: a 2550 x 3300 page at 4 bytes a pixel. Allocated outside the loop, so just
    // the fill is measured.
    std::vector<uint8_t> raster(size_t(2550) * 3300 * 4);
    for (auto _ : state) {
        std::memset(raster.data(), 0xFF, raster.size());
        benchmark::DoNotOptimize(raster.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_PrintNineCardsFourToAPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowNineCards)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageRasterIntoThePdf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetOfAPageRaster)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
