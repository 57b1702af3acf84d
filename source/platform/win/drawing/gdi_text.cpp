// Fonts through fontconfig and FreeType, and text drawing. Byte strings are
// code page 1252 and become Unicode here only. Glyphs are rendered one bit
// deep, so text takes the text colour and nothing in between.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "platform/win/system/codepage.h"
#include "platform/win/drawing/gdi_internal.h"

namespace win {
namespace gdi {

// Turns logical fonts into opened FreeType faces, then measures and draws byte text on a device
// context. FaceOf picks the font selected in the DC and Open resolves it, asking fontconfig once
// per family and style and keeping one FontFace per size. Glyph bitmaps and advances are cached
// inside that FontFace, so measuring and drawing share them. TextOut and ExtTextOut go through
// TextCommon, while DrawText first splits, wraps and measures its lines; both end in DrawRun,
// which turns ink into spans. The caches are shared globals without a lock, and ResetFonts empties
// them.
struct Glyph {
    int advance = 0;
    int left = 0, top = 0;  // bitmap origin from the pen position and baseline
    int w = 0, h = 0;
    // Row by row from the top; the pixel at x, y is on[y * w + x]. It is empty for glyphs without
    // ink, such as a space, and for glyphs that failed to load.
    std::vector<uint8_t> on;  // w x h, 1 where ink
};

// One opened face at one pixel size, with its metrics in device pixels. FreeType keeps the size
// and the shear on the FT_Face itself, so each size and style needs its own FontFace and FT_Face.
struct FontFace {
    FT_Face face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    // Can differ from the family asked for, since fontconfig answers with its nearest match;
    // GetTextFace reports it.
    std::string chosen;  // the family fontconfig gave
    int em = 16;
    int ascent = 0, descent = 0, internalLeading = 0, externalLeading = 0;
    int aveWidth = 0, maxWidth = 0;
    // Distances from the baseline: underlinePos counts downward, strikePos upward. Open keeps all
    // three at 1 or more.
    int underlinePos = 0, underlineThick = 1, strikePos = 0;
    // Keyed by Unicode code point. GlyphFor hands out references into this map, which stay valid
    // when more glyphs are added because std::map does not move its nodes.
    std::map<uint32_t, Glyph> glyphs;
    std::map<uint32_t, int> advances;  // of glyphs measured, not drawn
    // Also closes the face on the early returns in Open. The FreeType library must still be alive
    // here, because FT_Done_Face works on a face that belongs to it.
    ~FontFace() {
        if (face) FT_Done_Face(face);
    }
};

namespace {

// Created by the first Open and kept for all faces; ResetFonts leaves it alone.
FT_Library gFreeType = nullptr;
bool gFontconfigReady = false;
// Owns every FontFace. Open and FaceOf hand out plain pointers into it, and Font objects keep such
// a pointer in their face field.
std::map<std::string, std::unique_ptr<FontFace>> gFaces;

// What fontconfig answered for a family and style.
struct Located {
    bool found = false;
    std::string path, chosen;
    int index = 0;
    bool haveBold = false, haveItalic = false;
};
// Failed lookups are stored too, with found false, so a family that could not be located is not
// asked for again until ResetFonts.
std::map<std::string, Located> gLocated;

// The cast matters: tolower is undefined for negative values, which bytes above 127 become where
// char is signed. A null pointer gives an empty string.
std::string Lower(const char* s) {
    std::string out;
    for (; s && *s; ++s) out += char(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// The family that stands in for a face name of either system. The three
// faces every stack names get the Liberation faces of the same measures;
// the rest fall back on DejaVu.
const std::map<std::string, const char*>& StandIns() {
    // Keys must be in lower case, because Family and GetTextFace look names up after Lower. A
    // capital letter in a key would make the entry unreachable.
    static const std::map<std::string, const char*> kNames = {{"times", "Liberation Serif"},
                                                              {"times new roman", "Liberation Serif"},
                                                              {"arial", "Liberation Sans"},
                                                              {"helvetica", "Liberation Sans"},
                                                              {"courier", "Liberation Mono"},
                                                              {"courier new", "Liberation Mono"},
                                                              {"geneva", "DejaVu Sans"},
                                                              {"ms sans serif", "DejaVu Sans"},
                                                              {"system", "DejaVu Sans"},
                                                              {"chicago", "DejaVu Sans"},
                                                              {"charcoal", "DejaVu Sans"},
                                                              {"tahoma", "DejaVu Sans"},
                                                              {"verdana", "DejaVu Sans"},
                                                              {"ms shell dlg", "DejaVu Sans"},
                                                              {"small fonts", "DejaVu Sans"},
                                                              {"swiss", "DejaVu Sans"},
                                                              {"new york", "DejaVu Serif"},
                                                              {"palatino", "DejaVu Serif"},
                                                              {"georgia", "DejaVu Serif"},
                                                              {"ms serif", "DejaVu Serif"},
                                                              {"roman", "DejaVu Serif"},
                                                              {"monaco", "DejaVu Sans Mono"},
                                                              {"fixedsys", "DejaVu Sans Mono"},
                                                              {"terminal", "DejaVu Sans Mono"},
                                                              {"lucida console", "DejaVu Sans Mono"}};
    return kNames;
}

std::string Family(const LOGFONT& lf) {
    std::string name = Lower(lf.lfFaceName);
    auto it = StandIns().find(name);
    if (it != StandIns().end()) return it->second;
    if (!name.empty()) return lf.lfFaceName;
    // The high four bits hold the family and the low two the pitch. Fixed pitch is tested first,
    // so a fixed-pitch roman request gets the monospaced face.
    BYTE family = lf.lfPitchAndFamily & 0xF0;
    if ((lf.lfPitchAndFamily & 0x03) == FIXED_PITCH || family == FF_MODERN) return "DejaVu Sans Mono";
    if (family == FF_ROMAN) return "DejaVu Serif";
    return "DejaVu Sans";
}

// Asks fontconfig for the best file for a family and style. The outputs are written only when a
// file is found; haveBold and haveItalic describe what the match really is, so that Open can
// synthesise what is missing.
bool Locate(const std::string& family, bool bold, bool italic, std::string& path, int& index, bool& haveBold,
            bool& haveItalic, std::string& chosen) {
    if (!gFontconfigReady) {
        gFontconfigReady = FcInit() == FcTrue;
        // The configuration lives until exit; handing it back then keeps
        // leak checkers quiet about what its parser keeps.
        if (gFontconfigReady) std::atexit(FcFini);
    }
    // When FcInit fails the flag stays false, so a later call tries again.
    if (!gFontconfigReady) return false;
    FcPattern* pat = FcPatternCreate();
    // Families are tried in the order added: the wanted one leads and DejaVu Sans is the named
    // fallback behind it.
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans"));
    FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Outline fonts are preferred because Open sets free pixel sizes and LoadOutline emboldens
    // outlines, neither of which suits fixed bitmaps.
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    // FcFontMatch expects both substitutions to have run on the pattern: the first applies the
    // configuration's rules and aliases, the second fills in values left unset.
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pat, &result);
    FcPatternDestroy(pat);
    if (!match) return false;
    FcChar8* file = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file;
    if (ok) {
        // The string belongs to the match pattern, so it is copied before FcPatternDestroy frees
        // it. The same holds for the family name below.
        path = reinterpret_cast<const char*>(file);
        // These defaults stand when the match lacks a property: the first face in the file,
        // regular and upright.
        int idx = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_INDEX, 0, &idx);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        index = idx;
        // Demi-bold is enough to count as bold, so such a face is not made bolder a second time.
        haveBold = weight >= FC_WEIGHT_DEMIBOLD;
        haveItalic = slant != FC_SLANT_ROMAN;
        FcChar8* name = nullptr;
        if (FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
            chosen = reinterpret_cast<const char*>(name);
    }
    FcPatternDestroy(match);
    return ok;
}

// Font units to pixels, rounded up so that ink at the edge of the cell is not cut off. For example
// 1854 units at em 16 and 2048 units per em is 14.48, giving 15. The tiny subtraction keeps
// rounding noise from pushing an exact 16 up to 17.
int Scale(long units, int em, int upem) { return int(std::ceil(double(units) * em / upem - 1e-9)); }

// Returns the cached face for a logical font or builds it: locate the file, open it, work out the
// em size, set it, then derive the metrics. Null means FreeType, the lookup or the sizing failed.
// The pointer belongs to gFaces, so callers must not delete it.
FontFace* Open(const LOGFONT& lf) {
    if (!gFreeType && FT_Init_FreeType(&gFreeType) != 0) return nullptr;
    bool bold = lf.lfWeight >= FW_SEMIBOLD, italic = lf.lfItalic != 0;
    std::string family = Family(lf);
    // Holds just what changes the face, for example "liberation sans|-16|0|b" for bold Arial at
    // height -16. Underline and strikeout are left out because DrawRun draws them from the
    // LOGFONT, so fonts that differ only there share one face. Anything new that alters glyphs or
    // metrics must be added here.
    std::string key = Lower(family.c_str()) + "|" + std::to_string(lf.lfHeight) + "|" + std::to_string(lf.lfWidth) +
                      "|" + (bold ? "b" : "") + (italic ? "i" : "");
    auto it = gFaces.find(key);
    if (it != gFaces.end()) return it->second.get();
    std::string path;
    // fontconfig is asked once per family and style, whatever the size.
    std::string styleKey = Lower(family.c_str()) + (bold ? "|b" : "|") + (italic ? "i" : "");
    auto located = gLocated.find(styleKey);
    if (located == gLocated.end()) {
        Located l;
        l.found = Locate(family, bold, italic, l.path, l.index, l.haveBold, l.haveItalic, l.chosen);
        located = gLocated.emplace(styleKey, l).first;
    }
    if (!located->second.found) return nullptr;
    const Located& where = located->second;
    path = where.path;
    int index = where.index;
    bool haveBold = where.haveBold, haveItalic = where.haveItalic;
    std::string chosen = where.chosen;
    auto f = std::make_unique<FontFace>();
    f->chosen = chosen;
    if (FT_New_Face(gFreeType, path.c_str(), index, &f->face) != 0) {
        // Keeps the destructor from closing a face that was not opened.
        f->face = nullptr;
        return nullptr;
    }
    FT_Face face = f->face;
    // Style is faked only when it was asked for and the match does not have it.
    f->synthBold = bold && !haveBold;
    f->synthItalic = italic && !haveItalic;
    // Faces that are not scalable report zero units per em; the fallback keeps the divisions below
    // defined.
    int upem = face->units_per_EM ? face->units_per_EM : 2048;
    // FreeType gives the descender as a negative number below the baseline, so it is negated to
    // match the positive descent used here.
    long winAscent = face->ascender, winDescent = -face->descender;
    long avgWidth = 0;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2))) {
        // The Windows ascent and descent from the OS/2 table take precedence over the general
        // ones, unless both are zero.
        if (os2->usWinAscent + os2->usWinDescent > 0) {
            winAscent = os2->usWinAscent;
            winDescent = os2->usWinDescent;
        }
        avgWidth = os2->xAvgCharWidth;
    }
    // At least 1, since it divides the requested cell height below.
    long cellUnits = std::max(1L, winAscent + winDescent);
    // A negative height is the character height; a positive one the cell.
    int em;
    // With 2048 units per em and a cell of 2384 units, height -16 gives em 16, while height 16
    // gives 16 * 2048 / 2384 = 13.7, so em 14. Height zero stands for a 16 pixel cell.
    if (lf.lfHeight < 0)
        em = -lf.lfHeight;
    else if (lf.lfHeight > 0)
        em = std::max(1, int(std::lround(double(lf.lfHeight) * upem / cellUnits)));
    else
        em = std::max(1, int(std::lround(16.0 * upem / cellUnits)));
    // Bounds the glyph bitmaps, and with them the memory the cache can take for one glyph.
    em = std::min(em, 2048);
    f->em = em;
    // Horizontal size equals the em unless a width is asked for. Then it is the size at which the
    // average character gets that width: em cancels out, so width 8 with an average of 1024 units
    // of 2048 gives 16.
    int xPixels = em;
    if (lf.lfWidth > 0 && avgWidth > 0)
        xPixels = std::clamp(int(std::lround(double(em) * lf.lfWidth * upem / (double(avgWidth) * em))), 1, 4096);
    if (FT_Set_Pixel_Sizes(face, FT_UInt(xPixels), FT_UInt(em)) != 0) return nullptr;
    f->ascent = Scale(winAscent, em, upem);
    f->descent = Scale(winDescent, em, upem);
    // The part of the cell beyond the em: ascent 13 and descent 4 at em 14 leave 3.
    f->internalLeading = std::max(0, f->ascent + f->descent - em);
    // The descender is negative, so the inner difference is the full ascender to descender height
    // and the rest is the gap the font wants between lines.
    long lineGap = face->height - (face->ascender - face->descender);
    f->externalLeading = std::max(0, int(std::lround(double(lineGap) * em / upem)));
    // Widths scale with xPixels, heights with em, so that a stretched or narrowed font reports its
    // real widths.
    f->aveWidth = avgWidth > 0 ? int(std::lround(double(avgWidth) * xPixels / upem)) : em / 2;
    f->maxWidth = int(std::lround(double(face->max_advance_width) * xPixels / upem));
    f->underlineThick = std::max(1, int(std::lround(double(face->underline_thickness) * em / upem)));
    // FreeType's position is negative below the baseline; the sign is turned because y grows
    // downward on the surface.
    f->underlinePos = std::max(1, int(std::lround(-double(face->underline_position) * em / upem)));
    f->strikePos = std::max(1, f->ascent / 3);
    if (f->synthItalic) {
        // 16.16 fixed point: 0x366A is about 0.21, so a point 10 pixels above the baseline moves
        // about 2 pixels right. FreeType applies the transform in each later FT_Load_Glyph, so
        // LoadOutline needs no step for italics.
        FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
        FT_Set_Transform(face, &shear, nullptr);
    }
    // Taken before the move, which leaves f empty.
    FontFace* out = f.get();
    gFaces[key] = std::move(f);
    return out;
}

// Loads a glyph's outline (made bolder when the face has no bold) and
// answers its advance; -1 when it cannot be loaded.
int LoadOutline(FontFace& f, uint32_t code) {
    FT_Face face = f.face;
    // A code the font lacks gives index 0, the font's missing-glyph shape, so such characters
    // still draw and take up width.
    FT_UInt gi = FT_Get_Char_Index(face, code);
    // Embedded bitmaps are skipped because emboldening and the italic shear need outlines.
    if (FT_Load_Glyph(face, gi, FT_LOAD_TARGET_MONO | FT_LOAD_NO_BITMAP) != 0) return -1;
    FT_GlyphSlot slot = face->glyph;
    int extra = 0;
    if (f.synthBold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Outline units are 1/64 pixel. The stroke grows by 1/24 em but at least one pixel: em 16
        // gives 64, one pixel, and em 48 gives 128, two pixels.
        FT_Pos strength = std::max<FT_Pos>(64, FT_Pos(f.em) * 64 / 24);
        FT_Outline_Embolden(&slot->outline, strength);
        // The advance grows by the same amount in whole pixels, or the thicker letters would run
        // into each other.
        extra = int((strength + 32) >> 6);
    }
    // Adding 32 rounds 1/64 units to the nearest pixel: 608, which is 9.5 pixels, becomes 10.
    return int((slot->advance.x + 32) >> 6) + extra;
}

// Returns the cached glyph, or loads and renders it on first use. A glyph that fails to load is
// cached with no ink and advance 0, so it is not tried again; one that loads but fails to render
// keeps its advance.
const Glyph& GlyphFor(FontFace& f, uint32_t code) {
    auto it = f.glyphs.find(code);
    if (it != f.glyphs.end()) return it->second;
    Glyph g;
    int advance = LoadOutline(f, code);
    if (advance >= 0) {
        FT_GlyphSlot slot = f.face->glyph;
        g.advance = advance;
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_MONO) == 0) {
            const FT_Bitmap& bm = slot->bitmap;
            g.w = int(bm.width);
            g.h = int(bm.rows);
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.on.assign(size_t(g.w) * size_t(g.h), 0);
            for (int y = 0; y < g.h; ++y) {
                // Rows are pitch bytes apart, which may be more than the width needs because of
                // padding.
                const uint8_t* row = bm.buffer + ptrdiff_t(y) * bm.pitch;
                // One-bit rows are packed with the leftmost pixel in the high bit: x = 10 is read
                // from byte 1, shifted right by 5. Any other format is taken as one byte per pixel
                // and cut at half.
                for (int x = 0; x < g.w; ++x)
                    g.on[size_t(y) * g.w + x] =
                        bm.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
            }
        }
    }
    return f.glyphs.emplace(code, std::move(g)).first->second;
}

// Gives the face for the DC's font, or the system font when the handle does not lead to a font.
// Null means nothing can be measured or drawn.
FontFace* FaceOf(DC& dc) {
    Object* o = FindObject(dc.st.font);
    Font* font = o && o->kind == Kind::Font ? static_cast<Font*>(o) : FindFont(GetStockObject(SYSTEM_FONT));
    if (!font) return nullptr;
    // The pixel size depends on the DC's mapping here, so the result is not stored in the Font;
    // Open's own cache still catches repeats. The LOGFONT is copied to keep the font's logical
    // size intact.
    if (dc.st.mapMode != MM_TEXT) {
        // Heights are logical units: the face is the one of their pixel size.
        LOGFONT lf = font->lf;
        lf.lfHeight = DevLength(dc, lf.lfHeight);
        lf.lfWidth = DevLength(dc, lf.lfWidth);
        return Open(lf);
    }
    // Opened on first use. A failure leaves the field null, so the next call asks Open again.
    if (!font->face) font->face = Open(font->lf);
    return font->face;
}

// Must choose the font exactly as FaceOf does, or underline, weight and reported name would come
// from a different font than the glyphs.
const LOGFONT* LogFontOf(DC& dc) {
    Object* o = FindObject(dc.st.font);
    Font* font = o && o->kind == Kind::Font ? static_cast<Font*>(o) : FindFont(GetStockObject(SYSTEM_FONT));
    return font ? &font->lf : nullptr;
}

// Renders and caches the glyph as a side effect, which suits text about to be drawn;
// MeasureAdvance is the lighter way.
int Advance(FontFace& f, uint8_t c) { return GlyphFor(f, cp1252::ToUnicode(c)).advance; }

// An advance without rendering the glyph, so measuring large sizes stays
// cheap.
int MeasureAdvance(FontFace& f, uint8_t c) {
    uint32_t code = cp1252::ToUnicode(c);
    auto it = f.glyphs.find(code);
    if (it != f.glyphs.end()) return it->second.advance;
    auto known = f.advances.find(code);
    if (known != f.advances.end()) return known->second;
    // A failed load counts as width 0, the same as in GlyphFor, so measured and drawn widths
    // agree.
    int advance = std::max(0, LoadOutline(f, code));
    f.advances.emplace(code, advance);
    return advance;
}

int Width(FontFace& f, const char* text, int n) {
    int w = 0;
    for (int i = 0; i < n; ++i) w += MeasureAdvance(f, uint8_t(text[i]));
    return w;
}

// Draws a run with its pen at x and its baseline at y (device
// coordinates). Underlines the character at underlineAt (-1: none).
void DrawRun(DC& dc, Surface& s, FontFace& f, int x, int baseline, const char* text, int n, const int* dx,
             int underlineAt) {
    const LOGFONT* lf = LogFontOf(dc);
    // The text colour is converted to a value for this surface once, and the whole run is painted
    // with it.
    Ink ink = SolidInk(ColorRefToValue(dc, s, dc.st.textColor));
    std::vector<Span> spans;
    int penX = x;
    for (int i = 0; i < n; ++i) {
        const Glyph& g = GlyphFor(f, cp1252::ToUnicode(uint8_t(text[i])));
        for (int gy = 0; gy < g.h; ++gy) {
            // top is the height of the first row above the baseline: with baseline 20 and top 11,
            // row 0 lands on y = 9.
            int y = baseline - g.top + gy;
            int run = -1;
            // Goes one step past the right edge, where on is false, so that ink touching the edge
            // still closes its span. The row 0110 opens at 1 and closes at 3, the end being one
            // past the last ink pixel.
            for (int gx = 0; gx <= g.w; ++gx) {
                bool on = gx < g.w && g.on[size_t(gy) * g.w + gx];
                if (on && run < 0) run = gx;
                if (!on && run >= 0) {
                    spans.push_back({y, penX + g.left + run, penX + g.left + gx});
                    run = -1;
                }
            }
        }
        // Caller spacing replaces the glyph's own advance entirely; dx must then hold n entries.
        int adv = dx ? dx[i] : g.advance;
        if (i == underlineAt)
            for (int t = 0; t < f.underlineThick; ++t)
                spans.push_back({baseline + f.underlinePos + t, penX, penX + adv});
        penX += adv;
    }
    // Drawn over the whole run from the first to the final pen position, so spaces and widened
    // gaps are underlined as well.
    if (lf && lf->lfUnderline)
        for (int t = 0; t < f.underlineThick; ++t) spans.push_back({baseline + f.underlinePos + t, x, penX});
    if (lf && lf->lfStrikeOut)
        for (int t = 0; t < f.underlineThick; ++t) spans.push_back({baseline - f.strikePos + t, x, penX});
    PaintSpans(dc, s, spans, uint8_t(PATCOPY >> 16), ink);
}

void FillDeviceRect(DC& dc, Surface& s, const RECT& r, COLORREF color) {
    Ink ink = SolidInk(ColorRefToValue(dc, s, color));
    RasterRect(dc, s, r, uint8_t(PATCOPY >> 16), nullptr, &ink);
}

// Restricts a DC's clip to a device rectangle for the life of the guard.
struct ClipGuard {
    DC& dc;
    bool had;
    std::vector<RECT> saved;
    ClipGuard(DC& d, const Surface& s, const RECT* r) : dc(d), had(d.st.hasClip), saved(d.st.clip) {
        if (!r) return;
        // A DC without a clip may draw on the whole surface, so that rectangle is what gets
        // narrowed.
        std::vector<RECT> cur = had ? saved : std::vector<RECT>{RECT{0, 0, s.width, s.height}};
        dc.st.clip = CombineRects(cur, {*r}, RGN_AND);
        // Set even when the intersection is empty, because an empty list with hasClip false would
        // mean the whole surface.
        dc.st.hasClip = true;
    }
    ~ClipGuard() {
        dc.st.hasClip = had;
        dc.st.clip = saved;
    }
};

// Shared body of TextOut and ExtTextOut. The order matters: clip first, then the opaque rectangle,
// then the text background, and the glyphs last, since each step paints over the one before.
BOOL TextCommon(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, int n, const int* dx,
                int underlineAt) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s || n < 0 || (n > 0 && !text)) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    RECT devRect{};
    if (rect)
        devRect = RECT{DevX(*dc, rect->left), DevY(*dc, rect->top), DevX(*dc, rect->right), DevY(*dc, rect->bottom)};
    ClipGuard guard(*dc, *s, (options & ETO_CLIPPED) && rect ? &devRect : nullptr);
    // Done before looking at the text, so a call with no characters still fills the rectangle.
    if ((options & ETO_OPAQUE) && rect) FillDeviceRect(*dc, *s, devRect, dc->st.bkColor);
    int width = 0;
    for (int i = 0; i < n; ++i) width += dx ? dx[i] : Advance(*f, uint8_t(text[i]));
    UINT align = dc->st.textAlign;
    // The DC's current position replaces the x and y passed in.
    if (align & TA_UPDATECP) {
        x = dc->st.position.x;
        y = dc->st.position.y;
    }
    int left = DevX(*dc, x);
    // TA_CENTER contains the TA_RIGHT bit, so the full mask is compared first; a plain bit test
    // for right would also catch centred text. TA_BASELINE and TA_BOTTOM overlap in the same way
    // below.
    if ((align & TA_CENTER) == TA_CENTER)
        left -= width / 2;
    else if (align & TA_RIGHT)
        left -= width;
    int baseline = DevY(*dc, y);
    if ((align & TA_BASELINE) == TA_BASELINE) {
    } else if (align & TA_BOTTOM) {
        // The reference y is the bottom of the cell here and its top in the other branch; both are
        // turned into the baseline that DrawRun expects.
        baseline -= f->descent;
    } else {
        baseline += f->ascent;
    }
    // Covers the full cell height over the summed advances, not just the ink.
    if (dc->st.bkMode == OPAQUE && n > 0)
        FillDeviceRect(*dc, *s, RECT{left, baseline - f->ascent, left + width, baseline + f->descent}, dc->st.bkColor);
    DrawRun(*dc, *s, *f, left, baseline, text, n, dx, underlineAt);
    if (align & TA_UPDATECP) {
        // Left-aligned text moves the position right and right-aligned text moves it left, so the
        // next call continues the line. Centred text leaves it where it was.
        if ((align & TA_CENTER) != TA_CENTER && !(align & TA_RIGHT))
            dc->st.position.x += width;
        else if ((align & TA_CENTER) != TA_CENTER)
            dc->st.position.x -= width;
    }
    return TRUE;
}

}  // namespace

// Closes all cached faces and forgets fontconfig's answers, so the next Open asks again. Every
// FontFace pointer given out before is invalid afterwards. FreeType and fontconfig themselves stay
// initialised.
void ResetFonts() {
    gFaces.clear();
    gLocated.clear();
}

}  // namespace gdi

using namespace gdi;

// Copies the description and registers it; no font file is opened until FaceOf needs the face.
// Returns 0 for a null argument.
HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font) return 0;
    auto f = std::make_unique<Font>();
    f->lf = *font;
    // A caller may fill the whole name array without a terminator, and the name is later read as a
    // C string.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return AddObject(std::move(f));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, const char* faceName) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    // A longer name is cut, and strncpy then writes no terminator; CreateFontIndirect sets the
    // last byte.
    if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

BOOL TextOut(HDC hdc, int x, int y, const char* text, int count) {
    return TextCommon(hdc, x, y, 0, nullptr, text, count, nullptr, -1);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rect, const char* text, UINT count, const int* dx) {
    // Larger counts would turn negative in the cast to int.
    if (count > 0x7FFFFFFF) return FALSE;
    return TextCommon(hdc, x, y, options, rect, text, int(count), dx, -1);
}

// Measures without rendering. The height is the full cell whatever the text, so an empty string
// gives width 0 and a normal line height.
BOOL GetTextExtentPoint32(HDC hdc, const char* text, int count, SIZE* out) {
    DC* dc = FindDC(hdc);
    if (!dc || !out || count < 0 || (count > 0 && !text)) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    out->cx = LogLength(*dc, Width(*f, text, count));
    out->cy = LogLength(*dc, f->ascent + f->descent);
    return TRUE;
}

BOOL GetTextExtentPoint(HDC hdc, const char* text, int count, SIZE* out) {
    return GetTextExtentPoint32(hdc, text, count, out);
}

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* out) {
    DC* dc = FindDC(hdc);
    if (!dc || !out) return FALSE;
    FontFace* f = FaceOf(*dc);
    const LOGFONT* lf = LogFontOf(*dc);
    if (!f || !lf) return FALSE;
    TEXTMETRIC tm;
    tm.tmAscent = LogLength(*dc, f->ascent);
    tm.tmDescent = LogLength(*dc, f->descent);
    // Summed after conversion rather than converted as one, so that height equals ascent plus
    // descent even when each is rounded.
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmInternalLeading = LogLength(*dc, f->internalLeading);
    tm.tmExternalLeading = LogLength(*dc, f->externalLeading);
    tm.tmAveCharWidth = LogLength(*dc, f->aveWidth);
    tm.tmMaxCharWidth = LogLength(*dc, f->maxWidth);
    // A weight of 0 means no preference and is reported as normal.
    tm.tmWeight = lf->lfWeight ? lf->lfWeight : FW_NORMAL;
    tm.tmItalic = lf->lfItalic ? 1 : 0;
    tm.tmUnderlined = lf->lfUnderline ? 1 : 0;
    tm.tmStruckOut = lf->lfStrikeOut ? 1 : 0;
    tm.tmCharSet = lf->lfCharSet;
    // The low bit set means variable pitch, as on the platform.
    bool fixed = FT_IS_FIXED_WIDTH(f->face);
    // The family bits come from the request, not from the face found, and 0x04 is the TrueType
    // flag. A roman request (0x10) with a proportional face gives 0x15.
    tm.tmPitchAndFamily = BYTE((lf->lfPitchAndFamily & 0xF0) | (fixed ? 0 : 1) | 0x04);
    *out = tm;
    return TRUE;
}

// Both ends are included, so widths needs last - first + 1 entries. Codes stop at 255 because
// characters are single bytes.
BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, int* widths) {
    DC* dc = FindDC(hdc);
    if (!dc || !widths || first > last || last > 255) return FALSE;
    FontFace* f = FaceOf(*dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c) widths[c - first] = LogLength(*dc, MeasureAdvance(*f, uint8_t(c)));
    return TRUE;
}

BOOL GetCharWidth(HDC hdc, UINT first, UINT last, int* widths) { return GetCharWidth32(hdc, first, last, widths); }

int GetTextFace(HDC hdc, int size, char* out) {
    DC* dc = FindDC(hdc);
    const LOGFONT* lf = dc ? LogFontOf(*dc) : nullptr;
    if (!lf) return 0;
    // A face with a stand-in counts as installed; any other is the face
    // really chosen for it.
    std::string name = lf->lfFaceName;
    // Known names are reported as asked for: a font made as "Arial" answers "Arial", not the
    // family standing in for it.
    if (name.empty() || !StandIns().count(Lower(lf->lfFaceName))) {
        FontFace* f = FaceOf(*dc);
        if (f && !f->chosen.empty())
            name = f->chosen;
        else if (name.empty())
            name = Family(*lf);
    }
    // Without a buffer the answer is the size needed, terminator included; with one it is the
    // number of characters copied, without it. "Arial" gives 6 for a null buffer, and a buffer of
    // 5 receives "Aria" and gives 4.
    if (!out) return int(name.size()) + 1;
    if (size <= 0) return 0;
    size_t n = std::min(name.size(), size_t(size - 1));
    std::memcpy(out, name.data(), n);
    out[n] = 0;
    return int(n);
}

namespace {

struct Line {
    std::string text;
    // Index into text of the character to underline, or -1 for none.
    int underline = -1;
};

// Removes & prefixes: "&x" underlines x, "&&" is one &.
std::string StripPrefixes(const std::string& in, int& underline) {
    std::string out;
    underline = -1;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '&' && i + 1 < in.size()) {
            if (in[i + 1] != '&') underline = int(out.size());
            out += in[++i];
            continue;
        }
        if (in[i] != '&') out += in[i];
    }
    return out;
}

std::string ExpandTabs(const std::string& in, FontFace& f) {
    std::string out;
    // Tab stops lie eight average characters apart; at least 1, since it is used as a divisor.
    int stop = std::max(1, 8 * f.aveWidth);
    int x = 0;
    for (char c : in) {
        if (c == '\t') {
            // The next stop strictly to the right: with stops every 56 pixels, x = 60 goes to 112,
            // and a tab standing exactly on a stop moves a full stop on. Whole spaces are added,
            // so the text can end a little past it.
            int next = (x / stop + 1) * stop;
            // A space of width 0 would keep the loop below from ending.
            int space = std::max(1, Advance(f, ' '));
            while (x < next) {
                out += ' ';
                x += space;
            }
            continue;
        }
        out += c;
        x += Advance(f, uint8_t(c));
    }
    return out;
}

// Breaks a paragraph into lines of at most width pixels at spaces; a word
// wider than the line stands alone.
void WrapParagraph(const std::string& para, FontFace& f, int width, std::vector<std::string>& out) {
    // A blank line in the text must still take up a line.
    if (para.empty()) {
        out.push_back("");
        return;
    }
    size_t start = 0;
    while (start < para.size()) {
        size_t lastBreak = std::string::npos;
        size_t i = start;
        int w = 0;
        for (; i < para.size(); ++i) {
            int adv = Advance(f, uint8_t(para[i]));
            if (para[i] == ' ') lastBreak = i;
            // A space does not cause a break, so it may hang over the edge. Requiring i > start
            // accepts at least one character per line, which keeps the outer loop moving even when
            // the width is zero or negative.
            if (w + adv > width && i > start && para[i] != ' ') { break; }
            w += adv;
        }
        if (i >= para.size()) {
            out.push_back(para.substr(start));
            return;
        }
        size_t end;
        if (lastBreak != std::string::npos && lastBreak > start) {
            end = lastBreak;
        } else {
            // No usable space on this line, so the word runs on to its end and sticks out beyond
            // the width.
            end = para.find(' ', i);
            if (end == std::string::npos) end = para.size();
        }
        // Trailing spaces stay on their line.
        std::string line = para.substr(start, end - start);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        out.push_back(line);
        start = end;
        while (start < para.size() && para[start] == ' ') ++start;
    }
}

}  // namespace

// Splits the text into paragraphs and then lines, measures them, and either reports the size or
// draws. Returns the height reached from the top of the rectangle, or 0 when the DC, its font, the
// rectangle or the text is not usable.
int DrawText(HDC hdc, const char* text, int count, RECT* rect, UINT format) {
    DC* dc = FindDC(hdc);
    Surface* s = dc ? Target(*dc) : nullptr;
    if (!s || !rect || !text) return 0;
    FontFace* f = FaceOf(*dc);
    if (!f) return 0;
    // A negative count means the text ends at its zero byte.
    std::string all = count < 0 ? std::string(text) : std::string(text, size_t(count));
    if (format & DT_EXPANDTABS) all = ExpandTabs(all, *f);
    int lineHeight = f->ascent + f->descent + ((format & DT_EXTERNALLEADING) ? f->externalLeading : 0);
    int rectWidth = rect->right - rect->left;

    std::vector<std::string> raw;
    // Line breaks are dropped rather than turned into spaces, and DT_SINGLELINE also switches off
    // word wrapping below.
    if (format & DT_SINGLELINE) {
        std::string one;
        for (char c : all)
            if (c != '\r' && c != '\n') one += c;
        raw.push_back(one);
    } else {
        std::string cur;
        for (size_t i = 0; i < all.size(); ++i) {
            char c = all[i];
            if (c == '\r' || c == '\n') {
                // A carriage return with a line feed counts as one break; either alone counts as
                // well. Text ending in a break gets an empty last line.
                if (c == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
                raw.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        raw.push_back(cur);
    }
    std::vector<Line> lines;
    for (const std::string& para : raw) {
        int ul = -1;
        std::string t = (format & DT_NOPREFIX) ? para : StripPrefixes(para, ul);
        if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE)) {
            std::vector<std::string> wrapped;
            WrapParagraph(t, *f, rectWidth, wrapped);
            for (size_t k = 0; k < wrapped.size(); ++k) lines.push_back({wrapped[k], k == 0 ? ul : -1});
        } else {
            lines.push_back({t, ul});
        }
    }
    if ((format & DT_END_ELLIPSIS) && (format & DT_SINGLELINE) && !lines.empty()) {
        std::string& t = lines[0].text;
        // Characters are removed from the end until the rest and the dots fit. If the rectangle is
        // narrower than the dots, "..." alone remains.
        if (Width(*f, t.data(), int(t.size())) > rectWidth) {
            int dots = Width(*f, "...", 3);
            while (!t.empty() && Width(*f, t.data(), int(t.size())) + dots > rectWidth) t.pop_back();
            t += "...";
        }
    }
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, Width(*f, l.text.data(), int(l.text.size())));
    int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        // Wrapped text keeps the caller's width unless a single word is wider; otherwise the
        // rectangle shrinks or grows to the widest line.
        if (!(format & DT_WORDBREAK) || widest > rectWidth) rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int y = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - lineHeight;
    }
    RECT devRect{DevX(*dc, rect->left), DevY(*dc, rect->top), DevX(*dc, rect->right), DevY(*dc, rect->bottom)};
    // Must stay alive through the loop below, as its destructor gives the DC its old clip back.
    ClipGuard guard(*dc, *s, (format & DT_NOCLIP) ? nullptr : &devRect);
    for (const Line& l : lines) {
        int w = Width(*f, l.text.data(), int(l.text.size()));
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rectWidth - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        // External leading is part of lineHeight but not of this offset, so the extra space falls
        // below each line.
        int left = DevX(*dc, x), baseline = DevY(*dc, y) + f->ascent;
        if (dc->st.bkMode == OPAQUE && !l.text.empty())
            FillDeviceRect(*dc, *s, RECT{left, baseline - f->ascent, left + w, baseline + f->descent}, dc->st.bkColor);
        DrawRun(*dc, *s, *f, left, baseline, l.text.data(), int(l.text.size()), nullptr, l.underline);
        y += lineHeight;
    }
    // Includes any shift from centring or bottom alignment, so it can be more than the height of
    // the lines themselves.
    return (y - rect->top);
}

}  // namespace win
