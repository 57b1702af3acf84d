/*
 * Plays animations whose picture is kept in a work DIB and brought forward one frame at a time.
 * AddFrameAnimation checks the data's head, makes a node and its work DIB and links the node at
 * the end of a list. StepFrameAnimations then walks the running list, and for each node that is
 * due BringToFrame changes the work DIB and DrawWork puts it in the window. Each delta builds on
 * the picture before it, so frames must be taken in order from frame 1 and the work DIB must stay
 * in stored pixel order between steps. The rest makes a bitmap of frame 1, remaps an animation to
 * another palette and builds deltas.
 */
#include "media/frame_animation.h"

#include <cstring>
#include <vector>

#include "display/clip_region.h"
#include "display/dib.h"
#include "display/dib_card.h"
#include "display/packbits.h"
#include "display/palette.h"
#include "display/pixel_convert.h"
#include "document/card_list.h"
#include "host/player_globals.h"
#include "host/ticks.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/memory_dc.h"
#include "platform/win/windows/window.h"

namespace fa = frame_anim;
namespace ar = action_record;

namespace {

// FrameAnimNode, 40 bytes in its own handle.
namespace node {
// kPlay and kFrame count from 1, and kFrame is the frame to draw next, not the one on show. kFlags
// starts as a copy of the data's flags; kDone is later set in this copy, so the data itself stays
// unchanged.
constexpr uint32_t kData = 0, kRect = 4, kFlags = 20, kObject = 22, kPlay = 24, kFrame = 26;
constexpr uint32_t kNextTick = 28, kWork = 32, kNext = 36, kSize = 40;
}  // namespace node

// The list that StepFrameAnimations and KillFrameAnimations work on. AddFrameAnimation can link
// nodes to another head, but those are not stepped or freed from here.
Handle gFrameAnims = 0;

// Gives 0 when the lock fails or the field would pass the end of the handle. For a link field that
// 0 reads as the end of the list, so walks stop there.
uint16_t Field16(Handle h, uint32_t at) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= at + 2 ? GetNative16(l.get() + at) : 0;
}
uint32_t Field32(Handle h, uint32_t at) {
    HandleLock l(h);
    return l && GetHandlSize(h) >= at + 4 ? GetNative32(l.get() + at) : 0;
}
// Tests the lock but not the size, so the offset must lie inside the handle; the callers here pass
// node offsets below kSize.
void Set16(Handle h, uint32_t at, uint16_t v) {
    HandleLock l(h);
    if (l) PutNative16(l.get() + at, v);
}
void Set32(Handle h, uint32_t at, uint32_t v) {
    HandleLock l(h);
    if (l) PutNative32(l.get() + at, v);
}

struct Head {
    int width = 0, height = 0, depth = 0;
    uint16_t delay = 0, plays = 0, count = 0, flags = 0;
};

// The data's head, checked: a picture of a depth the player draws, of a
// sensible size.
bool ReadHead(const uint8_t* p, uint32_t length, Head* h) {
    if (!p || length < fa::kHeadSize) return false;
    // Read as signed, so a stored 0xFFFF becomes -1 and fails the test for a positive side.
    h->width = int16_t(GetNative16(p + fa::kWidth));
    h->height = int16_t(GetNative16(p + fa::kHeight));
    h->delay = GetNative16(p + fa::kDelay);
    h->plays = GetNative16(p + fa::kPlays);
    h->count = GetNative16(p + fa::kFrameCount);
    h->depth = GetNative16(p + fa::kDepth);
    h->flags = GetNative16(p + fa::kFlags);
    bool depthOk = h->depth == 1 || h->depth == 2 || h->depth == 4 || h->depth == 8 || h->depth == 16 || h->depth == 32;
    return depthOk && h->width > 0 && h->height > 0 && h->width <= fa::kMaxSide && h->height <= fa::kMaxSide;
}

bool HeadOf(Handle data, Head* h) {
    HandleLock l(data);
    return l && ReadHead(l.get(), GetHandlSize(data), h);
}

// A top-down work DIB of the head's size and depth in the card's colours.
DIBHandle NewWorkDIB(const Head& h, Handle card = gCurCard) {
    win::RECT r{0, 0, h.width, h.height};
    DIBHandle dib = NewDIB(&r, h.depth);
    if (!dib) return 0;
    if (h.depth <= 8 && card) {
        HandleLock d(dib);
        if (d) SetDIBCardColors(card, d.get());
    }
    return dib;
}

// The frames (from frame 1's head) and the bytes that hold them.
struct Frames {
    const uint8_t* first = nullptr;
    uint32_t length = 0;
};

// Frame n's whole bytes (1-based); false when the walk leaves the frames.
bool FindFrame(const Frames& f, uint16_t n, const uint8_t** frame, uint32_t* length) {
    uint32_t at = 0;
    for (uint16_t i = 1;; ++i) {
        if (f.length - at < fa::kFrameHead) return false;
        uint32_t len = GetNative32(f.first + at + fa::kFrameLength);
        // A length of at least one frame head makes the walk move on, and one no longer than the
        // rest keeps at within f.length, so the unsigned subtraction above cannot wrap.
        if (len < fa::kFrameHead || len > f.length - at) return false;
        if (i == n) {
            *frame = f.first + at;
            *length = len;
            return true;
        }
        at += len;
    }
}

// The 16-bit delta form: (offset, value) word pairs on Macintosh rows, the
// offset 0x8001 moving the base on by 32768. Every write must fit the
// picture; a pair that does not ends the frame with -1.
int ApplyDelta16(uint8_t* dib, const uint8_t* p, uint32_t n) {
    const int64_t m = MacRowBytes(DIBBitCount(dib), DIBWidth(dib));
    const int64_t d = DIBRowBytes(DIBBitCount(dib), DIBWidth(dib));
    const int64_t rows = DIBHeight(dib);
    if (m <= 0 || d <= 0) return -1;
    uint8_t* bits = DIBBits(dib);
    int64_t base = 0;
    // Fewer than four bytes left at the end are ignored. Pairs written before a bad one stay in
    // the picture.
    for (uint32_t i = 0; i + 4 <= n; i += 4) {
        uint16_t word = GetBE16(p + i);
        if (word == 0x8001) {
            // The base stays moved for all the pairs that follow: after one 0x8001, an offset word
            // of 5 means byte 32773. The value word of such a pair is not used.
            base += 32768;
            continue;
        }
        // The offset is signed, so a pair may also reach back before the base; the check below
        // catches a place before the picture.
        int64_t at = base + int16_t(word);
        if (at < 0 || at + 2 > m * rows) return -1;
        // Moves the offset from rows of m bytes to rows of d bytes. With m = 10 and d = 12, offset
        // 23 is row 2, byte 3, and becomes 23 - 2 * (10 - 12) = 27, which is again row 2, byte 3.
        at -= (at / m) * (m - d);
        if (at < 0 || at + 2 > d * rows) return -1;
        bits[at] = p[i + 2];
        bits[at + 1] = p[i + 3];
    }
    return 0;
}

// The 32-bit form: (offset, value) pairs of 32-bit words at DIB offsets.
int ApplyDelta32(uint8_t* dib, const uint8_t* p, uint32_t n) {
    const uint64_t size = DIBImageSize(dib);
    uint8_t* bits = DIBBits(dib);
    for (uint32_t i = 0; i + 8 <= n; i += 8) {
        // Held in 64 bits so that adding 4 to an offset near the top of the 32-bit range cannot
        // wrap and pass the test.
        uint64_t at = GetBE32(p + i);
        if (at + 4 > size) return -1;
        std::memcpy(bits + at, p + i + 4, 4);
    }
    return 0;
}

// Brings the work DIB to frame n (frame 1 unpacked, a later one's delta
// applied on the picture left by the one before).
int BringToFrame(uint8_t* dib, const Frames& f, uint16_t n, uint16_t flags) {
    const uint8_t* frame = nullptr;
    uint32_t length = 0;
    if (!FindFrame(f, n, &frame, &length)) return -1;
    const uint8_t* body = frame + fa::kFrameHead;
    const uint32_t bodyLength = length - fa::kFrameHead;
    if (n == 1) {
        UnpackBitsToDIB(dib, body, bodyLength);
        return 0;
    }
    return (flags & fa::kDelta16) ? ApplyDelta16(dib, body, bodyLength) : ApplyDelta32(dib, body, bodyLength);
}

// Stored 16- and 32-bit pixels to the Windows orders and back (each its own
// inverse).
void SwapPixelOrder(uint8_t* dib) {
    if (DIBBitCount(dib) == 16) SwapDIB16(dib);
    if (DIBBitCount(dib) != 32) return;
    uint8_t* b = DIBBits(dib);
    for (uint32_t i = 0; i + 4 <= DIBImageSize(dib); i += 4) {
        // Reverses the four bytes, so 00 11 22 33 becomes 33 22 11 00.
        std::swap(b[i], b[i + 3]);
        std::swap(b[i + 1], b[i + 2]);
    }
}

// Draws the top-down work DIB at the point through hdc.
void DrawWork(win::HDC hdc, uint8_t* dib, uint32_t size, int x, int y) {
    win::BITMAPINFO info;
    if (!win::ReadBitmapInfo(dib, size, win::DIB_RGB_COLORS, &info)) return;
    // The DIB is turned to the order and row direction GDI wants only for the call, then both
    // changes are undone. Without that the next delta would land on the wrong rows and in swapped
    // pixels.
    SwapPixelOrder(dib);
    FlipDIB(dib);
    win::SetDIBitsToDevice(hdc, x, y, win::DWORD(DIBWidth(dib)), win::DWORD(DIBHeight(dib)), 0, 0, 0,
                           win::UINT(DIBHeight(dib)), DIBBits(dib), &info, win::DIB_RGB_COLORS);
    FlipDIB(dib);
    SwapPixelOrder(dib);
}

// Runs f(frames) with the frames of a node: in the data, or in the object's
// animation action.
template <typename F>
int WithFrames(Handle data, uint16_t flags, uint16_t objectId, F f) {
    if (!(flags & fa::kFramesInAction)) {
        HandleLock l(data);
        uint32_t size = GetHandlSize(data);
        if (!l || size < fa::kHeadSize) return -1;
        return f(Frames{l.get() + fa::kHeadSize, size - fa::kHeadSize});
    }
    Handle holder = 0;
    uint32_t offset = 0;
    if (!FindActionById(objectId, ar::kAnimation, &holder, &offset)) return -1;
    HandleLock l(holder);
    uint32_t size = GetHandlSize(holder);
    // The offset is tested against the size first, so the subtraction cannot wrap, and the
    // action's length is read only once its head is known to fit.
    if (!l || offset > size || size - offset < ar::kHeadSize + fa::kHeadSize) return -1;
    uint32_t length = GetNative32(l.get() + offset + ar::kLength);
    if (length > size - offset || length < ar::kHeadSize + fa::kHeadSize) return -1;
    // In an action the frames come after the action's head and a second animation head, which is
    // skipped here because the head in use came from the node's data.
    constexpr uint32_t kFramesAt = ar::kHeadSize + fa::kHeadSize;
    return f(Frames{l.get() + offset + kFramesAt, length - kFramesAt});
}

// Reads the data and work handles out of the node before disposing it. The node must already be
// off its list, or never have been on it.
void FreeNode(Handle n) {
    Handle data = Field32(n, node::kData);
    if (!(Field16(n, node::kFlags) & fa::kNotOwned)) DisposeHandle(data);
    DisposeHandle(Field32(n, node::kWork));
    DisposeHandle(n);
}

win::RECT NodeRect(Handle n) {
    return win::RECT{int32_t(Field32(n, node::kRect)), int32_t(Field32(n, node::kRect + 4)),
                     int32_t(Field32(n, node::kRect + 8)), int32_t(Field32(n, node::kRect + 12))};
}

// Unlinks n from the list at *head.
void Unlink(Handle* head, Handle n) {
    Handle next = Field32(n, node::kNext);
    if (*head == n) {
        *head = next;
        return;
    }
    for (Handle p = *head; p; p = Field32(p, node::kNext))
        if (Field32(p, node::kNext) == n) {
            Set32(p, node::kNext, next);
            return;
        }
}

}  // namespace

Handle FrameAnimationList() { return gFrameAnims; }

int StartFrameAnimation(Handle data, const win::RECT* rect, uint16_t objectId) {
    return AddFrameAnimation(data, rect, &gFrameAnims, objectId);
}

// On success the node takes over the data unless kNotOwned is set. New nodes go to the end of the
// list, so later animations are drawn over earlier ones in a step.
int AddFrameAnimation(Handle data, const win::RECT* rect, Handle* head, uint16_t objectId) {
    Head h;
    const bool headOk = HeadOf(data, &h);
    // If the head cannot be read its flags count as 0, so the data are disposed below.
    const uint16_t flags = headOk ? h.flags : 0;
    Handle n = headOk && rect ? NewHandle(node::kSize) : 0;
    if (!n) {
        if (!(flags & fa::kNotOwned)) DisposeHandle(data);
        return -1;
    }
    {
        HandleLock l(n);
        uint8_t* p = l.get();
        // kWork and kNext are not written in this block; the code counts on a new handle holding
        // zeros there, since a zero kNext marks the end of the list.
        PutNative32(p + node::kData, data);
        const int32_t r[4] = {rect->left, rect->top, rect->right, rect->bottom};
        for (int i = 0; i < 4; ++i) PutNative32(p + node::kRect + 4 * i, uint32_t(r[i]));
        PutNative16(p + node::kFlags, flags);
        PutNative16(p + node::kObject, objectId);
        PutNative16(p + node::kPlay, 1);
        PutNative16(p + node::kFrame, 1);
        // Due at once, so the next step draws frame 1 without waiting for the delay.
        PutNative32(p + node::kNextTick, TickCount());
    }
    // Done before the node is linked, or the new animation would be finished along with the
    // others. An objectId of 0 finishes every animation in the list.
    if (flags & fa::kFinishOthers) FinishFrameAnimations(head, objectId);
    DIBHandle work = NewWorkDIB(h);
    if (!work) {
        // The node owns the data by now, so FreeNode also disposes them, unless kNotOwned is set.
        FreeNode(n);
        return -1;
    }
    Set32(n, node::kWork, work);
    if (!*head) {
        *head = n;
        return 0;
    }
    Handle last = *head;
    while (Handle next = Field32(last, node::kNext)) last = next;
    Set32(last, node::kNext, n);
    return 0;
}

int DrawAnimationFrame(Handle data, uint16_t frame, const win::RECT* rect, Handle work, win::HWND window,
                       uint16_t objectId, win::HRGN clip) {
    Head h;
    if (!HeadOf(data, &h) || !rect) return -1;
    HandleLock w(work);
    if (!w) return -1;
    uint8_t* dib = w.get();
    // The work DIB changes even if nothing is drawn afterwards, so calling this twice for the same
    // later frame applies its delta twice.
    if (WithFrames(data, h.flags, objectId, [&](const Frames& f) { return BringToFrame(dib, f, frame, h.flags); }) != 0)
        return -1;
    win::HDC dc = win::GetDC(window);
    // Still a success: the work DIB has reached this frame, so the next delta fits and only this
    // one drawing is lost.
    if (!dc) return 0;
    win::HPALETTE old = MainPalette ? win::SelectPalette(dc, MainPalette, win::FALSE) : 0;
    if (MainPalette) win::RealizePalette(dc);
    if (clip && !(h.flags & fa::kUnclipped)) win::SelectClipRgn(dc, clip);
    DrawWork(dc, dib, GetHandlSize(work), rect->left, rect->top);
    // The old palette goes back before the DC is released, so the DC does not keep MainPalette
    // selected.
    if (old) win::SelectPalette(dc, old, win::FALSE);
    win::ReleaseDC(window, dc);
    return 0;
}

// A node does one thing per call: draw a frame, go back to frame 1 for the next play, or end. The
// result stays nonzero while any node is left, even one marked done.
int StepFrameAnimations(win::HWND window, win::HRGN clip) {
    const uint32_t now = TickCount();
    for (Handle n = gFrameAnims; n;) {
        // Taken now because n may be freed further down.
        Handle next = Field32(n, node::kNext);
        // The signed difference keeps working when the tick count wraps: with now 0xFFFFFFF8 and
        // the next tick 0x10 it is -24, so the node still waits.
        if (int32_t(now - Field32(n, node::kNextTick)) < 0) {
            n = next;
            continue;
        }
        Handle data = Field32(n, node::kData);
        Head h;
        bool ok = HeadOf(data, &h);
        uint16_t flags = Field16(n, node::kFlags), frame = Field16(n, node::kFrame);
        win::RECT r = NodeRect(n);
        // A node marked done skips the drawing but still moves through the branches below, which
        // remove it.
        if (ok && !(flags & fa::kDone) && frame <= h.count)
            ok = DrawAnimationFrame(data, frame, &r, Field32(n, node::kWork), window, Field16(n, node::kObject),
                                    clip) == 0;
        if (!ok) {
            // Damaged frames end the animation where it stands.
            Unlink(&gFrameAnims, n);
            FreeNode(n);
        } else if (frame <= h.count) {
            Set16(n, node::kFrame, uint16_t(frame + 1));
            // Also set after the last frame, so that picture stays for one delay before the play
            // ends. Counting from now rather than from the old due time means a late step does not
            // cause a burst of frames.
            Set32(n, node::kNextTick, now + h.delay);
        } else if (uint16_t play = Field16(n, node::kPlay); play != h.plays) {
            // With plays 2 and count 3, frames 1 to 3 are drawn, this branch runs once, and they
            // are drawn again before the end. The test is for inequality, so plays 0 ends only
            // when the 16-bit counter has wrapped round to 0.
            Set16(n, node::kPlay, uint16_t(play + 1));
            // The due time is left as it is, so frame 1 is drawn at the next call.
            Set16(n, node::kFrame, 1);
        } else {
            if (flags & fa::kRepaintAtEnd) win::InvalidateRect(window, &r, win::FALSE);
            Unlink(&gFrameAnims, n);
            FreeNode(n);
        }
        n = next;
    }
    return gFrameAnims != 0;
}

// Frees nothing. Setting the last play and the last frame lets StepFrameAnimations take each node
// out by its usual path: one due step moves the frame past the count, and the next, a delay later,
// repaints if asked and frees it.
void FinishFrameAnimations(Handle* head, uint16_t objectId) {
    for (Handle n = *head; n; n = Field32(n, node::kNext)) {
        if (objectId && Field16(n, node::kObject) != objectId) continue;
        Head h;
        HeadOf(Field32(n, node::kData), &h);
        Set16(n, node::kFlags, uint16_t(Field16(n, node::kFlags) | fa::kDone));
        Set16(n, node::kPlay, h.plays);
        Set16(n, node::kFrame, h.count);
    }
}

void KillFrameAnimations() {
    while (Handle n = gFrameAnims) {
        // The head moves on before the node is freed, as its link cannot be read afterwards.
        gFrameAnims = Field32(n, node::kNext);
        FreeNode(n);
    }
}

// Nodes marked done still count here until a step removes them, while FrameAnimationDone passes
// over them.
int AllFrameAnimationsDone() { return gFrameAnims == 0; }

int FrameAnimationDone(uint16_t objectId) {
    for (Handle n = gFrameAnims; n; n = Field32(n, node::kNext))
        if (Field16(n, node::kObject) == objectId && !(Field16(n, node::kFlags) & fa::kDone)) return 0;
    return 1;
}

// Reads the frames straight after the head and does not look in an action for them. The caller
// owns the bitmap.
win::HBITMAP FirstFrameToBitmap(const uint8_t* data, uint32_t length) {
    Head h;
    if (!ReadHead(data, length, &h)) return 0;
    DIBHandle work = NewWorkDIB(h);
    if (!work) return 0;
    win::HBITMAP bitmap = 0;
    {
        HandleLock w(work);
        Frames f{data + fa::kHeadSize, length - fa::kHeadSize};
        if (w && BringToFrame(w.get(), f, 1, h.flags) == 0) {
            win::HDC screen = win::GetDC(gPlayerWindow);
            if (screen) {
                win::MemoryDC memory(screen);
                // Made to match the screen DC, because a new memory DC holds a monochrome bitmap
                // and would give a monochrome result. The memory DC ends with this block, before
                // the screen DC is released.
                bitmap = memory ? win::CreateCompatibleBitmap(screen, h.width, h.height) : 0;
                if (bitmap) {
                    memory.Select(bitmap);
                    memory.UsePalette(MainPalette);
                    DrawWork(memory.get(), w.get(), GetHandlSize(work), 0, 0);
                }
            }
            if (screen) win::ReleaseDC(gPlayerWindow, screen);
        }
    }
    DisposeHandle(work);
    return bitmap;
}

namespace {

// Maps each of the value's bytes (8-bit data) or nibbles (4-bit data).
void MapBytes(uint8_t* p, uint32_t n, int depth, const uint8_t* map) {
    for (uint32_t i = 0; i < n; ++i)
        p[i] = depth == 8 ? map[p[i]] : uint8_t((map[p[i] >> 4] << 4) | (map[p[i] & 0x0F] & 0x0F));
}

}  // namespace

// Maps each pixel value to the nearest colour of the new palette. Later frames keep their length
// and are changed in place; frame 1 is packed again and may grow or shrink, so the lengths around
// it are corrected at the end.
void RemapFrameAnimation(Handle card, uint32_t objectOffset, win::HPALETTE palette) {
    if (!card || !palette) return;
    {
        HandleLock l(card);
        const uint8_t* record = l ? l.get() + objectOffset : nullptr;
        if (!record || GetHandlSize(card) < objectOffset + button_record::kHeadSize || GetNative16(record) != 48 ||
            !(GetNative16(record + button_record::kActionFlags) & button_record::kActAnimation))
            return;
    }
    uint32_t actionAt = 0;
    if (!FindActionInHandle(card, objectOffset, ar::kAnimation, &actionAt)) return;
    actionAt += objectOffset;
    Head h;
    uint32_t frame1 = 0, frame1Length = 0;
    DIBHandle work = 0;
    uint8_t map[256];
    // The work picture goes with the scope whichever way it is left.
    struct Owned {
        // Points at the variable, not at its value, because work is still 0 here and is filled in
        // later.
        DIBHandle* h;
        ~Owned() { DisposeHandle(*h); }
    } owned{&work};
    {
        HandleLock l(card);
        const uint32_t size = GetHandlSize(card);
        if (!l || actionAt > size || size - actionAt < ar::kHeadSize + 4) return;
        uint8_t* action = l.get() + actionAt;
        uint32_t length = GetNative32(action + ar::kLength);
        if (length > size - actionAt || length < ar::kHeadSize) return;
        uint8_t* data = action + ar::kData;
        uint32_t dataLength = length - ar::kHeadSize;
        if (dataLength >= 4 && GetBE32(data) == 0x53707274) return;  // sprite data
        if (!ReadHead(data, dataLength, &h) || (h.depth != 4 && h.depth != 8)) return;
        Frames f{data + fa::kHeadSize, dataLength - fa::kHeadSize};
        const uint8_t* first = nullptr;
        if (!FindFrame(f, 1, &first, &frame1Length)) return;
        // Kept as an offset from the start of the card, since the pointer is no good once the lock
        // ends and the card is resized.
        frame1 = uint32_t(first - l.get());
        // The old colours are the card's; each is looked up once.
        win::HPALETTE target = h.depth == 4 ? DuplicatePalette(palette) : palette;
        if (!target) return;
        if (h.depth == 4) win::ResizePalette(target, 16);
        work = NewWorkDIB(h, card);
        if (!work) {
            if (target != palette) win::DeleteObject(target);
            return;
        }
        HandleLock w(work);
        // The colour table follows the 40-byte bitmap header, four bytes an entry in the order
        // blue, green, red, unused.
        const uint8_t* colours = w.get() + 40;
        const int entries = 1 << h.depth;
        for (int i = 0; i < 256; ++i) {
            // A 4-bit DIB has just 16 colours, so higher values take entry 0 rather than read past
            // the table.
            int from = i < entries ? i : 0;
            map[i] = uint8_t(win::GetNearestPaletteIndex(
                target, win::RGB(colours[4 * from + 2], colours[4 * from + 1], colours[4 * from])));
        }
        if (target != palette) win::DeleteObject(target);
        if (BringToFrame(w.get(), f, 1, h.flags) != 0) return;
        // Every later frame's values, in place.
        for (uint16_t n = 2; n <= h.count; ++n) {
            const uint8_t* frame = nullptr;
            uint32_t len = 0;
            if (!FindFrame(f, n, &frame, &len)) break;
            uint8_t* body = const_cast<uint8_t*>(frame) + fa::kFrameHead;
            const uint32_t pair = (h.flags & fa::kDelta16) ? 4 : 8;
            for (uint32_t i = 0; i + pair <= len - fa::kFrameHead; i += pair) {
                // This pair only moves the base, so its value word is not pixels and stays as it
                // is. The 32-bit form has no such pair.
                if (pair == 4 && GetBE16(body + i) == 0x8001) continue;
                // The first half of a pair is the offset and must not be mapped; the second half
                // is pixel data, 2 or 4 bytes.
                MapBytes(body + i + pair / 2, pair / 2, h.depth, map);
            }
        }
        uint8_t* pixels = DIBBits(w.get());
        const uint32_t rowBytes = uint32_t(DIBRowBytes(h.depth, h.width));
        for (int y = 0; y < h.height; ++y) MapBytes(pixels + size_t(y) * rowBytes, rowBytes, h.depth, map);
    }
    Handle packed = 0;
    {
        HandleLock w(work);
        if (w) packed = PackBitsFromDIB(w.get());
    }
    if (!packed) return;
    const uint32_t newLength = GetHandlSize(packed) + fa::kFrameHead;
    // Signed, because the frame may shrink: from 516 bytes to 396 gives -120, and an action length
    // of 1000 becomes 880.
    const int64_t delta = int64_t(newLength) - int64_t(frame1Length);
    // Only the packed body is exchanged; the 16-byte frame head stays in place. No lock on the
    // card is held here, as its size may change.
    if (ReplaceHandleRange(card, packed, frame1 + fa::kFrameHead, frame1Length - fa::kFrameHead) == 0) {
        HandleLock l(card);
        uint8_t* c = l.get();
        // The frame, the action and the button record each hold a length that covers frame 1, so
        // all three must change together or later walks go astray.
        PutNative32(c + frame1 + fa::kFrameLength, newLength);
        PutNative32(c + actionAt + ar::kLength, uint32_t(int64_t(GetNative32(c + actionAt + ar::kLength)) + delta));
        PutNative32(c + objectOffset + 12, uint32_t(int64_t(GetNative32(c + objectOffset + 12)) + delta));
    }
    DisposeHandle(packed);
}

// Writes the form that ApplyDelta16 reads: big-endian offsets counted on Macintosh rows, with
// values copied as they lie in next. *out is set only on success, and the caller then owns the
// handle.
int MakeFrameDelta(const uint8_t* previous, const uint8_t* next, Handle* out) {
    if (!previous || !next || !out) return -1;
    const int depth = DIBBitCount(next), width = DIBWidth(next), height = DIBHeight(next);
    if (DIBBitCount(previous) != depth || DIBWidth(previous) != width || DIBHeight(previous) != height) return -1;
    const int64_t m = MacRowBytes(depth, width), d = DIBRowBytes(depth, width);
    // Compares only as many bytes as both row forms have, which leaves out padding that exists in
    // just one of them.
    const int64_t used = m < d ? m : d;
    std::vector<uint8_t> pairs;
    auto pair = [&](uint16_t offset, const uint8_t* value) {
        pairs.push_back(uint8_t(offset >> 8));
        pairs.push_back(uint8_t(offset));
        pairs.push_back(value[0]);
        pairs.push_back(value[1]);
    };
    const uint8_t zero[2] = {0, 0};
    const uint8_t* a = DIBBits(previous);
    const uint8_t* b = DIBBits(next);
    int64_t base = 0;
    for (int64_t y = 0; y + 1 < height; ++y)
        for (int64_t x = 0; x + 2 <= used; x += 2) {
            const int64_t at = y * d + x;
            if (a[at] == b[at] && a[at + 1] == b[at + 1]) continue;
            const int64_t offset = y * m + x;
            // Offsets only grow, so the base only moves forward. For offset 70000 two 0x8001 pairs
            // bring the base to 65536, and the pair then holds 4464. What is left is below 32768,
            // so it cannot be mistaken for 0x8001.
            while (offset - base >= 32768) {
                pair(0x8001, zero);
                base += 32768;
            }
            pair(uint16_t(offset - base), b + at);
        }
    Handle h = NewHandle(uint32_t(pairs.size()));
    if (!h) return -1;
    // Two equal pictures give no pairs and a handle of length 0, which ApplyDelta16 takes as no
    // change.
    if (!pairs.empty()) {
        HandleLock l(h);
        std::memcpy(l.get(), pairs.data(), pairs.size());
    }
    *out = h;
    return 0;
}

// Only forgets the list; the nodes, their data and work DIBs are not freed here, as
// KillFrameAnimations does.
void ResetFrameAnimations() { gFrameAnims = 0; }
