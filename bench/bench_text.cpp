// Styled text beside the card blit: the engine laying out and drawing a
// page, and one typed character at growing text sizes (relayout is
// incremental, so the sizes should cost about the same).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/font_map.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "objects/field_draw.h"
#include "objects/field_editing.h"
#include "objects/field_text.h"
#include "platform/byte_order.h"
#include "platform/textengine/text_engine.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// Text layout and drawing are timed at two levels: through the pg calls on a memory bitmap, and
// through a field record on a player window, with a plain card blit for scale. EnginePage and
// FieldPage set everything up in their constructors and undo it in their destructors, so the loops
// hold just the timed work. Both take their text from Words, which gives the same text for the
// same size. The typing benchmarks alternate a letter with Backspace, so the document stays the
// same length however many iterations run.
constexpr int kCardW = 512, kCardH = 342;

void BM_CardBlit32(benchmark::State& state) {
    win::testing::ResetGdi();
    SetDisplayDepth(32);
    HDC screen = GetDC(0);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    // Both bitmaps are made from the screen's context, because a new memory context holds a
    // monochrome bitmap and one compatible with it would be monochrome too.
    HBITMAP a = CreateCompatibleBitmap(screen, kCardW, kCardH), b = CreateCompatibleBitmap(screen, kCardW, kCardH);
    SelectObject(src, a);
    SelectObject(dst, b);
    PatBlt(src, 0, 0, kCardW, kCardH, WHITENESS);
    for (auto _ : state) {
        BitBlt(dst, 0, 0, kCardW, kCardH, src, 0, 0, SRCCOPY);
        // Reading a pixel back makes the drawing's result count as used.
        benchmark::DoNotOptimize(win::testing::SurfacePixel(dst, 1, 1));
    }
    // The contexts go first: GDI does not delete a bitmap that is still selected into one.
    DeleteDC(src);
    DeleteDC(dst);
    DeleteObject(a);
    DeleteObject(b);
    ReleaseDC(0, screen);
}
BENCHMARK(BM_CardBlit32);

// ---- The engine ----

// Words of 2 to 9 letters, a paragraph break about every 400 characters.
std::string Words(int32_t size) {
    // The fixed seed, with plain remainders in place of library distributions, gives the same
    // letters on every run and platform, so timings compare like with like.
    std::mt19937 rng(1);
    std::string text;
    while (int32_t(text.size()) < size) {
        int n = 2 + int(rng() % 8);
        for (int i = 0; i < n; ++i) text += char('a' + rng() % 26);
        // One word in about 60 ends a paragraph. A word averages 5.5 letters and a separator, so
        // that is 60 x 6.5 = 390 characters.
        text += rng() % 60 == 0 ? '\r' : ' ';
    }
    // The last word can overshoot by up to 9 characters. The cut makes the length exactly size,
    // which Fill passes on as the text's length.
    text.resize(size_t(size));
    return text;
}

// An engine document of a 400 x 300 page on a card-sized 32-bit bitmap.
struct EnginePage {
    pg_mem_globals mem;
    pg_globals globals;
    pg_ref doc = 0;
    shape_ref shape = 0;
    HDC dc = 0;
    HBITMAP bitmap = 0;
    HGDIOBJ old = 0;

    EnginePage() {
        win::testing::ResetGdi();
        SetDisplayDepth(32);
        pgMemStartup(&mem, 0);
        pgInit(&globals, &mem);
        const char face[] = "Times New Roman";
        // The font name is stored with its length in the first byte and no terminator: 15 for this
        // face.
        globals.def_font_name[0] = uint8_t(sizeof face - 1);
        std::memcpy(globals.def_font_name + 1, face, sizeof face - 1);
        // Corners are given vertical first: top 20, left 50, bottom 320, right 450, so 300 high
        // and 400 wide.
        pg_rect r{{20, 50}, {320, 450}};
        shape = pgRectToShape(&mem, &r);
        doc = pgNew(&globals, 0, shape, shape, 0, 32);
        HDC screen = GetDC(0);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, kCardW, kCardH);
        ReleaseDC(0, screen);
        old = SelectObject(dc, bitmap);
        pgSetDrawingDevice(doc, dc);
    }
    ~EnginePage() {
        // The original bitmap is put back so that ours is no longer selected and can be deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
        pgDisposeShape(shape);
        // The globals were set up over mem, so they are shut down before it.
        pgShutdown(&globals);
        pgMemShutdown(&mem);
    }

    void Fill(int32_t size) {
        std::string text = Words(size);
        pgInsert(doc, reinterpret_cast<const uint8_t*>(text.data()), size, 0, 2, 0, 0);
    }

    // Runs of equal length cycling through faces, sizes and fonts.
    void Style(int runs) {
        static const char* const kFaces[] = {"Times New Roman", "Arial", "Courier New"};
        const int32_t size = pgTextSize(doc);
        for (int i = 0; i < runs; ++i) {
            // Multiplying before dividing makes each run start where the one before ended and the
            // last end at the text's end. With 10000 characters and 50 runs, run 1 covers 200 to
            // 400.
            select_pair r{size * i / runs, size * (i + 1) / runs};
            style_info s, m;
            QDStyleToPaige(int16_t(i % 4), &s);
            // The mask covers bold and italic even in runs where both are off, so those runs are
            // set to plain explicitly.
            m.styles[pg_bold] = m.styles[pg_italic] = 1;
            // Point sizes are 16.16 fixed point. Size and font both follow i % 3, so they pair up
            // as 10 with Times New Roman, 12 with Arial and 14 with Courier New; with the four
            // faces, 12 combinations come before a repeat.
            s.point = (10 + i % 3 * 2) << 16;
            m.point = -1;
            pgSetStyleInfo(doc, &r, &s, &m, 0);
            font_info f, fm;
            const char* face = kFaces[i % 3];
            f.name[0] = uint8_t(std::strlen(face));
            std::memcpy(f.name + 1, face, f.name[0]);
            fm.name[0] = 0xFF;
            pgSetFontInfo(doc, &r, &f, &fm, 0);
        }
    }
};

void BM_EngineLayoutAndDrawPage(benchmark::State& state) {
    EnginePage page;
    // Fill must come before Style, which divides the length it reads from the document; on an
    // empty document every run would be empty.
    page.Fill(10000);
    page.Style(50);
    for (auto _ : state) {
        // New areas: every line is laid out again.
        pgSetAreas(page.doc, page.shape, page.shape, 0);
        pgDisplay(page.doc, nullptr, 0, 0, nullptr, kPgDrawOpaque);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(page.dc, 60, 30));
    }
    state.counters["lines"] = double(pgNumLines(page.doc));
}
BENCHMARK(BM_EngineLayoutAndDrawPage)->Unit(benchmark::kMillisecond);

// A character typed in the middle of the text and then taken back with
// Backspace, each laid out, scrolled to and drawn.
void BM_EngineTypeOneCharacter(benchmark::State& state) {
    EnginePage page;
    const int32_t size = int32_t(state.range(0));
    page.Fill(size);
    page.Style(50);
    pgSetSelection(page.doc, size / 2, size / 2, 0, 0);
    pgSetHiliteStates(page.doc, kPgActivate, 0, 0);
    pgPaginateNow(page.doc, 0, 0);
    // Index 0 types a letter and index 1 is the Backspace that removes it, so the reported time is
    // the average of the two.
    uint8_t keys[2] = {'x', 8};
    int k = 0;
    for (auto _ : state) {
        // The insert at the current selection draws nothing itself; the pgDisplay below does the
        // painting.
        pgInsert(page.doc, &keys[k], 1, -1, 2, 0, kPgDrawNone);
        k ^= 1;
        // Layout comes before scrolling, because where the caret sits depends on the lines the
        // edit has moved.
        pgPaginateNow(page.doc, -1, 0);
        pgScrollToView(page.doc, -1, 32, 32, 1, 0);
        pgDisplay(page.doc, nullptr, 0, 0, nullptr, kPgDrawOpaque);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(page.dc, 60, 30));
    }
}
BENCHMARK(BM_EngineTypeOneCharacter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// ---- Fields ----

LRESULT PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

// A framed 400 x 300 field with a scroll bar on a card-sized player window,
// its record holding size characters in 50 stored runs.
struct FieldPage {
    // Kept as a member because the load benchmark builds the field's text from it again in each
    // iteration.
    std::vector<uint8_t> record;
    DataBaseHandle node = 0;
    HDC dc = 0;

    explicit FieldPage(int32_t size) {
        win::testing::ResetGdi();
        SetDisplayDepth(32);
        InitHandles();
        WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "BenchField";
        RegisterClass(&wc);
        gPlayerWindow = CreateWindowEx(0, "BenchField", "", WS_POPUP, 0, 0, kCardW, kCardH, 0, 0, 0, nullptr);
        InitDataBase(gPlayerWindow, kCardW, kCardH, 32, 0);
        InitFontMap();
        InitTextEngine();
        const std::string text = Words(size);
        constexpr int kRuns = 50;
        // A 2-byte count, then 20 bytes a run: 1002 bytes in all. These are big-endian, unlike the
        // record around them, which is in native order.
        std::vector<uint8_t> runs(2 + 20 * kRuns, 0);
        PutBE16(runs.data(), kRuns);
        for (int i = 0; i < kRuns; ++i) {
            uint8_t* r = runs.data() + 2 + 20 * i;
            // Each run holds its start at byte 0, its face bits at 10 and its size (13, 16 or 19)
            // at 12; the rest stays zero. With 1000 characters, run 3 starts at 20 x 3 = 60.
            PutBE32(r, uint32_t(size / kRuns * i));
            r[10] = uint8_t(i % 4);
            PutBE16(r + 12, uint16_t(13 + i % 3 * 3));
        }
        const uint32_t sub = 16 + uint32_t(text.size() + runs.size());
        // The text part, a 16-byte head with text and runs, follows 128 bytes of field record and
        // is padded to an even length. For 10000 characters it is 16 + 10000 + 1002 = 11018, so no
        // pad is added.
        record.assign(128 + sub + (sub & 1), 0);
        uint8_t* p = record.data();
        PutNative16(p, 96);
        PutNative16(p + 2, 7);
        // Here the order is left, top, right, bottom: the same 400 x 300 area as EnginePage, whose
        // rectangle is written top first.
        const int16_t rect[4] = {50, 20, 450, 320};
        for (int i = 0; i < 4; ++i) PutNative16(p + 4 + 2 * i, uint16_t(rect[i]));
        PutNative32(p + 12, uint32_t(record.size()));
        PutNative16(p + 26, 0x09);
        PutNative16(p + 30, 1);
        PutNative16(p + 128, 99);
        PutNative16(p + 130, 1);
        PutNative32(p + 132, (sub & 1) ? 0x200 : 0);
        PutNative32(p + 136, uint32_t(text.size()));
        PutNative32(p + 140, sub + (sub & 1));
        std::memcpy(p + 144, text.data(), text.size());
        std::memcpy(p + 144 + text.size(), runs.data(), runs.size());
        gCurCardID = 1;
        node = AddFieldToDataBase(record.data(), -1);
        dc = GetDC(gPlayerWindow);
    }
    ~FieldPage() {
        ReleaseDC(gPlayerWindow, dc);
        // The nodes hold engine documents and are reached through handles, so they are cleared
        // while both the engine and the handles still exist.
        ClearDataBase();
        ShutdownTextEngine();
        DisposeAllHandles();
    }
    // Asks the node each time, since reloading the field replaces its document. The reference is
    // copied out before the unlock, and is 0 if the node could not be locked.
    pg_ref Doc() const {
        DataBaseNode* n = LockNode(node);
        pg_ref pg = n ? n->field.text : 0;
        UnlockNode(node);
        return pg;
    }
};

// The field's document made from its record (text, 50 runs, layout) and
// the field drawn with its frame and scroll bar.
void BM_FieldLoadLayoutAndDraw(benchmark::State& state) {
    FieldPage page(10000);
    for (auto _ : state) {
        DataBaseNode* n = LockNode(page.node);
        // The old document is disposed of before NewFieldText puts another in the node, or each
        // iteration would leak one.
        DisposeFieldText(n);
        NewFieldText(page.record.data(), n);
        UnlockNode(page.node);
        DrawField(page.dc, page.node);
        benchmark::DoNotOptimize(win::testing::SurfacePixel(page.dc, 60, 30));
    }
    state.counters["lines"] = double(pgNumLines(page.Doc()));
}
BENCHMARK(BM_FieldLoadLayoutAndDraw)->Unit(benchmark::kMillisecond);

// A character typed into the active field and taken back with Backspace:
// inserted, laid out, scrolled to, drawn on the window with its scroll bar.
void BM_FieldTypeOneCharacter(benchmark::State& state) {
    const int32_t size = int32_t(state.range(0));
    FieldPage page(size);
    // FieldKeyChar is given no field, so the active one must be set before any key is sent.
    SetActiveField(page.node);
    pgSetSelection(page.Doc(), size / 2, size / 2, 0, 0);
    pgSetHiliteStates(page.Doc(), kPgActivate, 0, 0);
    // Draws the whole field once, untimed, so the loop measures typing into a field already on the
    // window.
    DrawField(page.dc, page.node);
    const int keys[2] = {'x', 8};
    int k = 0;
    for (auto _ : state) {
        FieldKeyChar(keys[k]);
        k ^= 1;
        benchmark::DoNotOptimize(win::testing::SurfacePixel(page.dc, 60, 30));
    }
}
// Each size divides evenly by the 50 runs, giving runs of 20, 200 and 2000 characters.
BENCHMARK(BM_FieldTypeOneCharacter)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
