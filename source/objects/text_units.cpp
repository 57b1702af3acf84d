/*
 * Converts between points and pixels at the player window's vertical resolution, which is asked
 * for anew on each conversion.
 */
#include "objects/text_units.h"

#include "host/player_globals.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/win_types.h"

namespace {

// Falls back to 96 when there is no device context or no positive answer.
float VerticalDpi() {
    win::HDC dc = win::GetDC(gPlayerWindow);
    int dpi = dc ? win::GetDeviceCaps(dc, win::LOGPIXELSY) : 0;
    if (dc) win::ReleaseDC(gPlayerWindow, dc);
    return float(dpi > 0 ? dpi : 96);
}

// Truncates, which is why callers add 0.5.
int16_t Saturate(float v) { return v >= 32767.0f ? int16_t(32767) : int16_t(v); }

}  // namespace

int16_t PointsToPixels(int16_t points) { return Saturate(float(points) * VerticalDpi() / 72.0f + 0.5f); }

// The sign is dropped: at 96 dpi both 16 and -16 give 12.
int16_t PixelsToPoints(int16_t pixels) {
    float magnitude = pixels < 0 ? -float(pixels) : float(pixels);
    return Saturate(magnitude * 72.0f / VerticalDpi() + 0.5f);
}

// At 96 dpi, 10 points give 13 pixels, which read back as 10.
int16_t StoredPixelSize(int16_t points) {
    // Rounding both ways can skip a size; the nearest size above then stands.
    for (int x = points < 1 ? 1 : points; x < points + 256 && x <= 32767; ++x) {
        int16_t pixels = PointsToPixels(int16_t(x));
        if (PixelsToPoints(pixels) == points) return pixels;
    }
    return PointsToPixels(points);
}
