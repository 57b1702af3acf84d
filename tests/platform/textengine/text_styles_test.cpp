// Style runs of the styled-text engine: the looks insertions take, masks of
// uniformity, runs split and joined by setting, the walk, scraps that keep
// their looks, and the faces the engine draws itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/textengine/text_engine.h"
#include "text_fixture.h"
#include "platform/win/drawing/gdi.h"

namespace {

class TextStyles : public text_test::TextEngineTest {
protected:
    void SetUp() override {
        TextEngineTest::SetUp();
        const char face[] = "Times New Roman";
        globals_.def_font_name[0] = uint8_t(sizeof face - 1);
        std::memcpy(globals_.def_font_name + 1, face, sizeof face - 1);
        doc_ = NewDoc();
    }
    void TearDown() override {
        TextEngineTest::TearDown();
        EXPECT_EQ(textengine::testing::TextEngineDocumentCount(), 0);
    }
    pg_ref NewDoc() { return TextEngineTest::NewDoc(pg_rect{{0, 0}, {100, 300}}); }
    static void SetFace(pg_ref doc, int32_t b, int32_t e, int16_t face) {
        style_info s, m;
        QDStyleToPaige(face, &s);
        for (int i = 0; i < 7; ++i) m.styles[i] = 1;
        select_pair r{b, e};
        pgSetStyleInfo(doc, &r, &s, &m, 0);
    }
    // (start, face) of every run, by the walk the stored text takes.
    static std::vector<std::pair<int32_t, int16_t>> Runs(pg_ref doc) {
        std::vector<std::pair<int32_t, int16_t>> out;
        style_walk walk;
        pgPrepareStyleWalk(doc, 0, &walk);
        for (;;) {
            out.emplace_back(walk.offset, PaigeToQDStyle(&walk.style));
            if (walk.next_start >= pgTextSize(doc) || !pgWalkNextStyle(&walk, walk.next_start)) break;
        }
        pgPrepareStyleWalkDone(&walk);
        return out;
    }
    using RunList = std::vector<std::pair<int32_t, int16_t>>;
};

constexpr int16_t kBold = 1, kItalic = 2, kOutline = 8;

TEST_F(TextStyles, SettingSplitsAndJoinsRuns) {
    Insert(doc_, "abcdefgh", 0);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}}));
    SetFace(doc_, 2, 5, kBold);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}, {2, kBold}, {5, 0}}));
    SetFace(doc_, 5, 8, kBold);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}, {2, kBold}}));
    SetFace(doc_, 3, 4, kItalic);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}, {2, kBold}, {3, kItalic}, {4, kBold}}));
    SetFace(doc_, 0, 8, 0);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}}));
    // Out-of-range ranges are held to the text.
    SetFace(doc_, -4, 3, kBold);
    SetFace(doc_, 6, 99, kItalic);
    EXPECT_EQ(Runs(doc_), (RunList{{0, kBold}, {3, 0}, {6, kItalic}}));
}

TEST_F(TextStyles, InsertedTextTakesTheLookBeforeIt) {
    Insert(doc_, "abcdef", 0);
    SetFace(doc_, 2, 4, kBold);  // "cd"
    struct Case {
        int32_t at;
        RunList after;
    };
    const Case cases[] = {
        {4, {{0, 0}, {2, kBold}, {5, 0}}},  // after the bold "d": bold
        {2, {{0, 0}, {3, kBold}, {5, 0}}},  // after the plain "b": plain
        {0, {{0, 0}, {3, kBold}, {5, 0}}},  // at the start: the first look
    };
    for (const Case& c : cases) {
        pg_ref doc = NewDoc();
        Insert(doc, "abcdef", 0);
        SetFace(doc, 2, 4, kBold);
        Insert(doc, "X", c.at);
        EXPECT_EQ(Runs(doc), c.after) << c.at;
        pgDispose(doc);
    }
    // Typing over a selection takes the look of its first character.
    pgSetSelection(doc_, 3, 5, 0, 0);
    Insert(doc_, "YZ", -1);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}, {2, kBold}, {5, 0}}));
    // Deleting a run's text joins its neighbours.
    select_pair bold{2, 5};
    pgDelete(doc_, &bold, 0);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}}));
    select_pair all{0, pgTextSize(doc_)};
    pgDelete(doc_, &all, 0);
    EXPECT_EQ(Runs(doc_), (RunList{{0, 0}}));
}

TEST_F(TextStyles, ALookSetAtTheCaretIsTakenByTheNextTyping) {
    // An empty text: its one run takes the look.
    SetFace(doc_, 0, 0, kItalic);
    Insert(doc_, "ab", 0);
    EXPECT_EQ(Runs(doc_), (RunList{{0, kItalic}}));
    SetFace(doc_, 2, 2, kBold);
    Insert(doc_, "c", -1);
    EXPECT_EQ(Runs(doc_), (RunList{{0, kItalic}, {2, kBold}}));
    // Elsewhere it is forgotten.
    SetFace(doc_, 1, 1, kOutline);
    Insert(doc_, "d", 3);
    EXPECT_EQ(Runs(doc_), (RunList{{0, kItalic}, {2, kBold}}));
    style_info s, m;
    select_pair caret{1, 1};
    SetFace(doc_, 1, 1, kOutline);
    pgGetStyleInfo(doc_, &caret, 0, &s, &m);
    EXPECT_EQ(PaigeToQDStyle(&s), kOutline);
}

TEST_F(TextStyles, MasksTellWhatHoldsThroughout) {
    Insert(doc_, "abcdef", 0);
    SetFace(doc_, 0, 3, kBold | kItalic);
    SetFace(doc_, 3, 6, kBold);
    style_info s, m;
    select_pair all{0, 6};
    pgGetStyleInfo(doc_, &all, 0, &s, &m);
    EXPECT_NE(m.styles[pg_bold], 0);
    EXPECT_EQ(m.styles[pg_italic], 0);
    EXPECT_NE(m.point, 0);
    EXPECT_EQ(s.point, 12 << 16);
    EXPECT_GT(s.ascent, 0);
    EXPECT_GT(s.descent, 0);
    // A size on part of it: not uniform, and the ascent differs too.
    style_info big, big_mask;
    big.point = 24 << 16;
    big_mask.point = -1;
    select_pair tail{4, 6};
    pgSetStyleInfo(doc_, &tail, &big, &big_mask, 0);
    pgGetStyleInfo(doc_, &all, 0, &s, &m);
    EXPECT_EQ(m.point, 0);
    EXPECT_EQ(m.ascent, 0);
    EXPECT_NE(m.styles[pg_bold], 0);
    // Colours: one word of mask each.
    style_info red, red_mask;
    pgOSToPgColor(win::RGB(255, 0, 0), &red.fg_color);
    red_mask.fg_color = pg_color{0xFFFF, 0xFFFF, 0xFFFF, 0};
    pgSetStyleInfo(doc_, &all, &red, &red_mask, 0);
    pgGetStyleInfo(doc_, &all, 0, &s, &m);
    EXPECT_NE(m.fg_color.red, 0);
    EXPECT_EQ(pgColorToOS(&s.fg_color), win::RGB(255, 0, 0));
    // Fonts.
    font_info arial, font_mask;
    arial.name[0] = 5;
    std::memcpy(arial.name + 1, "Arial", 5);
    std::memset(static_cast<void*>(&font_mask), 0xFF, sizeof font_mask);
    select_pair head{0, 2};
    pgSetFontInfo(doc_, &head, &arial, &font_mask, 0);
    font_info f, fm;
    pgGetFontInfo(doc_, &all, 0, &f, &fm);
    EXPECT_EQ(fm.name[0], 0);
    pgGetFontInfo(doc_, &head, 0, &f, &fm);
    EXPECT_NE(fm.name[0], 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.name + 1), f.name[0]), "Arial");
    select_pair rest{2, 6};
    pgGetFontInfo(doc_, &rest, 0, &f, &fm);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(f.name + 1), f.name[0]), "Times New Roman");
}

TEST_F(TextStyles, ScrapsKeepTheirLooksUnlessPastedAsText) {
    Insert(doc_, "plain BOLD plain", 0);
    SetFace(doc_, 6, 10, kBold);
    select_pair word{4, 12};
    pg_ref scrap = pgCopy(doc_, &word);
    EXPECT_EQ(Runs(scrap), (RunList{{0, 0}, {2, kBold}, {6, 0}}));
    pg_ref other = NewDoc();
    Insert(other, "xy", 0);
    SetFace(other, 0, 2, kItalic);
    pgPaste(other, scrap, 1, 0, 0);
    EXPECT_EQ(Runs(other), (RunList{{0, kItalic}, {1, 0}, {3, kBold}, {7, 0}, {9, kItalic}}));
    pg_ref text_only = NewDoc();
    Insert(text_only, "xy", 0);
    SetFace(text_only, 0, 2, kItalic);
    pgSetSelection(text_only, 1, 1, 0, 0);
    pgPaste(text_only, scrap, -1, 1, 0);
    EXPECT_EQ(Runs(text_only), (RunList{{0, kItalic}}));
    int32_t b, e;
    pgGetSelection(text_only, &b, &e);
    EXPECT_EQ(b, 9);
    pgDispose(text_only);
    pgDispose(other);
    pgDispose(scrap);
}

TEST_F(TextStyles, JustificationHoldsForWholeParagraphs) {
    Insert(doc_, "one\rtwo\rthree", 0);
    par_info centre{1}, mask{1};
    select_pair in_two{5, 6};
    pgSetParInfo(doc_, &in_two, &centre, &mask, 0);
    const int16_t expect[] = {0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0};
    for (int32_t i = 0; i < 13; ++i) {
        par_info p;
        pgGetParInfo(doc_, i, &p);
        EXPECT_EQ(p.justification, expect[i]) << i;
    }
    // A CR typed inside keeps both halves centred; removing one joins them
    // in the first one's format.
    Insert(doc_, "\r", 6);
    par_info p;
    pgGetParInfo(doc_, 7, &p);
    EXPECT_EQ(p.justification, 1);
    select_pair first_break{3, 4};
    pgDelete(doc_, &first_break, 0);
    pgGetParInfo(doc_, 5, &p);
    EXPECT_EQ(p.justification, 0);
}

// Outline and shadow are drawn by the engine: a ring of ink around hollow
// glyphs; condense and extend take a pixel from or give one to each
// character.
TEST_F(TextStyles, TheEngineDrawsOutlineShadowCondenseAndExtend) {
    auto ink = [&](int16_t face, int* width, int* filled_inside) {
        pg_ref doc = NewDoc();
        Insert(doc, "HHHH", 0);
        SetFace(doc, 0, 4, face);
        style_info big, m;
        big.point = 36 << 16;
        m.point = -1;
        select_pair all{0, 4};
        pgSetStyleInfo(doc, &all, &big, &m, 0);
        win::HDC dc = win::CreateCompatibleDC(0);
        win::BITMAPINFO bi;
        bi.bmiHeader.biWidth = 300;
        bi.bmiHeader.biHeight = -100;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        win::HBITMAP bm = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, 0, 0);
        win::HGDIOBJ old = win::SelectObject(dc, bm);
        pg_device device{dc, 0};
        pgSetHiliteStates(doc, kPgDeactivate, 0, 0);
        pgDisplay(doc, &device, 0, 0, nullptr, kPgDrawOpaque);
        int lo = 1000, hi = -1, count = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 300; ++x)
                if (win::testing::SurfacePixel(dc, x, y) == 0) lo = std::min(lo, x), hi = std::max(hi, x), ++count;
        *width = hi - lo + 1;
        *filled_inside = count;
        win::SelectObject(dc, old);
        win::DeleteObject(bm);
        win::DeleteDC(dc);
        pgDispose(doc);
    };
    int plain_w, plain_n, outline_w, outline_n, shadow_w, shadow_n, condense_w, n, extend_w;
    ink(0, &plain_w, &plain_n);
    ink(kOutline, &outline_w, &outline_n);
    ink(16, &shadow_w, &shadow_n);
    ink(32, &condense_w, &n);
    ink(64, &extend_w, &n);
    EXPECT_GT(plain_n, 0);
    EXPECT_EQ(outline_w, plain_w + 2 + 3);  // one pixel each side, one more per character
    EXPECT_GT(shadow_w, outline_w);
    EXPECT_GT(shadow_n, outline_n);
    EXPECT_EQ(condense_w, plain_w - 3);
    EXPECT_EQ(extend_w, plain_w + 3);
    // Hollow: a plain stem is solid ink, the outline's is not.
    EXPECT_NE(outline_n, plain_n);
}

}  // namespace
