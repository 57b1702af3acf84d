// Services of other parts of the system that card display calls and that
// are still being written: the zoom view, the tool state, undo, automatic
// timers, card movies, sprites and frame animations, the active text
// field. Same names and signatures as their owners will give them; each
// goes away when its owner lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/handles.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "platform/win/win_types.h"

// Tool state: 18 is the browse tool.
uint32_t GetCurrentTool();
// Undo record.
void ClearUndo();
// Automatic timers of the shown card.
void CollectTimers();
// Card movies.
void StartCardMovies();
int OpenObjectMovie(const uint8_t* action, uint16_t objectId, int beforeTransition,
                    uint32_t mediaCaps);
void DrawMoviePoster(uint16_t objectId, win::HDC hdc);
// Sprites and frame animations drawn with the card.
void DrawSpriteOnCard(const uint8_t* spriteData, win::HDC hdc);
win::HBITMAP FirstFrameToBitmap(const uint8_t* action);
// Running a button's actions.
int DoButtonById(win::HWND window, uint16_t id, int mode);

// Icons.
Handle GetIconResource(uint16_t id);


// Player shell, alerts, stack services.
void UngroupCard(Handle card);
void FlushCard(int arriving);
void StopLaserPlayer();
Handle GetResource(uint32_t type, uint16_t id);
void ReleaseResource(Handle h);
void InvalidateZoomNav();
