// Text styles of a field's engine document (font, Macintosh faces, size,
// colours), the paint text tool's text defaults and the field-wide format.
// A null range is the document's selection; every setter hands its redraw
// flag to the engine.
#pragma once

#include <cstdint>

#include "platform/textengine/text_engine.h"
#include "platform/win/drawing/gdi.h"

// Face bits of the Macintosh style byte.
enum : int16_t {
    kFaceBold = 1,
    kFaceItalic = 2,
    kFaceUnderline = 4,
    kFaceOutline = 8,
    kFaceShadow = 16,
    kFaceCondense = 32,
    kFaceExtend = 64,
};
// Style codes of the text settings.
enum : int16_t {
    kStylePlain = 55,
    kStyleBold = 56,
    kStyleItalic = 57,
    kStyleUnderline = 58,
    kStyleOutline = 59,
    kStyleShadow = 60,
    kStyleCondense = 61,
    kStyleExtend = 62,
};
constexpr int kFontNameMax = 63;

void SetPgFontName(pg_ref pg, const char* name, const select_pair* range, int16_t redraw);
void SetPgFont(pg_ref pg, const win::LOGFONT* font, const select_pair* range, int16_t redraw);
int GetPgFont(pg_ref pg, win::LOGFONT* font);
int GetPgFontName(pg_ref pg, char* buffer);
void SetPgStyle(pg_ref pg, int16_t face, int16_t faceMask, const select_pair* range, int16_t redraw);
void GetPgStyle(pg_ref pg, int16_t* face, int16_t* faceMask);
void SetPgTextSize(pg_ref pg, int32_t fixedPoints, const select_pair* range, int16_t redraw);
void SetPgPointSize(pg_ref pg, int16_t points, const select_pair* range, int16_t redraw);
int GetPgTextSize(pg_ref pg, int16_t* points);
void SetPgTextColor(pg_ref pg, const win::COLORREF* colour, const select_pair* range, int16_t redraw);
void SetPgBackColor(pg_ref pg, const win::COLORREF* colour, const select_pair* range, int16_t redraw);
int GetPgTextColor(pg_ref pg, win::COLORREF* colour);
int GetPgBackColor(pg_ref pg, win::COLORREF* colour);

// On the active field, else on the field selected for editing.
void SetFieldAttributes(const int16_t* styleCodes, int count, int16_t size, int16_t width, int16_t textColourIndex,
                        int16_t fillColourIndex, char justification);
int SetActiveFieldBackColor(int16_t colourIndex);

// The text defaults.
void CopyDefaultLogFont(win::LOGFONT* font);
void InitTextColors();
win::HFONT GetTextFontHandle();
int16_t GetTextSize();
int16_t GetTextColorIndex();
void SetTextColorIndex(int16_t index);
void NoteTextStyle(int16_t whiteIndex, const style_info* style, const style_info* mask, const uint8_t* fontName,
                   int16_t* justification, int* justificationValid);
int16_t NearestFontSize(int16_t size);
uint32_t GetInstalledFontValue(const char* name);
int IsInstalledFont(const char* name);
void DisposeTextDefaults();
// The text settings NoteTextStyle records.
struct TextSettings {
    int16_t styleCodes[8];
    int styleCount;
    char fontName[kFontNameMax + 1];
    int16_t fontSize;
    int16_t justification;
    int16_t whiteIndex;
};
const TextSettings& GetTextSettings();
void ResetTextStyles();
