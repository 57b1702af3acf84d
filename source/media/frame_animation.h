// Frame animations: a button's picture sequence drawn straight into the
// player window, frame 1 packed whole and every later frame a delta on the
// picture before it. Running animations are a list of 40-byte node handles.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The data's 18-byte head (host order once the card is loaded), then frames;
// each frame a 16-byte head whose u32 at 8 is its whole length.
namespace frame_anim {
constexpr uint32_t kWidth = 0, kHeight = 2, kDelay = 4, kPlays = 6, kFrameCount = 8, kDepth = 10;
constexpr uint32_t kFlags = 12, kHeadSize = 18, kFrameHead = 16, kFrameLength = 8;
constexpr uint16_t kRepaintAtEnd = 0x01, kShowFirstFrame = 0x02, kDelta16 = 0x04;
constexpr uint16_t kFinishOthers = 0x10, kDone = 0x20, kUnclipped = 0x40, kNotOwned = 0x80;
constexpr uint16_t kFramesInAction = 0x100;
// The largest picture a frame animation may have, each way.
constexpr int kMaxSide = 4096;
}  // namespace frame_anim

int StartFrameAnimation(Handle data, const win::RECT* rect, uint16_t objectId);
// The same on the list whose first node is *head; 0, or -1 when it cannot run
// (the data are then disposed unless flag 0x80).
int AddFrameAnimation(Handle data, const win::RECT* rect, Handle* head, uint16_t objectId);
// Nonzero while animations run: draws every frame whose time has come.
int StepFrameAnimations(win::HWND window, win::HRGN clip);
// Brings the work bitmap (a DIB handle) to that frame and draws it; -1 when
// the frames are missing or damaged.
int DrawAnimationFrame(Handle data, uint16_t frame, const win::RECT* rect, Handle work, win::HWND window,
                       uint16_t objectId, win::HRGN clip);
// Marks the object's running animations done (every object for id 0).
void FinishFrameAnimations(Handle* head, uint16_t objectId);
void KillFrameAnimations();
int AllFrameAnimationsDone();
// No unfinished animation of the object runs.
int FrameAnimationDone(uint16_t objectId);
// A device bitmap of frame 1 for the player window from the data (length
// bytes), 0 when none.
win::HBITMAP FirstFrameToBitmap(const uint8_t* data, uint32_t length);
// Rewrites the button's frame animation (the button record at objectOffset in
// the card) for the palette; the card may change its length.
void RemapFrameAnimation(Handle card, uint32_t objectOffset, win::HPALETTE palette);
// The 16-bit delta stream that turns one DIB (top-down rows) into another of
// the same size and depth into *out; 0 or -1.
int MakeFrameDelta(const uint8_t* previous, const uint8_t* next, Handle* out);

// The running list's first node (0 = none), for tests.
Handle FrameAnimationList();
void ResetFrameAnimations();
