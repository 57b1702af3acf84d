// The services card display calls: those of the other parts (included), and
// stand-ins for those still being written (the tool state, undo, automatic
// timers, card movies, sprites and frame animations, button actions, icons,
// the zoom navigator), under the names their owners will give them; each
// stand-in goes away when its owner lands.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/handles.h"
#include "display/dib_card.h"
#include "display/dib_gdi.h"
#include "display/palette.h"
#include "display/zoom_view.h"
#include "document/background_groups.h"
#include "document/card_navigation.h"
#include "document/resource_store.h"
#include "host/alerts.h"
#include "host/player_globals.h"
#include "host/player_shell.h"
#include "host/player_startup.h"
#include "media/laser_player.h"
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

// Zoom navigator.
void InvalidateZoomNav();
