// The raster operations: one evaluator of the 256 ternary codes on raw
// pixel values, the inks of pens and brushes, the conversion of source
// pixels into destination values, and the blits built on them.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "platform/win/drawing/gdi_internal.h"
#include "platform/byte_order.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SW_WIDE_ROWS 1
#else
#define SW_WIDE_ROWS 0
#endif

namespace win {
namespace gdi {

// ---- The evaluator ------------------------------------------------------------

// Bit i of a code is the result for pattern (i & 4), source (i & 2) and
// destination (i & 1), so each operand's use shows in the code's bits.
bool RopUsesSource(uint8_t code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool RopUsesPattern(uint8_t code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }
bool RopUsesDest(uint8_t code) { return ((code >> 1) & 0x55) != (code & 0x55); }

uint32_t EvalRop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFFFF;
    case 0xCC: return s;
    case 0xF0: return p;
    case 0xAA: return d;
    case 0x55: return ~d;
    case 0x33: return ~s;
    case 0x0F: return ~p;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x66: return s ^ d;
    case 0x22: return d & ~s;
    case 0xBB: return d | ~s;
    case 0x5A: return p ^ d;
    case 0xB8: return ((d ^ p) & s) ^ p;
    case 0xC0: return p & s;
    default: {
        uint32_t r = 0;
        for (int i = 0; i < 8; ++i) {
            if (!((code >> i) & 1)) continue;
            r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
        }
        return r;
    }
    }
}

void EvalRop3Row(uint8_t code, const uint32_t* p, const uint32_t* s, uint32_t* d, int n) {
    switch (code) {
    case 0xCC: std::memcpy(d, s, size_t(n) * sizeof *d); return;
    case 0xF0: std::memcpy(d, p, size_t(n) * sizeof *d); return;
    case 0xAA: return;
    case 0x88:
        for (int i = 0; i < n; ++i) d[i] &= s[i];
        return;
    case 0xEE:
        for (int i = 0; i < n; ++i) d[i] |= s[i];
        return;
    case 0x66:
        for (int i = 0; i < n; ++i) d[i] ^= s[i];
        return;
    case 0x22:
        for (int i = 0; i < n; ++i) d[i] &= ~s[i];
        return;
    case 0xBB:
        for (int i = 0; i < n; ++i) d[i] |= ~s[i];
        return;
    case 0x33:
        for (int i = 0; i < n; ++i) d[i] = ~s[i];
        return;
    case 0x55:
        for (int i = 0; i < n; ++i) d[i] = ~d[i];
        return;
    case 0x5A:
        for (int i = 0; i < n; ++i) d[i] ^= p[i];
        return;
    case 0xB8:
        for (int i = 0; i < n; ++i) d[i] = ((d[i] ^ p[i]) & s[i]) ^ p[i];
        return;
    case 0xC0:
        for (int i = 0; i < n; ++i) d[i] = p[i] & s[i];
        return;
    default:
        for (int i = 0; i < n; ++i) d[i] = EvalRop3(code, p[i], s[i], d[i]);
    }
}

uint8_t Rop2ToRop3(int rop2) {
    if (rop2 < R2_BLACK || rop2 > R2_WHITE) rop2 = R2_COPYPEN;
    unsigned table = unsigned(rop2 - 1);  // bit (pen << 1 | dest)
    uint8_t code = 0;
    for (int i = 0; i < 8; ++i) {
        int pen = (i >> 2) & 1, dest = i & 1;
        if ((table >> ((pen << 1) | dest)) & 1) code = uint8_t(code | (1 << i));
    }
    return code;
}

// ---- Inks -----------------------------------------------------------------------

Ink SolidInk(uint32_t value) {
    Ink ink;
    ink.value = value;
    return ink;
}

namespace {

bool HatchBit(int hatch, int x, int y) {
    switch (hatch) {
    case HS_HORIZONTAL: return y == 0;
    case HS_VERTICAL: return x == 0;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 0 || y == 0;
    default: return x == y || x + y == 7;
    }
}

}  // namespace

Ink BrushInk(DC& dc, const Surface& s, HBRUSH handle) {
    Object* o = FindObject(handle);
    Ink ink;
    if (!o || o->kind != Kind::Brush) {
        ink.none = true;
        return ink;
    }
    const Brush& b = *static_cast<Brush*>(o);
    ink.orgX = dc.st.brushOrg.x;
    ink.orgY = dc.st.brushOrg.y;
    switch (b.style) {
    case BS_NULL: ink.none = true; return ink;
    case BS_SOLID: ink.value = ColorRefToValue(dc, s, b.color); return ink;
    case BS_HATCHED: {
        ink.solid = false;
        ink.w = ink.h = 8;
        ink.values.assign(64, 0);
        ink.clear.assign(64, 0);
        uint32_t fore = ColorRefToValue(dc, s, b.color);
        uint32_t back = ColorRefToValue(dc, s, dc.st.bkColor);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                bool on = HatchBit(b.hatch, x, y);
                ink.values[size_t(y * 8 + x)] = on ? fore : back;
                if (!on && dc.st.bkMode == TRANSPARENT) {
                    ink.clear[size_t(y * 8 + x)] = 1;
                    ink.anyClear = true;
                }
            }
        return ink;
    }
    default: {
        const Surface& p = b.pattern;
        ink.solid = false;
        ink.w = p.width;
        ink.h = p.height;
        ink.values.resize(size_t(p.width) * size_t(p.height));
        Matcher m;
        Conversion conv;
        BuildConversion(nullptr, p, dc, s, m, conv);
        if (p.mono) {
            // One-bit patterns draw in the text and background colours.
            conv.identity = false;
            conv.table = {ColorRefToValue(dc, s, dc.st.textColor), ColorRefToValue(dc, s, dc.st.bkColor)};
        }
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) ink.values[size_t(y) * p.width + x] = conv.Convert(p.Get(x, y));
        return ink;
    }
    }
}

Ink PenInk(DC& dc, const Surface& s, const Pen& pen) {
    Ink ink;
    if (pen.style == PS_NULL) {
        ink.none = true;
        return ink;
    }
    ink.value = ColorRefToValue(dc, s, pen.color);
    return ink;
}

namespace {

inline int Mod(int a, int m) {
    int r = a % m;
    return r < 0 ? r + m : r;
}

void FetchInk(const Ink& ink, int y, int x, int n, uint32_t* out, uint8_t* clear) {
    if (ink.solid) {
        std::fill(out, out + n, ink.value);
        return;
    }
    int ty = Mod(y - ink.orgY, ink.h);
    const uint32_t* row = &ink.values[size_t(ty) * ink.w];
    int tx = Mod(x - ink.orgX, ink.w);
    for (int i = 0; i < n; ++i) {
        out[i] = row[tx];
        if (clear) clear[i] = ink.clear[size_t(ty) * ink.w + tx];
        if (++tx == ink.w) tx = 0;
    }
}

struct RowBuffers {
    std::vector<uint32_t> d, s, p, orig;
    std::vector<uint8_t> clear;
    void Fit(int n) {
        if (int(d.size()) < n) {
            d.resize(size_t(n));
            s.resize(size_t(n));
            p.resize(size_t(n));
            orig.resize(size_t(n));
            clear.resize(size_t(n));
        }
    }
};

RowBuffers& Buffers() {
    static RowBuffers b;
    return b;
}

void RowOp(Surface& surf, int y, int x, int n, uint8_t rop, SourceRows* src, const Ink* pat) {
    RowBuffers& b = Buffers();
    b.Fit(n);
    // A solid fill (menus, faces, backgrounds) is the ink alone.
    constexpr uint8_t kPatCopy = 0xF0;
    if (rop == kPatCopy && pat && pat->solid && !pat->anyClear) {
        surf.FillRow(y, x, n, pat->value & surf.ValueMask());
        return;
    }
    bool transparentInk = pat && pat->anyClear && RopUsesPattern(rop);
    if (RopUsesDest(rop) || transparentInk) surf.GetRow(y, x, n, b.d.data());
    if (transparentInk) std::copy(b.d.begin(), b.d.begin() + n, b.orig.begin());
    if (src && RopUsesSource(rop)) src->Fetch(y, x, n, b.s.data());
    if (pat && RopUsesPattern(rop)) FetchInk(*pat, y, x, n, b.p.data(), transparentInk ? b.clear.data() : nullptr);
    EvalRop3Row(rop, b.p.data(), b.s.data(), b.d.data(), n);
    uint32_t mask = surf.ValueMask();
    for (int i = 0; i < n; ++i) b.d[i] &= mask;
    if (transparentInk)
        for (int i = 0; i < n; ++i)
            if (b.clear[i]) b.d[i] = b.orig[i];
    surf.PutRow(y, x, n, b.d.data());
}

void ClipList(DC& dc, const Surface& s, std::vector<RECT>& out) {
    RECT bounds{0, 0, s.width, s.height};
    out.clear();
    if (!dc.st.hasClip) {
        out.push_back(bounds);
        return;
    }
    for (const RECT& r : dc.st.clip) {
        RECT c;
        if (IntersectRect(&c, &r, &bounds)) out.push_back(c);
    }
}

}  // namespace

void RasterRect(DC& dc, Surface& s, RECT area, uint8_t rop, SourceRows* src, const Ink* pat) {
    if (pat && pat->none && RopUsesPattern(rop)) return;
    static std::vector<RECT> clips;
    ClipList(dc, s, clips);
    for (const RECT& c : clips) {
        RECT r;
        if (!IntersectRect(&r, &area, &c)) continue;
        for (int y = r.top; y < r.bottom; ++y) RowOp(s, y, r.left, r.right - r.left, rop, src, pat);
    }
}

void PaintSpans(DC& dc, Surface& s, const std::vector<Span>& spans, uint8_t rop, const Ink& ink) {
    if (ink.none && RopUsesPattern(rop)) return;
    std::vector<RECT> clips;
    ClipList(dc, s, clips);
    for (const Span& sp : spans) {
        for (const RECT& c : clips) {
            if (sp.y < c.top || sp.y >= c.bottom) continue;
            int x0 = std::max(sp.x0, int(c.left)), x1 = std::min(sp.x1, int(c.right));
            if (x0 < x1) RowOp(s, sp.y, x0, x1 - x0, rop, nullptr, &ink);
        }
    }
}

// ---- Conversion of source pixels --------------------------------------------------

uint32_t Conversion::Convert(uint32_t v) const {
    if (identity) return v;
    if (!table.empty()) return table[v & (table.size() - 1)];  // sizes are powers of two
    if (toMono) return v == monoBk ? 1 : 0;
    if (direct) return ColorToDirectValue(dstBpp, ValueToColor(*src, v));
    return matcher->Match(ValueToColor(*src, v));
}

void Conversion::ConvertRow(uint32_t* v, int n) const {
    if (identity) return;
    if (!table.empty()) {
        const uint32_t* t = table.data();
        uint32_t mask = uint32_t(table.size() - 1);
        for (int i = 0; i < n; ++i) v[i] = t[v[i] & mask];
        return;
    }
    for (int i = 0; i < n; ++i) v[i] = Convert(v[i]);
}

void BuildConversion(DC* srcDC, const Surface& src, DC& dstDC, const Surface& dst, Matcher& matcher, Conversion& out) {
    out = Conversion();
    out.src = &src;
    out.srcBpp = src.bpp;
    out.dstBpp = dst.bpp;
    out.matcher = &matcher;
    bool dstOne = dst.bpp == 1;
    // The destination's colours are gathered only for conversions that
    // match colours: gathering them maps the whole palette.
    auto gather = [&] {
        if (dst.Indexed() && matcher.Empty()) BuildMatcher(dstDC, dst, matcher);
    };
    if (src.Indexed()) {
        size_t n = size_t(1) << src.bpp;
        if (src.mono && dst.mono) {
            out.identity = true;
            return;
        }
        if (src.device8 && dst.device8) {
            out.identity = true;
            return;
        }
        if (src.bpp == dst.bpp && !src.device8 && !dst.device8 && src.table == dst.table && !src.table.empty()) {
            out.identity = true;
            return;
        }
        out.table.resize(n);
        if (src.mono) {
            // One-bit device bitmaps take the destination's text colour for 0
            // and its background colour for 1.
            out.table[0] = ColorRefToValue(dstDC, dst, dstDC.st.textColor);
            out.table[1] = ColorRefToValue(dstDC, dst, dstDC.st.bkColor);
            return;
        }
        if (dstOne && srcDC && src.bpp != 1) {
            uint32_t bk = ColorRefToValue(*srcDC, src, srcDC->st.bkColor);
            for (size_t i = 0; i < n; ++i) out.table[i] = i == bk ? 1 : 0;
            return;
        }
        gather();
        for (size_t i = 0; i < n; ++i) {
            COLORREF c = ValueToColor(src, uint32_t(i));
            out.table[i] = dst.bpp >= 16 ? ColorToDirectValue(dst.bpp, c) : matcher.Match(c);
        }
        return;
    }
    if (dstOne && srcDC) {
        // Colour to one bit: 1 (white) where the pixel is the source DC's
        // background colour.
        out.toMono = true;
        out.monoBk = ColorRefToValue(*srcDC, src, srcDC->st.bkColor);
        return;
    }
    if (dst.bpp >= 16) {
        out.identity = dst.bpp == src.bpp || (dst.bpp >= 24 && src.bpp >= 24);
        out.direct = !out.identity;
        return;
    }
    gather();  // Convert matches each colour
}

namespace {

// Source rows of a blit: destination pixels mapped to source pixels
// through column and row tables, optionally merging the pixels that a
// shrink leaves out.
class StretchRows : public SourceRows {
public:
    StretchRows(const Surface& src, const Conversion& conv, int x0, int y0, std::vector<int>&& cols,
                std::vector<int>&& rows, std::vector<int>&& colEnds, std::vector<int>&& rowEnds, int merge)
        : src_(src),
          conv_(conv),
          x0_(x0),
          y0_(y0),
          cols_(cols),
          rows_(rows),
          colEnds_(colEnds),
          rowEnds_(rowEnds),
          merge_(merge) {
        contiguous_ = true;
        for (size_t i = 1; i < cols_.size(); ++i)
            if (cols_[i] != cols_[i - 1] + 1) contiguous_ = false;
    }

    void Fetch(int destY, int destX, int n, uint32_t* out) override {
        int row = rows_[size_t(destY - y0_)];
        int c0 = destX - x0_;
        if (merge_ == 0 && contiguous_) {
            src_.GetRow(row, cols_[size_t(c0)], n, out);
        } else {
            for (int i = 0; i < n; ++i) out[i] = Sample(row, destY - y0_, c0 + i);
        }
        conv_.ConvertRow(out, n);
    }

private:
    uint32_t Sample(int row, int ri, int ci) {
        int col = cols_[size_t(ci)];
        uint32_t v = src_.Get(col, row);
        if (merge_ == 0) return v;
        // BLACKONWHITE keeps black (AND), WHITEONBLACK keeps white (OR).
        int cEnd = colEnds_[size_t(ci)], rEnd = rowEnds_[size_t(ri)];
        int cStep = cEnd >= col ? 1 : -1, rStep = rEnd >= row ? 1 : -1;
        for (int y = row;; y += rStep) {
            for (int x = col;; x += cStep) {
                uint32_t w = src_.Get(x, y);
                v = merge_ == BLACKONWHITE ? (v & w) : (v | w);
                if (x == cEnd) break;
            }
            if (y == rEnd) break;
        }
        return v;
    }

    const Surface& src_;
    const Conversion& conv_;
    int x0_, y0_;
    std::vector<int> cols_, rows_, colEnds_, rowEnds_;
    int merge_;
    bool contiguous_ = true;
};

// 8-bit pixels to 32-bit values through a table, stored little-endian.
void ExpandRow(uint8_t* to, const uint8_t* from, size_t n, const uint32_t* values) {
    if constexpr (std::endian::native == std::endian::little) {
        for (size_t i = 0; i < n; ++i) std::memcpy(to + 4 * i, &values[from[i]], 4);
    } else {
        for (size_t i = 0; i < n; ++i) PutLE32(to + 4 * i, values[from[i]]);
    }
}

#if SW_WIDE_ROWS
// Bytes through a 256-byte table, 32 a step: line k of the table (its 16
// bytes in both halves of a register) is looked up by the low nibble of the
// bytes whose high nibble is k. Lanes of another line come out at 0x80 or
// more, which gives 0.
__attribute__((target("avx2"))) size_t MapRowWide(uint8_t* to, const uint8_t* from, size_t n, const uint8_t* table) {
    __m256i lines[16];
    for (int k = 0; k < 16; ++k)
        lines[k] = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * k)));
    const __m256i bias = _mm256_set1_epi8(0x70);
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        __m256i in = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i));
        __m256i out = _mm256_setzero_si256();
        for (int k = 0; k < 16; ++k) {
            __m256i at = _mm256_adds_epu8(_mm256_xor_si256(in, _mm256_set1_epi8(char(k << 4))), bias);
            out = _mm256_or_si256(out, _mm256_shuffle_epi8(lines[k], at));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), out);
    }
    return i;
}

bool HasWideRows() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Bytes through a 256-byte table, eight a store (the same in either byte
// order: byte k of the word is the byte at k in memory both ways).
void MapRow(uint8_t* to, const uint8_t* from, size_t n, const uint8_t* table) {
    size_t i = 0;
#if SW_WIDE_ROWS
    if (n >= 32 && HasWideRows()) i = MapRowWide(to, from, n, table);
#endif
    for (; i + 8 <= n; i += 8) {
        uint64_t in, out = 0;
        std::memcpy(&in, from + i, 8);
        for (int k = 0; k < 64; k += 8) out |= uint64_t(table[(in >> k) & 0xFF]) << k;
        std::memcpy(to + i, &out, 8);
    }
    for (; i < n; ++i) to[i] = table[from[i]];
}

// Every blit through the general evaluator (the reference for the row paths).
bool gGeneralOnly = false;

// A pixel value repeated over eight bytes as rows of 8, 16 or 32 bits store it.
uint64_t Repeat(int bpp, uint32_t v) {
    uint8_t b[8] = {};
    int bytes = bpp / 8;
    for (int i = 0; i < 8; i += bytes)
        for (int k = 0; k < bytes; ++k) b[i + k] = uint8_t(v >> (8 * k));
    uint64_t w;
    std::memcpy(&w, b, 8);
    return w;
}

// With one pattern value a code is a function of source and destination
// bit by bit, so it runs on stored bytes eight at a time: one mask of
// result bits for each pair of source and destination bits.
struct BitwiseCode {
    uint64_t m[4];  // by source bit << 1 | destination bit
    uint64_t keep;  // the value bits of each pixel
    uint64_t operator()(uint64_t s, uint64_t d) const {
        return ((s & d & m[3]) | (s & ~d & m[2]) | (~s & d & m[1]) | (~s & ~d & m[0])) & keep;
    }
};

BitwiseCode MakeBitwise(uint8_t code, uint64_t pattern, uint64_t keep) {
    BitwiseCode c;
    for (int i = 0; i < 4; ++i) c.m[i] = (((code >> (4 | i)) & 1) ? pattern : 0) | (((code >> i) & 1) ? ~pattern : 0);
    c.keep = keep;
    return c;
}

// Two words a step where the op takes them (a generic lambda) and the rows
// lie apart, then one: rows that overlap keep the word-by-word order.
using Words2 = uint64_t __attribute__((vector_size(16)));

template <class Op>
void WordRow(uint8_t* d, const uint8_t* s, size_t n, Op op) {
    size_t i = 0;
    if constexpr (std::is_invocable_v<Op, Words2, Words2>) {
        const bool apart = d + n <= s || s + n <= d;
        for (; apart && i + 16 <= n; i += 16) {
            Words2 a, b;
            std::memcpy(&a, s + i, 16);
            std::memcpy(&b, d + i, 16);
            b = op(a, b);
            std::memcpy(d + i, &b, 16);
        }
    }
    for (; i + 8 <= n; i += 8) {
        uint64_t a, b;
        std::memcpy(&a, s + i, 8);
        std::memcpy(&b, d + i, 8);
        b = op(a, b);
        std::memcpy(d + i, &b, 8);
    }
    if (i < n) {
        uint64_t a = 0, b = 0;
        std::memcpy(&a, s + i, n - i);
        std::memcpy(&b, d + i, n - i);
        b = op(a, b);
        std::memcpy(d + i, &b, n - i);
    }
}

// n bytes of a row; the codes of masked copies get loops of their own.
void BitwiseRow(const BitwiseCode& c, uint8_t code, const uint8_t* s, uint8_t* d, size_t n) {
    uint64_t keep = c.keep;
    switch (code) {
    case 0x66: WordRow(d, s, n, [keep](auto a, auto b) { return (a ^ b) & keep; }); return;
    case 0x88: WordRow(d, s, n, [keep](auto a, auto b) { return a & b & keep; }); return;
    case 0xEE: WordRow(d, s, n, [keep](auto a, auto b) { return (a | b) & keep; }); return;
    case 0x22: WordRow(d, s, n, [keep](auto a, auto b) { return b & ~a & keep; }); return;
    case 0xCC: WordRow(d, s, n, [keep](auto a, auto) { return a & keep; }); return;
    default: WordRow(d, s, n, c);
    }
}

// Source rows as destination bytes of 8, 16 or 32 bits: the stored bytes
// themselves when the formats agree, else converted into a row of scratch.
class ByteRows {
public:
    ByteRows(const Surface& src, const Conversion& conv, int dstBpp)
        : src_(src), conv_(conv), dstBpp_(dstBpp), bytes_(size_t(dstBpp / 8)) {
        direct_ = conv.identity && src.bpp == dstBpp;
        byTable_ = !conv.identity && conv.table.size() == size_t(1) << src.bpp && (src.bpp == 8 || src.bpp == 1);
        if (byTable_)
            for (size_t i = 0; i < conv.table.size(); ++i) {
                values_[i] = conv.table[i];
                bytes8_[i] = uint8_t(conv.table[i]);
            }
    }

    const uint8_t* Row(int y, int x, size_t n) {
        const uint8_t* from = src_.Row(y);
        if (direct_) return from + size_t(x) * bytes_;
        // Room for a whole last step of eight mask pixels.
        if (out_.size() < n * bytes_ + 8) out_.resize(n * bytes_ + 8);
        uint8_t* to = out_.data();
        if (byTable_ && src_.bpp == 8 && dstBpp_ != 16) {
            if (dstBpp_ == 8)
                MapRow(to, from + x, n, bytes8_);
            else
                ExpandRow(to, from + x, n, values_);
            return to;
        }
        if (byTable_ && src_.bpp == 1 && dstBpp_ != 16) {
            OneBitRow(to, from, size_t(x), n);
            return to;
        }
        if (scratch_.size() < n) scratch_.resize(n);
        uint32_t* values = scratch_.data();
        src_.GetRow(y, x, int(n), values);
        conv_.ConvertRow(values, int(n));
        switch (dstBpp_) {
        case 8:
            for (size_t i = 0; i < n; ++i) to[i] = uint8_t(values[i]);
            break;
        case 16:
            for (size_t i = 0; i < n; ++i) PutLE16(to + 2 * i, uint16_t(values[i]));
            break;
        default:
            for (size_t i = 0; i < n; ++i) PutLE32(to + 4 * i, values[i]);
        }
        return to;
    }

private:
    // Eight pixels of a mask a step: the source byte spread to eight bytes
    // of all ones or zeros (leftmost pixel first) chooses between the values.
    void OneBitRow(uint8_t* to, const uint8_t* from, size_t x, size_t n) {
        static const std::vector<uint64_t> spread = [] {
            std::vector<uint64_t> t(256);
            for (int b = 0; b < 256; ++b) {
                uint8_t bytes[8];
                for (int j = 0; j < 8; ++j) bytes[j] = (b >> (7 - j)) & 1 ? 0xFF : 0;
                std::memcpy(&t[size_t(b)], bytes, 8);
            }
            return t;
        }();
        // The same spread to eight words, for 32-bit rows.
        static const std::vector<uint32_t> spreadWords = [] {
            std::vector<uint32_t> t(256 * 8);
            for (int b = 0; b < 256; ++b)
                for (int j = 0; j < 8; ++j) t[size_t(b) * 8 + size_t(j)] = (b >> (7 - j)) & 1 ? 0xFFFFFFFFu : 0;
            return t;
        }();
        uint32_t v0 = values_[0], diff = values_[0] ^ values_[1];
        uint64_t low = Repeat(8, v0), flip = Repeat(8, diff);
        for (size_t i = 0; i < n; i += 8) {
            size_t c = x + i, k = std::min<size_t>(8, n - i);
            unsigned shift = unsigned(c & 7);
            const uint8_t* b = from + (c >> 3);
            unsigned bits = unsigned(b[0]) << shift;
            // The next byte only when pixels of this step lie in it.
            if (shift && 8 - shift < k) bits |= b[1] >> (8 - shift);
            bits &= 0xFF;
            if (dstBpp_ == 8) {
                uint64_t w = low ^ (spread[bits] & flip);
                std::memcpy(to + i, &w, 8);
            } else if (dstBpp_ == 32 && k == 8) {
                // Eight whole words chosen by the table's lanes, in one go.
                using Words = uint32_t __attribute__((vector_size(16)));
                const uint32_t* lanes = &spreadWords[size_t(bits) * 8];
                Words a, b;
                std::memcpy(&a, lanes, 16);
                std::memcpy(&b, lanes + 4, 16);
                a = (Words{} + v0) ^ ((Words{} + diff) & a);
                b = (Words{} + v0) ^ ((Words{} + diff) & b);
                std::memcpy(to + 4 * i, &a, 16);
                std::memcpy(to + 4 * i + 16, &b, 16);
            } else {
                for (size_t j = 0; j < k; ++j) {
                    uint32_t v = v0 ^ (diff & (0u - ((bits >> (7 - j)) & 1)));
                    std::memcpy(to + 4 * (i + j), &v, 4);
                }
            }
        }
    }

    const Surface& src_;
    const Conversion& conv_;
    int dstBpp_;
    size_t bytes_;
    bool direct_ = false, byTable_ = false;
    uint32_t values_[256];
    uint8_t bytes8_[256];
    std::vector<uint8_t> out_;
    std::vector<uint32_t> scratch_;
};

// Each row of the area inside the surface and the DC's clip region.
template <class Row>
void ForEachClippedRow(DC& dc, const Surface& s, const RECT& area, Row row) {
    static std::vector<RECT> clips;
    ClipList(dc, s, clips);
    for (const RECT& c : clips) {
        RECT r;
        if (!IntersectRect(&r, &area, &c)) continue;
        for (int y = r.top; y < r.bottom; ++y) row(y, int(r.left), size_t(r.right - r.left));
    }
}

// Maps n destination positions onto m source positions from s0 (mirrored
// when asked); ends hold the last source position each one covers.
void MapAxis(int n, int m, int s0, bool mirror, std::vector<int>& pos, std::vector<int>& ends) {
    pos.resize(size_t(n));
    ends.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        int64_t a = int64_t(i) * m / n;
        int64_t b = std::max(a, int64_t(i + 1) * m / n - 1);
        if (mirror) {
            a = m - 1 - a;
            b = m - 1 - b;
        }
        pos[size_t(i)] = s0 + int(a);
        ends[size_t(i)] = s0 + int(b);
    }
}

// The first and one-past-last index whose source position lies in
// [0, limit); the mapping is monotonic.
void ValidRange(const std::vector<int>& pos, const std::vector<int>& ends, int limit, int& first, int& last) {
    first = 0;
    last = int(pos.size());
    auto ok = [&](size_t i) { return pos[i] >= 0 && pos[i] < limit && ends[i] >= 0 && ends[i] < limit; };
    while (first < last && !ok(size_t(first))) ++first;
    while (last > first && !ok(size_t(last - 1))) --last;
}

}  // namespace

void StretchSurface(DC& dstDC, Surface& dst, int x, int y, int w, int h, DC* srcDC, const Surface& srcIn, int sx,
                    int sy, int sw, int sh, uint8_t rop, int stretchMode, const std::vector<uint32_t>* srcTable) {
    if (w == 0 || h == 0 || sw == 0 || sh == 0) return;
    bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    // A negative size runs back from the origin pixel, which it includes.
    int dx0 = w < 0 ? x + w + 1 : x, dy0 = h < 0 ? y + h + 1 : y;
    int W = std::abs(w), H = std::abs(h);
    int sx0 = sw < 0 ? sx + sw + 1 : sx, sy0 = sh < 0 ? sy + sh + 1 : sy;
    int SW = std::abs(sw), SH = std::abs(sh);

    // Reading and writing the same pixels: read from a copy.
    Surface copy;
    const Surface* src = &srcIn;
    if (&srcIn == &dst) {
        copy = srcIn;
        copy.owned.assign(srcIn.bits, srcIn.bits + srcIn.stride * size_t(srcIn.height));
        copy.bits = copy.owned.data();
        src = &copy;
    }

    int merge = 0;
    if ((stretchMode == BLACKONWHITE || stretchMode == WHITEONBLACK) && (SW > W || SH > H)) merge = stretchMode;

    Matcher matcher;
    Conversion conv;
    BuildConversion(srcDC, *src, dstDC, dst, matcher, conv);
    if (srcTable) {
        conv.identity = false;
        conv.table = *srcTable;
    }
    bool unscaled = !merge && W == SW && H == SH && !mirrorX && !mirrorY && !gGeneralOnly;
    bool sameFormat = conv.identity && src->bpp == dst.bpp && dst.bpp >= 8;
    bool byTable = !conv.identity && src->bpp == 8 && conv.table.size() == 256 && (dst.bpp == 8 || dst.bpp == 32);
    bool fast = unscaled && rop == 0xCC && (sameFormat || byTable);
    Ink pat;
    bool usesPattern = RopUsesPattern(rop);
    if (usesPattern) {
        pat = BrushInk(dstDC, dst, dstDC.st.brush);
        if (pat.none) return;
    }
    // Other unscaled codes whose pattern is one colour work on stored bytes.
    bool bitwise = unscaled && !fast && (dst.bpp == 8 || dst.bpp == 16 || dst.bpp == 32) && (!usesPattern || pat.solid);
    std::vector<int> cols, colEnds, rows, rowEnds;
    int c0, c1, r0, r1;
    if (fast || bitwise) {
        // Position i reads source position s0 + i: the part inside the source.
        c0 = std::max(0, -sx0);
        c1 = std::min(W, src->width - sx0);
        r0 = std::max(0, -sy0);
        r1 = std::min(H, src->height - sy0);
    } else {
        MapAxis(W, SW, sx0, mirrorX, cols, colEnds);
        MapAxis(H, SH, sy0, mirrorY, rows, rowEnds);
        if (!merge) {
            colEnds = cols;
            rowEnds = rows;
        }
        ValidRange(cols, colEnds, src->width, c0, c1);
        ValidRange(rows, rowEnds, src->height, r0, r1);
    }
    if (c0 >= c1 || r0 >= r1) return;
    RECT area{dx0 + c0, dy0 + r0, dx0 + c1, dy0 + r1};
    if (fast) {
        // A copy without scaling: whole rows of bytes between surfaces of
        // one format, or 8-bit pixels through their 256 destination values
        // (kept to what the destination holds, as every blit keeps them).
        size_t bytes = size_t(dst.bpp / 8);
        uint32_t values[256];
        uint8_t bytes8[256];
        bool sameBytes = !byTable;
        if (byTable) {
            sameBytes = dst.bpp == 8;
            for (int i = 0; i < 256; ++i) {
                values[i] = conv.table[size_t(i)] & dst.ValueMask();
                bytes8[i] = uint8_t(values[i]);
                sameBytes = sameBytes && bytes8[i] == i;
            }
        }
        ForEachClippedRow(dstDC, dst, area, [&](int y, int left, size_t n) {
            uint8_t* to = dst.Row(y) + size_t(left) * bytes;
            const uint8_t* from = src->Row(y - dy0 + sy0) + size_t(left - dx0 + sx0) * (byTable ? 1 : bytes);
            if (sameBytes) {
                std::memmove(to, from, n * bytes);
            } else if (dst.bpp == 32) {
                ExpandRow(to, from, n, values);
            } else {
                MapRow(to, from, n, bytes8);
            }
        });
        return;
    }
    if (bitwise) {
        size_t bytes = size_t(dst.bpp / 8);
        BitwiseCode code =
            MakeBitwise(rop, usesPattern ? Repeat(dst.bpp, pat.value) : 0, Repeat(dst.bpp, dst.ValueMask()));
        ByteRows from(*src, conv, dst.bpp);
        ForEachClippedRow(dstDC, dst, area, [&](int y, int left, size_t n) {
            BitwiseRow(code, rop, from.Row(y - dy0 + sy0, left - dx0 + sx0, n), dst.Row(y) + size_t(left) * bytes,
                       n * bytes);
        });
        return;
    }
    if (!merge && rop == 0xCC && sameFormat && !gGeneralOnly) {
        // A scaled copy between surfaces of one format: each destination
        // pixel is its source pixel's value (kept to what the destination
        // holds); a row repeated by the scale is copied whole from the one
        // made before it.
        const size_t bytes = size_t(dst.bpp / 8);
        const uint32_t mask = dst.ValueMask();
        std::vector<uint8_t> made;
        int madeRow = -1, madeLeft = 0;
        size_t madeCount = 0;
        ForEachClippedRow(dstDC, dst, area, [&](int y, int left, size_t n) {
            uint8_t* to = dst.Row(y) + size_t(left) * bytes;
            const int row = rows[size_t(y - dy0)];
            if (row != madeRow || left != madeLeft || n != madeCount) {
                made.resize(n * bytes);
                const uint8_t* from = src->Row(row);
                const int* col = &cols[size_t(left - dx0)];
                for (size_t i = 0; i < n; ++i) {
                    // Pixels are stored little-endian.
                    const uint8_t* p = from + size_t(col[i]) * bytes;
                    uint32_t v = 0;
                    for (size_t k = 0; k < bytes; ++k) v |= uint32_t(p[k]) << (8 * k);
                    v &= mask;
                    for (size_t k = 0; k < bytes; ++k) made[i * bytes + k] = uint8_t(v >> (8 * k));
                }
                madeRow = row;
                madeLeft = left;
                madeCount = n;
            }
            std::memcpy(to, made.data(), n * bytes);
        });
        return;
    }
    StretchRows rowsSrc(*src, conv, dx0, dy0, std::move(cols), std::move(rows), std::move(colEnds), std::move(rowEnds),
                        merge);
    RasterRect(dstDC, dst, area, rop, &rowsSrc, usesPattern ? &pat : nullptr);
}

bool MaskSurface(DC& dstDC, Surface& dst, int x, int y, int w, int h, DC& srcDC, const Surface& src, int sx, int sy,
                 const Surface& mask, int mx, int my) {
    if (gGeneralOnly || !mask.mono || mask.bpp != 1 || &src == &dst || (dst.bpp != 8 && dst.bpp != 32)) return false;
    if (w <= 0 || h <= 0) return true;
    if (sx < 0 || sy < 0 || w > src.width - sx || h > src.height - sy || mx < 0 || my < 0 || w > mask.width - mx ||
        h > mask.height - my)
        return false;
    Matcher matcher;
    Conversion conv;
    BuildConversion(&srcDC, src, dstDC, dst, matcher, conv);
    // The mask's bits as words of all ones or zeros of the destination.
    Conversion select;
    select.table = {0, 0xFFFFFFFFu};
    ByteRows from(src, conv, dst.bpp), chosen(mask, select, dst.bpp);
    const size_t bytes = size_t(dst.bpp / 8);
    const uint64_t keep = Repeat(dst.bpp, dst.ValueMask());
    ForEachClippedRow(dstDC, dst, RECT{x, y, x + w, y + h}, [&](int row, int left, size_t n) {
        const uint8_t* s = from.Row(row - y + sy, left - x + sx, n);
        const uint8_t* m = chosen.Row(row - y + my, left - x + mx, n);
        uint8_t* d = dst.Row(row) + size_t(left) * bytes;
        n *= bytes;
        size_t i = 0;
        using Lanes = uint64_t __attribute__((vector_size(16)));
        const Lanes keeps = Lanes{} + keep;
        for (; i + 16 <= n; i += 16) {
            Lanes a, b, c;
            std::memcpy(&a, s + i, 16);
            std::memcpy(&b, m + i, 16);
            std::memcpy(&c, d + i, 16);
            c = ((a & b) | (c & ~b)) & keeps;
            std::memcpy(d + i, &c, 16);
        }
        for (; i + 8 <= n; i += 8) {
            uint64_t a, b, c;
            std::memcpy(&a, s + i, 8);
            std::memcpy(&b, m + i, 8);
            std::memcpy(&c, d + i, 8);
            c = ((a & b) | (c & ~b)) & keep;
            std::memcpy(d + i, &c, 8);
        }
        for (; i < n; ++i) d[i] = uint8_t(((s[i] & m[i]) | (d[i] & ~m[i])) & keep);
    });
    return true;
}

void SetGeneralRasterOnly(bool on) { gGeneralOnly = on; }

}  // namespace gdi

using namespace gdi;

BOOL PatBlt(HDC hdc, int x, int y, int width, int height, DWORD rop) {
    DC* dc = FindDC(hdc);
    if (!dc) return FALSE;
    Surface* s = Target(*dc);
    if (!s) return FALSE;
    uint8_t code = uint8_t(rop >> 16);
    if (RopUsesSource(code)) return FALSE;
    int x0 = DevX(*dc, x), y0 = DevY(*dc, y);
    RECT area{std::min(x0, x0 + width), std::min(y0, y0 + height), std::max(x0, x0 + width), std::max(y0, y0 + height)};
    Ink pat = BrushInk(*dc, *s, dc->st.brush);
    RasterRect(*dc, *s, area, code, nullptr, &pat);
    return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC srcHdc, int xSrc, int ySrc, int srcWidth,
                int srcHeight, DWORD rop) {
    uint8_t code = uint8_t(rop >> 16);
    if (!RopUsesSource(code)) return PatBlt(dest, x, y, width, height, rop);
    DC* dc = FindDC(dest);
    DC* sdc = FindDC(srcHdc);
    if (!dc || !sdc) return FALSE;
    Surface* d = Target(*dc);
    Surface* s = Target(*sdc);
    if (!d || !s) return FALSE;
    StretchSurface(*dc, *d, DevX(*dc, x), DevY(*dc, y), width, height, sdc, *s, DevX(*sdc, xSrc), DevY(*sdc, ySrc),
                   srcWidth, srcHeight, code, dc->st.stretchMode, nullptr);
    return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    if (width <= 0 || height <= 0) return TRUE;
    return StretchBlt(dest, x, y, width, height, src, xSrc, ySrc, width, height, rop);
}

BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, HBITMAP mask, int xMask,
             int yMask, DWORD rop) {
    if (rop != MAKEROP4(SRCCOPY, DSTCOPY)) return FALSE;
    DC* dc = FindDC(dest);
    DC* sdc = FindDC(src);
    Bitmap* m = FindBitmap(mask);
    if (!dc || !sdc || !m) return FALSE;
    Surface* d = Target(*dc);
    Surface* s = Target(*sdc);
    if (!d || !s) return FALSE;
    return MaskSurface(*dc, *d, DevX(*dc, x), DevY(*dc, y), width, height, *sdc, *s, DevX(*sdc, xSrc), DevY(*sdc, ySrc),
                       m->surface, xMask, yMask)
               ? TRUE
               : FALSE;
}

}  // namespace win
