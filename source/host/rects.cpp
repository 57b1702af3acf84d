/*
 * Moves rectangles between the 8 bytes of a record, ShortRect and the wider win::RECT, and does
 * small geometry on them in place or into the caller's output. Whatever goes to 16 bits keeps its
 * low 16 bits, so coordinates outside -32768 to 32767 do not survive the trip.
 */
#include "host/rects.h"

#include <utility>

#include "platform/byte_order.h"

// The casts to int16_t bring back the sign: a stored 0xFFFF comes out as -1.
win::RECT GetHeldRect(const uint8_t* at) {
    return win::RECT{int16_t(GetNative16(at)), int16_t(GetNative16(at + 2)), int16_t(GetNative16(at + 4)),
                     int16_t(GetNative16(at + 6))};
}

void PutHeldRect(uint8_t* at, const win::RECT& r) {
    PutNative16(at, uint16_t(r.left));
    PutNative16(at + 2, uint16_t(r.top));
    PutNative16(at + 4, uint16_t(r.right));
    PutNative16(at + 6, uint16_t(r.bottom));
}

void ShortRectToRect(const ShortRect* s, win::RECT* r) {
    r->left = s->left;
    r->top = s->top;
    r->right = s->right;
    r->bottom = s->bottom;
}

void RectToShortRect(const win::RECT* r, ShortRect* s) {
    s->left = int16_t(r->left);
    s->top = int16_t(r->top);
    s->right = int16_t(r->right);
    s->bottom = int16_t(r->bottom);
}

void OffsetShortRect(ShortRect* r, int dh, int dv) {
    r->left = int16_t(r->left + dh);
    r->right = int16_t(r->right + dh);
    r->top = int16_t(r->top + dv);
    r->bottom = int16_t(r->bottom + dv);
}

int EqualShortRect(const ShortRect* a, const ShortRect* b) {
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

void SwapRectAxes(win::RECT* r) {
    std::swap(r->left, r->top);
    std::swap(r->right, r->bottom);
}

// Afterwards left <= right and top <= bottom; a rectangle already in order is left as it is.
void NormalizeRect(win::RECT* r) {
    if (r->left > r->right) std::swap(r->left, r->right);
    if (r->top > r->bottom) std::swap(r->top, r->bottom);
}

// The half is cut toward zero: left 10 and right 15 give 10 + 5 / 2 = 12.
void GetRectCenter(const win::RECT* r, int16_t* h, int16_t* v) {
    *h = int16_t(r->left + (r->right - r->left) / 2);
    *v = int16_t(r->top + (r->bottom - r->top) / 2);
}

// A 5-wide r on 0..10 gets cx 5 and left 5 - 2 = 3, right 8. Sizes and centre are read before out
// is written, so out may be r or on itself.
void CenterRectOnRect(const win::RECT* r, const win::RECT* on, win::RECT* out) {
    int w = r->right - r->left, h = r->bottom - r->top;
    int cx = on->left + (on->right - on->left) / 2, cy = on->top + (on->bottom - on->top) / 2;
    out->left = cx - w / 2;
    out->top = cy - h / 2;
    out->right = out->left + w;
    out->bottom = out->top + h;
}
