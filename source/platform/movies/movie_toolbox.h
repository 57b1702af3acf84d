// QuickTime for Windows on the movie player: the Movie Toolbox and movie
// controller calls the system makes, under names that say what each does.
// Movies and controllers are 32-bit ids; a controller is a child window of
// the given window that shows the movie in its rectangle, with the play bar
// while the controller is visible. Times count the movie's time scale (600
// a second).
#pragma once

#include <cstdint>
#include <vector>
#include "platform/win/win_types.h"

namespace qtw {

using Movie = uint32_t;
using MovieController = uint32_t;
using UserData = uint32_t;
using PicHandle = uint32_t;
using Fixed = int32_t;  // 16.16
constexpr Fixed kFixedOne = 0x10000;
constexpr int32_t kTimeScale = 600;
constexpr int16_t kFileNotFound = -43, kNotAMovie = -2048;

// Controller actions.
constexpr int16_t mcActionPlay = 8, mcActionGoToTime = 12, mcActionSetVolume = 14, mcActionSetLooping = 21;
constexpr int16_t mcActionStep = 18, mcActionSetClip = 25;
// Controller creation flags; information flags.
constexpr long mcNotVisible = 8;
constexpr long mcInfoHasSound = 32;

struct TimeRecord {
    int64_t value = 0;
    int32_t scale = kTimeScale;
    uint32_t base = 0;
};

// 1 for a controller action the filter swallows.
using ActionFilter = int (*)(MovieController controller, int16_t action, void* parameter, long refCon);

int16_t EnterMovies();
void ExitMovies();
int16_t OpenMovieFile(const char* path, int16_t* fileRef, int8_t permission);
int16_t NewMovieFromFile(Movie* movie, int16_t fileRef, int16_t* resId, char* name, int16_t flags, uint8_t* changed);
int16_t CloseMovieFile(int16_t fileRef);
void DisposeMovie(Movie movie);
UserData GetMovieUserData(Movie movie);
int16_t CountUserDataType(UserData data, uint32_t type);
// Item index (from 1) of the type into out (its whole size in *size); 0 or
// -1 when there is none.
int16_t GetUserData(UserData data, std::vector<uint8_t>* out, uint32_t type, int32_t index);
void GetMovieBox(Movie movie, win::RECT* box);
void SetMovieActive(Movie movie, bool active);
bool GetMovieActive(Movie movie);
int32_t GetMovieDuration(Movie movie);
Fixed GetMoviePreferredRate(Movie movie);
int32_t GetMovieTimeScale(Movie movie);
int16_t PrerollMovie(Movie movie, int32_t time, Fixed rate);
// The picture of the movie at a time; the poster picture (its first).
PicHandle GetMoviePict(Movie movie, int32_t time);
PicHandle GetMoviePosterPict(Movie movie);
// Global memory holding a packed 32-bit DIB of the picture.
win::HGLOBAL PictureToDIB(PicHandle picture);
void KillPicture(PicHandle picture);
// The palette 8-bit displays show the movie in.
void SetMoviePalette(Movie movie, win::HPALETTE palette);

MovieController NewMovieController(Movie movie, const win::RECT* rect, long flags, win::HWND window);
void DisposeMovieController(MovieController controller);
long MCDoAction(MovieController controller, int16_t action, void* parameter);
long MCGetControllerBoundsRect(MovieController controller, win::RECT* bounds);
long MCGetControllerInfo(MovieController controller, long* flags);
int32_t MCGetCurrentTime(MovieController controller, int32_t* scale);
long MCGetVisible(MovieController controller);
long MCIdle(MovieController controller);
long MCIsPlayerEvent(MovieController controller, win::HWND window, win::UINT message, win::WPARAM wParam,
                     win::LPARAM lParam);
long MCSetActionFilter(MovieController controller, ActionFilter filter, long refCon);
long MCSetVisible(MovieController controller, bool visible);
// The controller's window (0 for none), for the window picture.
win::HWND MCGetWindow(MovieController controller);

// Whether a player component of that type and subtype exists (none for
// virtual reality movies).
bool HasComponent(uint32_t type, uint32_t subType);

}  // namespace qtw
