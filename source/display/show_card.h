// Showing a card: its picture in its palette, its objects and media, the
// transition to the window; redrawing one object; which picture and palette
// a card shows.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

void ShowCard(Handle card, int16_t effect, int16_t speed, uint32_t arriving);
// Mode 1 redraws at once and decides hidden objects by the show-hidden
// flags; any other mode redraws through the transition engine.
void RedrawObject(int16_t kind, uint16_t id, uint16_t effect, uint16_t speed, int16_t mode);
void DrawCardMedia(Handle card, win::HDC hdc);
// The card's media drawn into a DC away from the window (printing, a
// module's picture of a card): the posters of all its card movies, read
// from their files, its sprites and first frames; no movie is opened.
void DrawCardMediaOffscreen(Handle card, win::HDC hdc);
void OpenMoviesAfterTransition(Handle card, win::HDC hdc);
// A new palette from the colour table of the card's picture, or 0; the
// caller deletes it.
win::HPALETTE GetCardPalette(Handle card);
// The picture that the card shows, unpacked at width x height and depth into
// a new bottom-up DIB with the card's colours. 0 with *dib set, or 0 with
// *dib 0 when the card shows no picture; -1 for a damaged picture.
int UnpackCardPictureAt(Handle card, Handle* dib, int width, int height, int depth);
// The card whose record holds the picture that this card shows.
Handle GetBackgroundCard(Handle card);
