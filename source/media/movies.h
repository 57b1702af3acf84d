// Card movies: one MovieEntry per button movie for the card visit, in a
// table handle of consecutive 36-byte entries. A file ending in ".avi" plays
// through a Video for Windows MCI window, any other through QuickTime for
// Windows' movie controller; both are child windows of the player window.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

namespace movie_entry {
constexpr uint32_t kController = 0, kMovie = 4, kBitmap = 8, kRect = 12, kFlags = 28, kObject = 32;
constexpr uint32_t kVolume = 34, kSize = 36;
// Flags.
constexpr uint32_t kControllerVisible = 0x1, kPlayAtOnce = 0x2, kOnCard = 0x4, kHideWhenDone = 0x8;
constexpr uint32_t kLoop = 0x20, kBackAndForth = 0x40, kApplyVolume = 0x80, kQuickTime = 0x100, kAvi = 0x200;
constexpr uint32_t kPanorama = 0x400, kObjectMovie = 0x800, kSoundOnly = 0x2000, kPrerolled = 0x4000;
constexpr uint32_t kFinished = 0x8000;
}  // namespace movie_entry

struct MovieEntry {
    uint32_t controller = 0;
    uint32_t movie = 0;  // the QuickTime movie, or the AVI's MCI window
    uint32_t bitmap = 0;
    win::RECT rect;
    uint32_t flags = 0;
    uint16_t objectId = 0;
    uint16_t volume = 0;
};

// The table (0 when empty).
extern Handle gMovieTable;

// After a card is drawn: starts or prepares its movies.
void StartCardMovies();
// True when the object's movie is in the table afterwards.
int OpenObjectMovie(const uint8_t* action, uint16_t objectId, int ignored, uint32_t mediaCaps);
int PlayMovie(uint16_t objectId);
int PrerollMovie(uint16_t objectId);
void DrawMoviePoster(uint16_t objectId, win::HDC hdc);
// Every movie of the card visit that shows on the card.
void DrawCardMoviePosters(win::HDC hdc);
// The poster of a movie action's file drawn in its rectangle, for a card
// drawn away from the window: the file is read and closed again, and no
// movie of the card visit is opened or touched.
void DrawActionMoviePoster(const uint8_t* action, win::HDC hdc, uint32_t mediaCaps);
// Nonzero when the pointer is over a movie and the movie set it.
int TrackMovieCursor(const win::MSG* message);
// True when the object has no movie, or it is at its end, or it loops.
int MovieDone(uint16_t objectId);
int AllMoviesDone();
int IsMovieAtEnd(const MovieEntry& entry);
// Nonzero when a movie's controller took the message.
int MoviesEvent(win::HWND window, win::UINT message, win::WPARAM wParam, win::LPARAM lParam, uint32_t mediaCaps);
void GetFirstMovie(uint32_t* movie, uint32_t* controller, win::HWND* window);
void DisposeMovie(Handle table, uint16_t objectId, int invalidate);
// 16 when the table cannot be locked.
int DisposeAllMovies(int invalidate);
// When a sound starts: the sound-only movies go.
void DisposeSoundOnlyMovies();
// Index of the object's entry (the entry in *out), or -1.
int FindMovieEntry(Handle table, uint16_t objectId, MovieEntry* out);
// The table without the object's entry (0 when that was the last).
Handle RemoveMovieEntry(Handle table, uint16_t objectId);
// A bitmap of the window under the rectangle (cut to the card).
win::HBITMAP SaveMovieScreen(win::HWND window, const win::RECT* rect);
// 1 for the controller actions a panorama swallows.
int MovieActionFilter(uint32_t controller, int16_t action, void* parameter, long refCon);

void ResetMovies();
