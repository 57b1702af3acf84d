#include "display/display_pending.h"

// Until their owners land: the browse tool is current, nothing is recorded
// for undo, cards have no timers, movies, sprites or frame animations, and
// the stack has no icons.
uint32_t GetCurrentTool() { return 18; }
void ClearUndo() {}
void CollectTimers() {}
void StartCardMovies() {}
int OpenObjectMovie(const uint8_t*, uint16_t, int, uint32_t) { return -1; }
void DrawMoviePoster(uint16_t, win::HDC) {}
void DrawSpriteOnCard(const uint8_t*, win::HDC) {}
win::HBITMAP FirstFrameToBitmap(const uint8_t*) { return 0; }
int DoButtonById(win::HWND, uint16_t, int) { return 0; }
Handle GetIconResource(uint16_t) { return 0; }
void InvalidateZoomNav() {}

