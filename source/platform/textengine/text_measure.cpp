// Fonts of styles measured through the platform's fonts: one measurement per
// face, pixel size and weight for the whole process, kept until the
// engine's memory is shut down.
#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "platform/textengine/text_engine_internal.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"

namespace textengine {
namespace {

std::vector<FontMetrics> gMetrics;
std::map<std::string, int32_t> gMetricsByKey;
uint32_t gGeneration = 1;
int32_t gDpi = 0;
constexpr int32_t kMaxPixelSize = 512;

int32_t Dpi() {
    if (gDpi <= 0) {
        win::HDC screen = win::GetDC(0);
        gDpi = screen ? win::GetDeviceCaps(screen, win::LOGPIXELSY) : 0;
        if (screen) win::ReleaseDC(0, screen);
        if (gDpi <= 0) gDpi = 96;
    }
    return gDpi;
}

win::LOGFONT LogFontOf(const Document& doc, const Style& s) {
    win::LOGFONT lf;
    lf.lfHeight = -PixelsForPoints(s.info.point);
    lf.lfWeight = s.info.styles[pg_bold] ? win::FW_BOLD : win::FW_NORMAL;
    lf.lfItalic = s.info.styles[pg_italic] ? 1 : 0;
    lf.lfUnderline = s.info.styles[pg_underline] ? 1 : 0;
    lf.lfCharSet = win::BYTE(s.font.char_set);
    lf.lfOutPrecision = win::BYTE(s.font.out_precision);
    lf.lfClipPrecision = win::BYTE(s.font.clip_precision);
    lf.lfQuality = win::BYTE(s.font.quality);
    lf.lfPitchAndFamily = win::BYTE(s.font.family_id);
    const uint8_t* name = s.font.name;
    if (!name[0] && doc.globals) name = doc.globals->def_font_name;
    size_t n = std::min<size_t>(name[0] & 63, win::LF_FACESIZE - 1);
    std::memcpy(lf.lfFaceName, name + 1, n);
    lf.lfFaceName[n] = 0;
    return lf;
}

std::string KeyOf(const win::LOGFONT& lf) {
    std::string key;
    for (const char* p = lf.lfFaceName; *p; ++p) key += char(std::tolower(static_cast<unsigned char>(*p)));
    key += '|' + std::to_string(lf.lfHeight) + '|' + std::to_string(lf.lfWeight) + '|' + std::to_string(lf.lfItalic) +
           '|' + std::to_string(lf.lfUnderline) + '|' + std::to_string(lf.lfPitchAndFamily) + '|' +
           std::to_string(lf.lfCharSet);
    return key;
}

// A DC with the font selected, for as long as it lives.
win::MemoryDC FontContext(const win::LOGFONT& lf) {
    win::MemoryDC memory(0);
    memory.Take(win::CreateFontIndirect(&lf));
    return memory;
}

FontMetrics Measure(const win::LOGFONT& lf) {
    FontMetrics m;
    m.log_font = lf;
    m.pixel_size = -lf.lfHeight;
    win::MemoryDC f = FontContext(lf);
    win::TEXTMETRIC tm;
    if (win::GetTextMetrics(f.get(), &tm)) {
        m.ascent = tm.tmAscent;
        m.descent = tm.tmDescent;
        m.leading = tm.tmExternalLeading;
    } else {
        m.ascent = std::max(1, m.pixel_size);
    }
    // Control characters take no room; a tab is measured by the layout.
    m.measured = 1;
    return m;
}

// Widths come 32 characters at a time, when one of them is first laid out.
void MeasureBlock(FontMetrics& m, int block) {
    m.measured |= 1u << block;
    win::MemoryDC f = FontContext(m.log_font);
    int widths[32] = {};
    if (!win::GetCharWidth32(f.get(), win::UINT(block * 32), win::UINT(block * 32 + 31), widths)) return;
    for (int i = 0; i < 32; ++i) m.widths[block * 32 + i] = int16_t(std::clamp(widths[i], 0, 0x7FFF));
}

}  // namespace

int32_t PixelsForPoints(int32_t point_fixed) {
    double points = double(point_fixed) / 65536.0;
    double pixels = points * Dpi() / 72.0 + 0.5;
    // Stored sizes are 16-bit; glyphs past this size would cost more memory
    // to draw than any card can show.
    return int32_t(std::clamp(pixels, 1.0, double(kMaxPixelSize)));
}

const FontMetrics& MetricsOf(const Document& doc, int32_t style) {
    Style& s = const_cast<Style&>(doc.styles[size_t(style)]);
    if (s.generation == gGeneration && s.metrics >= 0) return gMetrics[size_t(s.metrics)];
    win::LOGFONT lf = LogFontOf(doc, s);
    std::string key = KeyOf(lf);
    auto it = gMetricsByKey.find(key);
    if (it == gMetricsByKey.end()) {
        gMetrics.push_back(Measure(lf));
        it = gMetricsByKey.emplace(key, int32_t(gMetrics.size() - 1)).first;
    }
    s.metrics = it->second;
    s.generation = gGeneration;
    return gMetrics[size_t(s.metrics)];
}

int32_t StyleExtra(const style_info& info) {
    int32_t extra = 0;
    if (info.styles[pg_outline]) extra += 1;
    if (info.styles[pg_shadow]) extra += 2;
    if (info.styles[pg_condense]) extra -= 1;
    if (info.styles[pg_extend]) extra += 1;
    return extra;
}

int32_t GlyphWidth(const FontMetrics& m, uint8_t c) {
    if (!(m.measured & (1u << (c >> 5)))) MeasureBlock(const_cast<FontMetrics&>(m), c >> 5);
    return m.widths[c];
}

int32_t CharAdvance(const Style& style, const FontMetrics& m, uint8_t c) {
    if (c < 32) return 0;
    return std::max(0, GlyphWidth(m, c) + StyleExtra(style.info));
}

void ResetMetrics() {
    gMetrics.clear();
    gMetricsByKey.clear();
    ++gGeneration;
    gDpi = 0;
}

}  // namespace textengine
