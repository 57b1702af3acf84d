/*
 * Keeps the backdrop picture and the object mask, which a stage borrows and which outlive it.
 * PlaySpriteAction grabs both when no stage exists and hands them to StartSprite; SpriteIdle then
 * drives the stage one tick per call. KillSprites takes everything down, the stage first.
 * DrawSpriteOnCard stands apart: it paints into the screen bitmap through DrawSpriteInto and
 * shares only the mask.
 */
#include "media/sprite_host.h"

#include "display/display_list.h"
#include "display/screen_bitmap.h"
#include "host/player_globals.h"
#include "media/anim_timers.h"
#include "media/offscreen.h"
#include "media/sprite.h"
#include "media/stage.h"
#include "platform/byte_order.h"
#include "platform/win/system/clock.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"

namespace {

// Made once per card visit, at the first sprite's start.
Offscreen* gBackdrop = nullptr;
win::HBITMAP gObjectMask = 0;

}  // namespace

int IsSpriteRecord(const uint8_t* data) { return data && GetBE32(data) == sprite_record::kSprt; }

int IsSpriteData(Handle data) {
    if (GetHandlSize(data) < 4) return 0;
    int is = IsSpriteRecord(HLock(data));
    HUnlock(data);
    return is;
}

// A result of 0 leaves the data with the caller. The backdrop is grabbed only when there is no
// stage, since a running stage already works from the one it was given.
int PlaySpriteAction(Handle data, uint16_t objectId) {
    if (!IsSpriteData(data)) return 0;
    if (!HasStage() && !GrabSpriteBackdrop()) {
        DisposeHandle(data);
        return 1;
    }
    StartSprite(gPlayerWindow, gBackdrop, gObjectMask, data, objectId);
    return 1;
}

int GrabSpriteBackdrop() {
    int width = 0, height = 0, depth = 0;
    GetScreenSize(&width, &height, &depth);
    if (!gBackdrop) {
        gBackdrop = new Offscreen{};
        win::RECT r{0, 0, width, height};
        if (width <= 0 || height <= 0 || NewOffscreen(gBackdrop, &r, depth, 1) != 0) {
            delete gBackdrop;
            gBackdrop = nullptr;
            return 0;
        }
    }
    // The picture may be selected already; only a selection made here is undone at the end.
    bool was = gBackdrop->selected;
    SetOffscreen(gBackdrop);
    if (win::HDC screen = GetScreenDC(0)) {
        win::BitBlt(gBackdrop->dc, 0, 0, width, height, screen, 0, 0, win::SRCCOPY);
        ReleaseScreenDC(screen);
    }
    OffscreenObjectDraw = 1;
    win::RECT all{0, 0, 10000, 10000};
    DrawDataBaseRect(gBackdrop->dc, &all, 0, 1);
    OffscreenObjectDraw = 0;
    if (!was) RestoreOffscreen(gBackdrop);
    // A stage would still hold this bitmap, so a grab belongs before the stage is made, as in
    // PlaySpriteAction.
    if (gObjectMask) win::DeleteObject(gObjectMask);
    gObjectMask = MakeObjectMask();
    return 1;
}

Offscreen* GetSpriteBackdrop() { return gBackdrop; }
win::HBITMAP GetSpriteClipRegion() { return gObjectMask; }

void DisposeSpriteBackdrop() {
    if (gBackdrop) {
        DisposeOffscreen(gBackdrop);
        delete gBackdrop;
        gBackdrop = nullptr;
    }
    if (gObjectMask) win::DeleteObject(gObjectMask);
    gObjectMask = 0;
}

void SpriteIdle() {
    if (!HasStage()) return;
    AnimTimerProc(gPlayerWindow, win::WM_TIMER, 0, win::GetTickCount());
    // StepStage may dispose the stage when its last sprite ends, but it leaves the backdrop, so
    // EndOffscreen still has its picture.
    BeginOffscreen(gBackdrop);
    StepStage();
    EndOffscreen(gBackdrop);
}

void KillSprites() {
    // The stage borrows the backdrop and the mask, so it must be gone before they are.
    FinishStage();
    DisposeSpriteBackdrop();
}

void DrawSpriteOnCard(const uint8_t* spriteData, uint32_t length, win::HDC hdc) {
    if (!spriteData || length < 4) return;
    if (!gObjectMask) gObjectMask = MakeObjectMask();
    // The screen bitmap as a picture that owns nothing: drawn into, never disposed.
    Offscreen screen;
    screen.bitmap = GetScreenBitmap();
    if (!screen.bitmap) return;
    DescribeOffscreenBitmap(&screen);
    screen.depth = uint16_t(screen.info.bmBitsPixel);
    screen.palette = SpritePalette();
    screen.dc = hdc;
    screen.selected = 1;
    Handle data = 0;
    if (AnimPtrToHand(spriteData, &data, length) != 0) return;
    DrawSpriteInto(data, &screen, gObjectMask);
}

int SpriteStageStartHook(Stage*) { return 0; }
void SpriteStageBeforeComposite(Stage*) {}
void SpriteStageAfterComposite(Stage*) {}
void SpriteStageDisposeHook(Stage*) {}

void GetRegionCorner(win::HRGN region, win::POINT* corner) {
    win::RECT box{};
    win::GetRgnBox(region, &box);
    *corner = {box.left, box.top};
}

void ResetSpriteHost() {
    KillSprites();
    ResetAnimTimers();
}
