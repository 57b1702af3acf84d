// Card movies. Filled by the movie code; until then cards have no movies.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

// After a card is drawn: starts or prepares its movies.
void StartCardMovies();
// 0 when the object's movie is open afterwards.
int OpenObjectMovie(const uint8_t* action, uint16_t objectId, int beforeTransition,
                    uint32_t mediaCaps);
void DrawMoviePoster(uint16_t objectId, win::HDC hdc);

// Nonzero when the pointer is over a movie and the movie set it.
int TrackMovieCursor(const win::MSG* message);
// Starts the object's opened movie; true when it started.
int PlayMovie(uint16_t objectId);
// True when the object has no movie, or it is at its end (or loops).
int MovieDone(uint16_t objectId);
// Nonzero when a movie's controller took the message.
int MoviesEvent(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                uint32_t mediaCaps);
int DisposeAllMovies(int invalidate);
// Before a sound plays: closes the movies that only play sound.
void DisposeSoundOnlyMovies();
