#include "media/movies.h"

// No movie opens yet: the answer is a failure, so the card draws no poster.
void StartCardMovies() {}
int OpenObjectMovie(const uint8_t*, uint16_t, int, uint32_t) { return -1; }
void DrawMoviePoster(uint16_t, win::HDC) {}

int TrackMovieCursor(const win::MSG*) { return 0; }
int PlayMovie(uint16_t) { return 0; }
int MovieDone(uint16_t) { return 1; }
int MoviesEvent(win::HWND, win::UINT, win::WPARAM, win::LPARAM, uint32_t) { return 0; }
int DisposeAllMovies(int) { return 0; }
void DisposeSoundOnlyMovies() {}
