#include "media/sprite_host.h"

// No sprite is rebuilt yet, so the card is drawn without it.
void DrawSpriteOnCard(const uint8_t*, win::HDC) {}

int IsSpriteData(Handle) { return 0; }
int PlaySpriteAction(Handle data, uint16_t) {
    DisposeHandle(data);
    return 0;
}
void AnimTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {}
void SpriteIdle() {}
int IsSpriteRunning(uint16_t) { return 0; }
void KillSprites() {}
