#include "media/sprite_host.h"

// No sprite is rebuilt yet, so the card is drawn without it.
void DrawSpriteOnCard(const uint8_t*, win::HDC) {}

// No sprite runs yet, so the stage has nothing to step.
void SpriteIdle() {}
void AnimTimerProc(win::HWND, win::UINT, win::UINT_PTR, win::DWORD) {}
