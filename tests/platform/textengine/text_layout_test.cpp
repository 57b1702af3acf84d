// Lines, hit tests, scrolling, drag selection, control keys and drawing of
// the styled-text engine, on a monospaced face so that widths are known.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/textengine/text_engine.h"
#include "text_fixture.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"

namespace {

// Each test puts text into a document whose view is a fixed rectangle, drives the engine through
// its pg calls, and compares the result with positions worked out from two measured quantities,
// the character advance cw_ and LineHeight(). The first fixture supplies the document, the
// measurements and readers for text, lines and selection. The second adds a bitmap a little larger
// than the view, so tests can read pixels both inside and just outside it. Most point helpers
// assume text that is not scrolled and has one line height throughout.
constexpr int kTop = 10, kLeft = 20, kWidth = 200, kHeight = 100;

class TextLayout : public text_test::TextEngineTest {
protected:
    // The base set-up has to come first, because making a document needs the engine memory and
    // globals it starts.
    void SetUp() override {
        TextEngineTest::SetUp();
        doc_ = NewDoc();
        cw_ = MonoWidth();
    }

    // Hides the base NewDoc to fix the rectangle and the face. The font is set on the empty range
    // {0, 0} while the document has no text, and the insertions that follow take it. Rectangles
    // and points are written vertical coordinate first: top before left.
    pg_ref NewDoc() {
        pg_ref doc = TextEngineTest::NewDoc(pg_rect{{kTop, kLeft}, {kTop + kHeight, kLeft + kWidth}});
        font_info font;
        // The name is a counted string: a length byte of 11, then the 11 letters with no
        // terminating zero.
        font.name[0] = 11;
        std::memcpy(font.name + 1, "Courier New", 11);
        font_info mask;
        // All bits set in the mask means every field of font is applied.
        std::memset(static_cast<void*>(&mask), 0xFF, sizeof mask);
        select_pair none{0, 0};
        pgSetFontInfo(doc, &none, &font, &mask, 0);
        return doc;
    }

    // The advance of the face the engine uses at 12 points (16 pixels).
    int MonoWidth() {
        win::MemoryDC dc(0);
        // A negative height asks GDI for a character height rather than a cell height: 12 points
        // at 96 dots per inch is 12 * 96 / 72 = 16 pixels. In a monospaced face any letter gives
        // the advance, so 'M' will do.
        dc.Take(win::CreateFont(-16, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Courier New"));
        int w = 0;
        win::GetCharWidth32(dc.get(), 'M', 'M', &w);
        return w;
    }

    // Sends one byte at offset -1, which stands for the current selection, so control codes take
    // the same way in as typed letters.
    void Key(uint8_t c) { ASSERT_EQ(pgInsert(doc_, &c, 1, -1, 2, 0, 0), 1); }

    std::string Text(pg_ref doc) {
        int32_t n = 0;
        const uint8_t* p = pgExamineText(doc, 0, &n);
        return p ? std::string(reinterpret_cast<const char*>(p), size_t(n)) : std::string();
    }

    // The engine numbers lines from 1, while At, Pt and InkSpan count them from 0. Each pair is
    // begin and end offset with the end excluded, and a line's CR belongs to that line.
    std::vector<std::pair<int32_t, int32_t>> Lines(pg_ref doc) {
        std::vector<std::pair<int32_t, int32_t>> out;
        for (int32_t i = 1; i <= pgNumLines(doc); ++i) {
            int32_t b, e;
            pgLineNumToOffset(doc, i, &b, &e);
            out.emplace_back(b, e);
        }
        return out;
    }

    select_pair Selection() {
        select_pair s;
        pgGetSelection(doc_, &s.begin, &s.end);
        return s;
    }

    // The middle of character column col of line (0-based) in the window.
    pg_point At(int line, double col) {
        // With cw_ at 10, column 2.5 lies at 20 + 25 = 45. A fraction below one half is nearer the
        // character's left caret place, one above it nearer the right.
        return pg_point{kTop + line * LineHeight() + LineHeight() / 2, kLeft + int(col * cw_)};
    }
    // Returns the address of the one member pt_, so the next call overwrites the point; use it
    // within a single call and don't keep two.
    const pg_point* Pt(int line, double col) {
        pt_ = At(line, col);
        return &pt_;
    }
    // Taken over the whole text of doc_, so it stands for each line only while the text has a
    // single look.
    int LineHeight() {
        style_info s;
        select_pair all{0, pgTextSize(doc_)};
        pgGetStyleInfo(doc_, &all, 0, &s, nullptr);
        return s.ascent + s.descent + s.leading;
    }

    int cw_ = 0;
    pg_point pt_;
};

TEST_F(TextLayout, WrapsAtBlanksAndBreaksAtCR) {
    // The next line divides by cw_, so a zero advance has to stop the test here.
    ASSERT_GT(cw_, 0);
    const int per_line = kWidth / cw_;
    // Words of five letters: each line takes as many whole words as fit.
    std::string words;
    for (int i = 0; i < 12; ++i) words += std::string(5, char('a' + i)) + " ";
    Insert(doc_, words);
    // A word and its blank take 6 columns, but the last blank needs no room. With 17 columns, (17
    // + 1) / 6 = 3 words fit, since 5 + 1 + 5 + 1 + 5 = 17.
    const int words_per_line = (per_line + 1) / 6;  // a blank past the edge hangs
    auto lines = Lines(doc_);
    // Division rounded up: at 3 words a line, (12 + 2) / 3 = 4 lines. The blank that ends the text
    // must not open a line of its own.
    ASSERT_EQ(int(lines.size()), (12 + words_per_line - 1) / words_per_line);
    // The last line is left out, as it may hold fewer words and has no line after it.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        EXPECT_EQ(lines[i].second, lines[i].first + words_per_line * 6) << i;
        EXPECT_EQ(lines[i + 1].first, lines[i].second);
    }
    struct Case {
        const char* text;
        std::vector<std::pair<int32_t, int32_t>> lines;
    };
    // A word wider than the page has no blank to wrap at and is cut after per_line characters. The
    // string must outlive the cases, which keep only its c_str() pointer.
    const std::string long_word(size_t(per_line + 3), 'w');
    const Case cases[] = {
        {"ab\rcd", {{0, 3}, {3, 5}}},
        {"ab\r", {{0, 3}, {3, 3}}},  // the caret's empty line after a final CR
        {"\r\r", {{0, 1}, {1, 2}, {2, 2}}},
        {"", {{0, 0}}},
        {long_word.c_str(), {{0, per_line}, {per_line, per_line + 3}}},
    };
    for (const Case& c : cases) {
        pg_ref doc = NewDoc();
        Insert(doc, c.text);
        EXPECT_EQ(Lines(doc), c.lines) << '"' << c.text << '"';
        pgDispose(doc);
    }
}

TEST_F(TextLayout, HitTestsFindCharactersAndCaretPlaces) {
    Insert(doc_, "hello world\rsecond");
    // Under the point: the character whose box holds it.
    EXPECT_EQ(pgPtToChar(doc_, Pt(0, 0.1), nullptr), 0);
    EXPECT_EQ(pgPtToChar(doc_, Pt(0, 4.9), nullptr), 4);
    // The second line starts at offset 12, after the CR at 11, so column 2 is offset 14.
    EXPECT_EQ(pgPtToChar(doc_, Pt(1, 2.5), nullptr), 14);
    // Right of a line's end: before its CR.
    EXPECT_EQ(pgPtToChar(doc_, Pt(0, 15), nullptr), 11);
    // Below the last line but still in the view: the last line answers for it, giving 12 + 3 = 15.
    pg_point far_below{kTop + 90, kLeft + 3 * cw_ + cw_ / 2};
    EXPECT_EQ(pgPtToChar(doc_, &far_below, nullptr), 15);
    EXPECT_EQ(pgPtInView(doc_, Pt(0, 2), nullptr), kPgWithinText | kPgWithinPage);
    EXPECT_EQ(pgPtInView(doc_, Pt(0, 15), nullptr), kPgWithinPage);
    EXPECT_EQ(pgPtInView(doc_, &far_below, nullptr), kPgWithinPage);
    pg_point outside{kTop - 1, kLeft + 5};
    EXPECT_EQ(pgPtInView(doc_, &outside, nullptr), 0);
    EXPECT_EQ(pgOffsetToLineNum(doc_, 13, 0), 2);
}

TEST_F(TextLayout, DragSelectsByCharacterWordAndExtension) {
    Insert(doc_, "alpha beta gamma");
    // A plain drag: from the nearest caret place to the nearest caret place.
    pgDragSelect(doc_, Pt(0, 1.2), 0, 0, 0, 1);
    pgDragSelect(doc_, Pt(0, 7.8), 1, 0, 0, 1);
    pgDragSelect(doc_, Pt(0, 7.8), 2, 0, 0, 1);
    EXPECT_EQ(Selection().begin, 1);
    EXPECT_EQ(Selection().end, 8);
    // Extension keeps the far end.
    pgDragSelect(doc_, Pt(0, 12.1), 0, 1, 0, 1);
    pgDragSelect(doc_, Pt(0, 12.1), 2, 1, 0, 1);
    EXPECT_EQ(Selection().begin, 1);
    EXPECT_EQ(Selection().end, 12);
    // Words: the word clicked, then whole words as the mouse moves.
    pgDragSelect(doc_, Pt(0, 7.5), 0, 2, 0, 1);
    EXPECT_EQ(Selection().begin, 6);
    EXPECT_EQ(Selection().end, 10);
    pgDragSelect(doc_, Pt(0, 12.5), 1, 2, 0, 1);
    pgDragSelect(doc_, Pt(0, 12.5), 2, 2, 0, 1);
    EXPECT_EQ(Selection().begin, 6);
    EXPECT_EQ(Selection().end, 16);
    // A move without a press selects nothing.
    pgSetSelection(doc_, 3, 3, 0, 0);
    pgDragSelect(doc_, Pt(0, 9), 1, 0, 0, 1);
    EXPECT_EQ(Selection().end, 3);
}

TEST_F(TextLayout, DraggingPastTheViewScrollsALineAtATime) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\r";
    Insert(doc_, text);
    const int lh = LineHeight();
    pgDragSelect(doc_, Pt(0, 1), 0, 0, 0, 1);
    pg_point below{kTop + kHeight + 5, kLeft + 2 * cw_};
    int16_t h, v, mh, mv;
    // Every move with the mouse held below the view scrolls by one line, however far below the
    // point is.
    for (int step = 1; step <= 3; ++step) {
        EXPECT_EQ(pgDragSelect(doc_, &below, 1, 0, 0, 1), 1);
        pgGetScrollValues(doc_, &h, &v, &mh, &mv);
        EXPECT_EQ(v, step * lh);
        // The selection reaches the line under the point.
        int32_t line = (kHeight + 5 + step * lh) / lh;
        EXPECT_EQ(Selection().end, line * 5 + 2) << step;
        EXPECT_EQ(Selection().begin, 1);
    }
    // Without auto-scroll the text stays.
    EXPECT_EQ(pgDragSelect(doc_, &below, 1, 0, 0, 0), 0);
    pg_point above{kTop - 5, kLeft};
    EXPECT_EQ(pgDragSelect(doc_, &above, 1, 0, 0, 1), 1);
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, 2 * lh);
    // The release is above the view too, yet it must not scroll: the value read below is still two
    // lines.
    pgDragSelect(doc_, &above, 2, 0, 0, 1);
    // Once up, a move does nothing.
    EXPECT_EQ(pgDragSelect(doc_, &below, 1, 0, 0, 1), 0);
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, 2 * lh);
}

TEST_F(TextLayout, ScrollValuesAreSixteenBitWithAUnit) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += "line\r";
    Insert(doc_, text);
    const int lh = LineHeight();
    int16_t h, v, mh, mv;
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, 0);
    // Thirty CRs make 31 lines, counting the empty last one; the largest value puts the text's
    // bottom at the view's bottom.
    EXPECT_EQ(mv, 31 * lh - kHeight);
    pgScroll(doc_, 0, -1, 0);  // the down arrow: a line toward the end
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, lh);
    pgScroll(doc_, 0, 1, 0);
    pgScroll(doc_, 0, 1, 0);  // not above the top
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, 0);
    // A 2 scrolls by a whole view height where a 1 scrolls by a line; the sign gives the
    // direction.
    pgScroll(doc_, 0, -2, 0);
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, kHeight);
    // A value past the end is held to the maximum.
    pgSetScrollValues(doc_, 0, 30000, 0, 0);
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, mv);
    // The caret at the start is scrolled back into view.
    pgSetSelection(doc_, 0, 0, 0, 0);
    // The result tells whether anything moved: the first call scrolls, and the second finds the
    // caret already in view.
    EXPECT_NE(pgScrollToView(doc_, -1, 32, 32, 1, 0), 0);
    EXPECT_EQ(pgScrollToView(doc_, -1, 32, 32, 1, 0), 0);
    pgGetScrollValues(doc_, &h, &v, &mh, &mv);
    EXPECT_EQ(v, 0);

    // Text far taller than 32767 pixels keeps its values within 16 bits.
    pg_ref tall = NewDoc();
    std::string many;
    for (int i = 0; i < 4000; ++i) many += "x\r";
    Insert(tall, many);
    int16_t uh, uv, ah, av;
    // uv is the number of pixels that one step of the scroll value stands for. With a line height
    // of 18, 4001 lines are 72018 pixels, more than 16 signed bits can count singly, so the unit
    // must exceed 1.
    pgGetScrollParams(tall, &uh, &uv, &ah, &av);
    EXPECT_GT(uv, 1);
    pgGetScrollValues(tall, &h, &v, &mh, &mv);
    EXPECT_GT(mv, 0);
    // Rounding up to whole units may overshoot the real range, but by no more than one unit.
    EXPECT_LE(int32_t(mv) * uv, 4001 * lh - kHeight + uv);
    pgSetScrollValues(tall, 0, mv, 0, 0);
    pgSetSelection(tall, 0, 0, 0, 0);
    EXPECT_NE(pgScrollToView(tall, -1, 32, 32, 1, 0), 0);
    pgDispose(tall);
}

TEST_F(TextLayout, ControlCharactersEditAndMove) {
    Insert(doc_, "abc");
    Key(8);
    EXPECT_EQ(Text(doc_), "ab");
    Key(globals_.left_arrow_char);
    EXPECT_EQ(Selection().begin, 1);
    Key(13);
    EXPECT_EQ(Text(doc_), "a\rb");
    // Codes 1 and 27 have no editing meaning here and must leave the text as it was, unlike the
    // tab below, which is inserted.
    Key(1);
    Key(27);
    EXPECT_EQ(Text(doc_), "a\rb");
    Key(9);
    EXPECT_EQ(Text(doc_), "a\r\tb");
    Key(globals_.up_arrow_char);
    EXPECT_EQ(Selection().end, 1);  // the same place a line up: the end of "a"
    Key(globals_.down_arrow_char);
    EXPECT_EQ(Selection().end, 3);
    Key(globals_.right_arrow_char);
    Key(globals_.right_arrow_char);
    EXPECT_EQ(Selection().end, 4);  // not past the end
    // Offsets 1 to 3 hold the CR and the tab. With a selection, backspace removes just that and
    // not the character before it.
    pgSetSelection(doc_, 1, 3, 0, 0);
    Key(8);
    EXPECT_EQ(Text(doc_), "ab");
    pgSetSelection(doc_, 0, 0, 0, 0);
    Key(8);
    EXPECT_EQ(Text(doc_), "ab");
}

// After any run of edits and restylings the lines are those of the same
// text and looks laid out afresh (a copy is laid out from nothing).
TEST_F(TextLayout, IncrementalLayoutMatchesAFreshOne) {
    // The fixed seed repeats the same edits from run to run, so a failing step can be reached
    // again.
    std::mt19937 rng(7);
    std::string text;
    for (int i = 0; i < 400; ++i) {
        int k = int(rng() % 10);
        text += k == 0 ? '\r' : k < 3 ? ' ' : char('a' + rng() % 26);
    }
    Insert(doc_, text);
    // Asking for the line count has the text laid out before the first edit, so the edits start
    // from an existing layout.
    pgNumLines(doc_);
    const char pieces[] = "x \r";
    for (int step = 0; step < 2000; ++step) {
        int32_t size = pgTextSize(doc_);
        int32_t at = size ? int32_t(rng() % uint32_t(size + 1)) : 0;
        // 0 and 1 delete up to 7 characters, 2 changes a size, and 3 to 5 insert up to 4.
        // Deletions and insertions nearly balance, so the text neither vanishes nor grows without
        // bound. On an empty text 0 and 1 insert instead.
        int what = int(rng() % 6);
        if (what < 2 && size > 0) {
            select_pair r{at, std::min(size, at + int32_t(rng() % 8))};
            pgDelete(doc_, &r, 0);
        } else if (what == 2) {
            // A bigger or smaller size changes widths and line heights.
            style_info s, m;
            // Sizes are 16.16 fixed point, here 8 to 27 points.
            s.point = int32_t(8 + rng() % 20) << 16;
            m.point = -1;
            select_pair r{at, std::min(size, at + int32_t(rng() % 30))};
            pgSetStyleInfo(doc_, &r, &s, &m, 0);
        } else {
            // The remainder by 3 keeps the string's terminating zero out of the choice.
            std::string piece(1 + rng() % 4, pieces[rng() % 3]);
            Insert(doc_, piece, at);
        }
        // Comparing at every third step lets several edits pile up between two readings of the
        // lines.
        if (step % 3 == 0) {
            select_pair all{0, pgTextSize(doc_)};
            pg_ref fresh = pgCopy(doc_, &all);
            ASSERT_EQ(Lines(doc_), Lines(fresh)) << "step " << step;
            int16_t h, v, mh, mv, fmv;
            pgGetScrollValues(doc_, &h, &v, &mh, &mv);
            pgGetScrollValues(fresh, &h, &v, &mh, &fmv);
            // Equal offsets could still hide wrong line heights; the maximum scroll value depends
            // on the total height and shows them.
            ASSERT_EQ(mv, fmv) << "step " << step;
            pgDispose(fresh);
        }
    }
}

// Adds a memory DC with a 32-bit bitmap, set as the document's drawing device, so a pgDisplay call
// with a null device draws there.
class TextDrawing : public TextLayout {
protected:
    void SetUp() override {
        TextLayout::SetUp();
        dc_ = win::CreateCompatibleDC(0);
        win::BITMAPINFO bi;
        bi.bmiHeader.biWidth = 260;
        // A negative height makes the bitmap top-down, with row 0 at the top. The view covers 20
        // to 220 across and 10 to 110 down, which leaves a margin on all four sides.
        bi.bmiHeader.biHeight = -130;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        bm_ = win::CreateDIBSection(dc_, &bi, win::DIB_RGB_COLORS, &bits, 0, 0);
        old_ = win::SelectObject(dc_, bm_);
        // A grey card under the field.
        for (int i = 0; i < 260 * 130; ++i) static_cast<uint32_t*>(bits)[i] = 0x808080;
        pgSetDrawingDevice(doc_, dc_);
    }
    void TearDown() override {
        // The bitmap must be out of the DC before it is deleted, as GDI does not delete a bitmap
        // that is still selected.
        win::SelectObject(dc_, old_);
        win::DeleteObject(bm_);
        win::DeleteDC(dc_);
        TextLayout::TearDown();
    }
    uint32_t Px(int x, int y) { return win::testing::SurfacePixel(dc_, x, y); }
    // Ink columns of a line (pixels of the text colour in its rows).
    std::pair<int, int> InkSpan(int line, uint32_t ink) {
        // A line with no ink returns {1000, -1}, values no pixel of the bitmap can have. Only
        // pixels exactly equal to ink count.
        int lo = 1000, hi = -1;
        for (int y = kTop + line * LineHeight(); y < kTop + (line + 1) * LineHeight(); ++y)
            for (int x = kLeft; x < kLeft + kWidth; ++x)
                if (Px(x, y) == ink) lo = std::min(lo, x), hi = std::max(hi, x);
        return {lo, hi};
    }

    win::HDC dc_ = 0;
    win::HBITMAP bm_ = 0;
    win::HGDIOBJ old_ = 0;
};

TEST_F(TextDrawing, OpaqueFillsThePageInsideTheViewOnly) {
    Insert(doc_, "left\rmiddle\rright");
    const size_t objects = win::testing::LiveObjectCount();
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);  // nothing of the drawing stays
    EXPECT_EQ(Px(kLeft, kTop + kHeight - 1), 0xFFFFFFu);
    EXPECT_EQ(Px(kLeft - 1, kTop), 0x808080u);
    EXPECT_EQ(Px(kLeft + kWidth, kTop), 0x808080u);
    EXPECT_EQ(Px(kLeft, kTop + kHeight), 0x808080u);
    auto left = InkSpan(0, 0);
    EXPECT_LT(left.first, kLeft + 3);
    // Justification per paragraph: the second centred, the third right.
    par_info centre{1}, right{2}, mask{1};
    // The paragraphs start at 0, 5 and 12. An empty range such as {7, 7} is enough to format the
    // whole paragraph around it.
    select_pair p2{7, 7}, p3{13, 14};
    pgSetParInfo(doc_, &p2, &centre, &mask, 0);
    pgSetParInfo(doc_, &p3, &right, &mask, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    auto mid = InkSpan(1, 0);
    int centre_x = (mid.first + mid.second + 1) / 2;
    EXPECT_NEAR(centre_x, kLeft + kWidth / 2, cw_);
    EXPECT_GT(InkSpan(2, 0).second, kLeft + kWidth - cw_);
    EXPECT_EQ(InkSpan(0, 0), left);
    par_info got;
    pgGetParInfo(doc_, 9, &got);
    EXPECT_EQ(got.justification, 1);
    pgGetParInfo(doc_, 3, &got);
    EXPECT_EQ(got.justification, 0);
}

TEST_F(TextDrawing, ActiveSelectionInvertsAndAnEmptyOneIsACaret) {
    Insert(doc_, "abcdef");
    pgSetSelection(doc_, 2, 2, 0, 0);
    pgSetHiliteStates(doc_, kPgActivate, 0, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    // A row near the line's top, where the checks count on seeing background or inversion and no
    // letter.
    const int y = kTop + 1;
    EXPECT_EQ(Px(kLeft + 2 * cw_, y), 0x000000u);  // the caret
    EXPECT_EQ(Px(kLeft + 2 * cw_ + 1, y), 0xFFFFFFu);
    pgSetSelection(doc_, 1, 3, 0, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    // Offsets 1 to 3 invert the columns from cw_ up to, but not including, 3 * cw_.
    EXPECT_EQ(Px(kLeft + cw_, y), 0x000000u);
    EXPECT_EQ(Px(kLeft + 3 * cw_ - 1, y), 0x000000u);
    EXPECT_EQ(Px(kLeft + 3 * cw_, y), 0xFFFFFFu);
    // Inactive: neither.
    pgSetHiliteStates(doc_, kPgDeactivate, 0, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    EXPECT_EQ(Px(kLeft + cw_, y), 0xFFFFFFu);
}

TEST_F(TextDrawing, ASelectionOverLinesReachesTheEdgeAndATargetShapeLimitsTheDrawing) {
    Insert(doc_, "ab\rcd\ref");
    pgSetHiliteStates(doc_, kPgActivate, 0, 0);
    // The selection is "b", the CR and "c". Because the CR is in it, the first line inverts up to
    // the page's edge, while the second stops after "c".
    pgSetSelection(doc_, 1, 4, 0, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    const int lh = LineHeight();
    const int y0 = kTop + lh / 2, y1 = kTop + lh + lh / 2, y2 = kTop + 2 * lh + lh / 2;
    EXPECT_EQ(Px(kLeft + cw_ / 2, y0 - lh / 2), 0xFFFFFFu);     // "a" is not selected
    EXPECT_EQ(Px(kLeft + kWidth - 1, y0 - lh / 2), 0x000000u);  // past "b" to the edge
    EXPECT_EQ(Px(kLeft + cw_ + 1, y1 - lh / 2), 0xFFFFFFu);     // "d" is not
    EXPECT_EQ(Px(kLeft + kWidth - 1, y2), 0xFFFFFFu);
    // Only the target shape's part of the view changes.
    pg_rect part{{kTop, kLeft}, {kTop + 10, kLeft + 10}};
    shape_ref target = pgRectToShape(&mem_, &part);
    pgSetSelection(doc_, 0, 0, 0, 0);
    pgSetHiliteStates(doc_, kPgDeactivate, 0, 0);
    pgDisplay(doc_, nullptr, target, 0, nullptr, kPgDrawOpaque);
    // Nothing is selected any more, but this pixel lies outside the target and keeps the black of
    // the earlier drawing.
    EXPECT_EQ(Px(kLeft + kWidth - 1, kTop), 0x000000u);
    pgDisposeShape(target);
}

// Blanks hang past the page's edge; their text background stops at the
// view.
TEST_F(TextDrawing, BackgroundsOfHangingBlanksStayInsideTheView) {
    // Three page widths of blanks: with cw_ at 10, 60 blanks against 20 columns.
    const int32_t blanks = 3 * kWidth / cw_;
    Insert(doc_, "ab" + std::string(size_t(blanks), ' ') + "cd");
    style_info s, m;
    pgOSToPgColor(win::RGB(0, 0, 255), &s.bg_color);
    m.bg_color = pg_color{0xFFFF, 0xFFFF, 0xFFFF, 0};
    // Some of them wholly past the edge, one look after another.
    select_pair first{0, 2 + blanks / 2}, beyond{2 + blanks / 2 + 1, 2 + blanks};
    pgSetStyleInfo(doc_, &first, &s, &m, 0);
    pgSetStyleInfo(doc_, &beyond, &s, &m, 0);
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawOpaque);
    EXPECT_EQ(Px(kLeft + kWidth - 1, kTop + 1), 0x0000FFu);
    EXPECT_EQ(Px(kLeft + kWidth, kTop + 1), 0x808080u);
    // However many blanks hang, they stay on the first line and only "cd" wraps.
    EXPECT_EQ(Lines(doc_).size(), 2u);
}

// The hook is a plain function with no object to write to, so it reports through these globals.
pg_rect gErased;
int gErasedCalls = 0;

void PaintRed(pg_ref pg, const pg_rect* area, int32_t verb) {
    gErased = *area;
    ++gErasedCalls;
    win::HDC off = pgGetOffscreenDevice(pg);
    win::HBRUSH red = win::CreateSolidBrush(win::RGB(255, 0, 0));
    // The offscreen has its own origin at 0, 0, so the area is used for its size only: 20 to 220
    // becomes 0 to 200.
    win::RECT r{0, 0, area->bot_right.h - area->top_left.h, area->bot_right.v - area->top_left.v};
    win::FillRect(off, &r, red);
    win::DeleteObject(red);
}

TEST_F(TextDrawing, TransparentModeHasTheHookPaintTheOffscreen) {
    Insert(doc_, "x");
    pg_hooks hooks;
    // Reading the hooks first keeps the others as they are when the changed set is stored.
    pgGetHooks(doc_, &hooks);
    hooks.erase_proc = PaintRed;
    pgSetHooks(doc_, &hooks);
    gErasedCalls = 0;
    pgDisplay(doc_, nullptr, 0, 0, nullptr, kPgDrawTransparent);
    EXPECT_EQ(gErasedCalls, 1);
    EXPECT_EQ(gErased.top_left.v, kTop);
    EXPECT_EQ(gErased.top_left.h, kLeft);
    EXPECT_EQ(gErased.bot_right.v, kTop + kHeight);
    EXPECT_EQ(Px(kLeft + kWidth - 1, kTop + kHeight - 1), 0xFF0000u);
    EXPECT_EQ(Px(kLeft + kWidth, kTop), 0x808080u);
    // The offscreen exists only while a drawing is under way, so outside the hook there is none to
    // get.
    EXPECT_EQ(pgGetOffscreenDevice(doc_), 0u);
    // A redraw flag keeps drawing the transparent way.
    pgSetSelection(doc_, 0, 0, 0, 1);
    EXPECT_EQ(gErasedCalls, 2);
    // Typing draws at once in the mode it names.
    uint8_t c = 'y';
    pgInsert(doc_, &c, 1, -1, 2, 0, kPgDrawTransparent);
    EXPECT_EQ(gErasedCalls, 3);
    pgInsert(doc_, &c, 1, -1, 2, 0, kPgDrawNone);
    EXPECT_EQ(gErasedCalls, 3);
    // Opaque drawing fills the page itself and leaves the hook alone: the count stays at 3 and the
    // red corner turns white.
    pgInsert(doc_, &c, 1, -1, 2, 0, kPgDrawOpaque);
    EXPECT_EQ(gErasedCalls, 3);
    EXPECT_EQ(Px(kLeft + kWidth - 1, kTop + kHeight - 1), 0xFFFFFFu);
}

TEST_F(TextDrawing, TypingWithADrawModeDrawsAtOnce) {
    uint8_t c = 'W';
    pgInsert(doc_, &c, 1, -1, 2, 0, kPgDrawNone);
    // The card's grey is still there, so the first character went in without any drawing.
    EXPECT_EQ(Px(kLeft + 1, kTop + 1), 0x808080u);
    pgInsert(doc_, &c, 1, -1, 2, 0, kPgDrawOpaque);
    EXPECT_EQ(Px(kLeft + kWidth - 1, kTop + 1), 0xFFFFFFu);
    EXPECT_LT(InkSpan(0, 0).first, kLeft + cw_);
}

}  // namespace
