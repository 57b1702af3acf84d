/*
 * Sets and reads fonts, faces, sizes and colours of text engine documents, and keeps one set of
 * text defaults for new text. Setters fill an info record with the values and a mask record that
 * names the fields to apply; getters ask about the selection and treat a zero mask field as mixed
 * text, answering 0. SetFieldAttributes chains the setters over a field and marks field and stack
 * as changed. NoteTextStyle goes the other way and copies the uniform parts of a style into the
 * defaults, which the plain accessors, GetTextSettings and the font lookups read.
 */
#include "objects/text_styles.h"

#include <algorithm>
#include <cstring>
#include <strings.h>
#include <vector>

#include "display/palette.h"
#include "host/stack_changes.h"
#include "objects/field_editing.h"
#include "objects/object_editing.h"
#include "objects/text_units.h"
#include "platform/win/system/memory.h"

namespace {

// The installed-font table's entries; nothing fills it in this player.
struct InstalledFont {
    uint16_t kind;  // 0 and 4: scalable
    uint16_t size;
    char name[44];
    uint32_t value;
};

// The one shared state here; it starts with size 20 and colour index 1 until InitTextColors,
// NoteTextStyle or SetTextColorIndex changes the colour.
struct TextDefaults {
    win::LOGFONT logFont{};
    win::HFONT font = 0;
    int16_t size = 20;
    int16_t colourIndex = 1;
    TextSettings settings{};
    std::vector<InstalledFont> installed;
};

TextDefaults gDefaults;

// A record with each byte zero: as a mask it names no field, so a setter then switches on just
// what it means to change.
template <typename T>
T Cleared() {
    T t;
    std::memset(static_cast<void*>(&t), 0, sizeof t);
    return t;
}

// As a mask this names the whole record, so info fields left at zero are applied as zero too.
template <typename T>
T AllSet() {
    T t;
    std::memset(static_cast<void*>(&t), 0xFF, sizeof t);
    return t;
}

// Writes a length byte followed by the characters, with no ending zero: "Arial" becomes 5 and five
// letters. Longer names are cut at 63 bytes, so the target needs room for 64.
void SetCountedName(uint8_t* counted, const char* name) {
    size_t n = std::min<size_t>(std::strlen(name), kFontNameMax);
    counted[0] = uint8_t(n);
    std::memcpy(counted + 1, name, n);
}

// One nonzero channel is enough to count the colour as the same throughout.
bool ColourUniform(const pg_color& mask) { return mask.red || mask.green || mask.blue; }

// A null colour changes nothing. The text flag picks foreground or background, and the mask is set
// for that one alone, so the other keeps its value.
void SetColour(pg_ref pg, const win::COLORREF* colour, const select_pair* range, int16_t redraw, bool text) {
    if (!colour) return;
    style_info info = Cleared<style_info>(), mask = Cleared<style_info>();
    pg_color c;
    pgOSToPgColor(*colour, &c);
    pg_color all{0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
    (text ? info.fg_color : info.bg_color) = c;
    (text ? mask.fg_color : mask.bg_color) = all;
    pgSetStyleInfo(pg, range, &info, &mask, redraw);
}

// Mixed colours give 0 and leave the caller's variable as it was. A null colour pointer just asks
// whether the selection is uniform.
int GetColour(pg_ref pg, win::COLORREF* colour, bool text) {
    style_info info, mask;
    pgGetStyleInfo(pg, nullptr, 0, &info, &mask);
    if (!ColourUniform(text ? mask.fg_color : mask.bg_color)) return 0;
    if (colour) *colour = pgColorToOS(text ? &info.fg_color : &info.bg_color);
    return 1;
}

// Without a main palette there is no index to give; callers test for the negative result and keep
// what they had.
int16_t NearestIndex(win::COLORREF colour) {
    if (!MainPalette) return -1;
    return int16_t(win::GetNearestPaletteIndex(MainPalette, colour));
}

}  // namespace

// The mask covers the name alone, so character set, family and precisions of the text stay.
void SetPgFontName(pg_ref pg, const char* name, const select_pair* range, int16_t redraw) {
    if (!name) return;
    font_info info = Cleared<font_info>(), mask = Cleared<font_info>();
    SetCountedName(info.name, name);
    std::memset(mask.name, 0xFF, sizeof mask.name);
    pgSetFontInfo(pg, range, &info, &mask, redraw);
}

// The mask covers the whole font record, unlike SetPgFontName. Height, weight, italic and
// underline are not passed on, since they belong to the style record; set them with SetPgPointSize
// and SetPgStyle.
void SetPgFont(pg_ref pg, const win::LOGFONT* font, const select_pair* range, int16_t redraw) {
    if (!font) return;
    font_info info = Cleared<font_info>();
    font_info mask = AllSet<font_info>();
    // One byte longer than the LOGFONT name and zeroed, so a name that fills all its places still
    // ends in a zero for strlen.
    char face[win::LF_FACESIZE + 1] = {};
    std::memcpy(face, font->lfFaceName, win::LF_FACESIZE);
    SetCountedName(info.name, face);
    info.family_id = font->lfPitchAndFamily;
    info.char_set = font->lfCharSet;
    info.out_precision = font->lfOutPrecision;
    info.clip_precision = font->lfClipPrecision;
    info.quality = font->lfQuality;
    pgSetFontInfo(pg, range, &info, &mask, redraw);
}

// Gathers a LOGFONT from the font and the style records. It answers 0 without touching the
// caller's font when the name, bold, italic or underline differs within the selection.
int GetPgFont(pg_ref pg, win::LOGFONT* font) {
    font_info info, fmask;
    style_info style, smask;
    pgGetFontInfo(pg, nullptr, 0, &info, &fmask);
    pgGetStyleInfo(pg, nullptr, 0, &style, &smask);
    if (!fmask.name[0] || !smask.styles[pg_bold] || !smask.styles[pg_italic] || !smask.styles[pg_underline]) return 0;
    if (!font) return 1;
    *font = win::LOGFONT{};
    size_t n = std::min<size_t>(info.name[0], win::LF_FACESIZE - 1);
    std::memcpy(font->lfFaceName, info.name + 1, n);
    font->lfPitchAndFamily = win::BYTE(info.family_id);
    font->lfCharSet = win::BYTE(info.char_set);
    font->lfOutPrecision = win::BYTE(info.out_precision);
    font->lfClipPrecision = win::BYTE(info.clip_precision);
    font->lfQuality = win::BYTE(info.quality);
    font->lfWeight = style.styles[pg_bold] ? win::FW_BOLD : 400;
    font->lfItalic = style.styles[pg_italic] ? 1 : 0;
    font->lfUnderline = style.styles[pg_underline] ? 1 : 0;
    // The point size is 16.16 fixed, and a negative height asks GDI for character height without
    // internal leading. 12 points at 96 dpi become -16.
    font->lfHeight = -PointsToPixels(int16_t(pgRoundFixed(style.point) >> 16));
    return 1;
}

// The buffer must hold 64 bytes: up to 63 characters and the ending zero. It is left alone when
// the selection mixes fonts.
int GetPgFontName(pg_ref pg, char* buffer) {
    font_info info, mask;
    pgGetFontInfo(pg, nullptr, 0, &info, &mask);
    if (!mask.name[0]) return 0;
    if (buffer) {
        size_t n = std::min<size_t>(info.name[0], kFontNameMax);
        std::memcpy(buffer, info.name + 1, n);
        buffer[n] = 0;
    }
    return 1;
}

void SetPgStyle(pg_ref pg, int16_t face, int16_t faceMask, const select_pair* range, int16_t redraw) {
    style_info info = Cleared<style_info>(), mask = Cleared<style_info>();
    // Face 0 with mask -1 means plain text: info stays zero while the mask names each word, so
    // there is no need to read the current styles.
    if (face != 0 || faceMask != -1) {
        style_info current, uniform;
        pgGetStyleInfo(pg, range, 0, &current, &uniform);
        QDStyleToPaige(face, &info);
        // A face the whole range already has is switched off.
        for (int i = 0; i < kPgStyleWords; ++i)
            if (uniform.styles[i] && info.styles[i]) info.styles[i] = int16_t(info.styles[i] ^ current.styles[i]);
    }
    // Bits from 16 up repeat the sign, so 0x7F names words 0 to 6 and leaves the rest of the
    // styles as they are.
    const int32_t bits = faceMask;  // sign-extended: -1 names every word
    for (int i = 0; i < kPgStyleWords; ++i) mask.styles[i] = (bits >> i) & 1 ? int16_t(0xFFFF) : 0;
    // Words 12 and 13 take 3 and word 17 takes 75 whenever they are on. This must follow the
    // switching off above: a word that became 0 there stays 0, and the comparison needs the values
    // as converted.
    for (int i : {12, 13})
        if (info.styles[i]) info.styles[i] = 3;
    if (info.styles[17]) info.styles[17] = 75;
    pgSetStyleInfo(pg, range, &info, &mask, redraw);
}

// The mask goes through the same conversion as the style, so a set bit in faceMask marks a face
// that is uniform over the selection. Either pointer may be null.
void GetPgStyle(pg_ref pg, int16_t* face, int16_t* faceMask) {
    style_info info, mask;
    pgGetStyleInfo(pg, nullptr, 0, &info, &mask);
    if (face) *face = PaigeToQDStyle(&info);
    if (faceMask) *faceMask = PaigeToQDStyle(&mask);
}

// Takes 16.16 fixed points, so 12 points are 786432. The size code is not touched, unlike in
// SetPgPointSize.
void SetPgTextSize(pg_ref pg, int32_t fixedPoints, const select_pair* range, int16_t redraw) {
    style_info info = Cleared<style_info>(), mask = Cleared<style_info>();
    info.point = fixedPoints;
    mask.point = -1;
    pgSetStyleInfo(pg, range, &info, &mask, redraw);
}

void SetPgPointSize(pg_ref pg, int16_t points, const select_pair* range, int16_t redraw) {
    style_info info = Cleared<style_info>(), mask = Cleared<style_info>();
    info.point = int32_t(points) << 16;
    // Whole division, then the sign: 12 points give 0, 24 give -1 and 28 give -2.
    info.size_code = int16_t(-(points / 14));
    mask.point = -1;
    mask.size_code = -1;
    pgSetStyleInfo(pg, range, &info, &mask, redraw);
}

// The size is rounded to whole points. With mixed sizes the result is 0 and the variable stays
// unchanged.
int GetPgTextSize(pg_ref pg, int16_t* points) {
    style_info info, mask;
    pgGetStyleInfo(pg, nullptr, 0, &info, &mask);
    if (!mask.point) return 0;
    if (points) *points = int16_t(pgRoundFixed(info.point) >> 16);
    return 1;
}

void SetPgTextColor(pg_ref pg, const win::COLORREF* colour, const select_pair* range, int16_t redraw) {
    SetColour(pg, colour, range, redraw, true);
}

void SetPgBackColor(pg_ref pg, const win::COLORREF* colour, const select_pair* range, int16_t redraw) {
    SetColour(pg, colour, range, redraw, false);
}

int GetPgTextColor(pg_ref pg, win::COLORREF* colour) { return GetColour(pg, colour, true); }
int GetPgBackColor(pg_ref pg, win::COLORREF* colour) { return GetColour(pg, colour, false); }

void SetFieldAttributes(const int16_t* styleCodes, int count, int16_t size, int16_t width, int16_t textColourIndex,
                        int16_t fillColourIndex, char justification) {
    DataBaseHandle node = GetActiveField();
    // The field selected for editing takes the attributes for all its text.
    const bool active = node != 0;
    if (!active) node = GetSelectedObject();
    DataBaseNode* n = LockNode(node);
    if (!n || n->kind != kFieldKind) {
        UnlockNode(node);
        return;
    }
    pg_ref pg = n->field.text;
    n->field.fillColour = uint16_t(fillColourIndex);
    select_pair whole{0, pgTextSize(pg)};
    // A null range stands for the engine's selection, while a field that is merely selected has
    // its text formatted from start to end.
    const select_pair* range = active ? nullptr : &whole;
    win::COLORREF fill = IndexToColorRef(fillColourIndex);
    pg_color page;
    pgOSToPgColor(fill, &page);
    pgSetPageColor(pg, &page);
    // The background covers the whole text even in the active field, so that it matches the page
    // colour set just before.
    SetPgBackColor(pg, &fill, &whole, 0);
    win::COLORREF text = IndexToColorRef(textColourIndex);
    SetPgTextColor(pg, &text, range, 0);
    // Each code from bold to extend becomes one face bit: 57, italic, gives 1 << 1 = 2. The plain
    // code 55 lies outside the range and adds nothing, and a null list leaves the face at 0.
    int16_t face = 0;
    for (int i = 0; styleCodes && i < count; ++i)
        if (styleCodes[i] >= kStyleBold && styleCodes[i] <= kStyleExtend)
            face = int16_t(face | (1 << (styleCodes[i] - kStyleBold)));
    SetPgStyle(pg, face, 0x7F, range, 0);
    par_info par, parMask;
    par.justification = justification == 'C' ? 1 : justification == 'R' ? 2 : 0;
    parMask.justification = -1;
    pgSetParInfo(pg, range, &par, &parMask, 0);
    win::LOGFONT lf = gDefaults.logFont;
    lf.lfHeight = -size;
    lf.lfWidth = width;
    SetPgFont(pg, &lf, range, 0);
    // SetPgFont carries no height, so the size goes in here. This last call is the one that asks
    // for redraw; the setters before it pass 0 to avoid drawing half-made states.
    SetPgPointSize(pg, PixelsToPoints(size), range, 1);
    n->field.textChanged = 1;
    UnlockNode(node);
    SetStackChanged();
}

// Colours the background behind the selection; the page colour and the field's stored fill colour
// stay. Returns 0 when there is no active field.
int SetActiveFieldBackColor(int16_t colourIndex) {
    DataBaseHandle node = GetActiveField();
    DataBaseNode* n = LockNode(node);
    if (!n) return 0;
    win::COLORREF c = IndexToColorRef(colourIndex);
    SetPgBackColor(n->field.text, &c, nullptr, 1);
    UnlockNode(node);
    return 1;
}

void CopyDefaultLogFont(win::LOGFONT* font) {
    if (font) *font = gDefaults.logFont;
}

// Runs after the palette exists to have an effect: without one NearestIndex gives -1 and both
// indices keep their earlier values.
void InitTextColors() {
    int16_t black = NearestIndex(win::RGB(0, 0, 0)), white = NearestIndex(win::RGB(255, 255, 255));
    if (black >= 0) gDefaults.colourIndex = black;
    if (white >= 0) gDefaults.settings.whiteIndex = white;
}

win::HFONT GetTextFontHandle() { return gDefaults.font; }
int16_t GetTextSize() { return gDefaults.size; }
int16_t GetTextColorIndex() { return gDefaults.colourIndex; }
void SetTextColorIndex(int16_t index) { gDefaults.colourIndex = index; }

// Records just what the mask marks as uniform, so mixed font or colour leaves the earlier default
// standing. The style codes are rebuilt on each call, with plain as the only code when none of the
// three faces applies.
void NoteTextStyle(int16_t whiteIndex, const style_info* style, const style_info* mask, const uint8_t* fontName,
                   int16_t* justification, int* justificationValid) {
    if (!style || !mask) return;
    TextSettings& s = gDefaults.settings;
    s.styleCount = 0;
    if (mask->styles[pg_underline] && style->styles[pg_underline]) s.styleCodes[s.styleCount++] = kStyleUnderline;
    if (mask->styles[pg_bold] && style->styles[pg_bold]) s.styleCodes[s.styleCount++] = kStyleBold;
    if (mask->styles[pg_italic] && style->styles[pg_italic]) s.styleCodes[s.styleCount++] = kStyleItalic;
    if (!s.styleCount) s.styleCodes[s.styleCount++] = kStylePlain;
    if (fontName && mask->font_index) {
        char name[kFontNameMax + 1] = {};
        std::memcpy(name, fontName + 1, std::min<size_t>(fontName[0], kFontNameMax));
        if (IsInstalledFont(name)) {
            // The name must be stored before NearestFontSize runs, because that looks up the sizes
            // of the font named in the settings. A font not in the table leaves both name and size
            // alone.
            std::memcpy(s.fontName, name, sizeof s.fontName);
            s.fontSize = NearestFontSize(int16_t(pgRoundFixed(style->point) >> 16));
        }
    }
    if (ColourUniform(mask->fg_color)) {
        int16_t index = NearestIndex(pgColorToOS(&style->fg_color));
        if (index >= 0) gDefaults.colourIndex = index;
    }
    s.whiteIndex = whiteIndex;
    if (justification && justificationValid && *justificationValid)
        s.justification = *justification == 1 || *justification == 2 ? *justification : 0;
}

// Works on the font named in the settings, not on one passed in. A scalable entry answers at once
// with the negative pixel height, so 12 points at 96 dpi give -16; -1 means that no entry has that
// name.
int16_t NearestFontSize(int16_t size) {
    if (gDefaults.installed.empty()) return -1;
    const int p = PointsToPixels(size);
    int best = -1, bestDistance = 0;
    for (const InstalledFont& f : gDefaults.installed) {
        if (strcasecmp(f.name, gDefaults.settings.fontName) != 0) continue;
        if (f.kind == 0 || f.kind == 4) return int16_t(-p);
        int d = std::abs(int(f.size) + p);
        if (best < 0 || d < bestDistance) {
            best = f.size;
            bestDistance = d;
        }
    }
    return int16_t(best);
}

// Names match without regard to case. A null or unknown name gives 0, which an entry's own value
// could also be; IsInstalledFont tells the two apart.
uint32_t GetInstalledFontValue(const char* name) {
    for (const InstalledFont& f : gDefaults.installed)
        if (name && strcasecmp(f.name, name) == 0) return f.value;
    return 0;
}

int IsInstalledFont(const char* name) {
    for (const InstalledFont& f : gDefaults.installed)
        if (name && strcasecmp(f.name, name) == 0) return 1;
    return 0;
}

// Frees the font handle and zeroes it, so a second call does nothing. The recorded settings
// survive.
void DisposeTextDefaults() {
    if (gDefaults.font) win::DeleteObject(gDefaults.font);
    gDefaults.font = 0;
    gDefaults.installed.clear();
}

const TextSettings& GetTextSettings() { return gDefaults.settings; }

// Overwrites the font handle without deleting it, so DisposeTextDefaults has to come first when a
// font is held.
void ResetTextStyles() { gDefaults = TextDefaults{}; }
