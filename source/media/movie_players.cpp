#include "media/movie_players.h"

#include "platform/movies/movie_toolbox.h"
#include "platform/movies/video_for_windows.h"

namespace {
bool gPlayersPresent = true;
bool gVideoForWindowsLoaded = false;
}  // namespace

int QtwEnterMovies() { return gPlayersPresent ? qtw::EnterMovies() : -1; }

int QtwLoaderStatus() { return gPlayersPresent ? 0 : -1; }

int LoadVideoForWindows() {
    if (!gPlayersPresent) return 0;
    if (!gVideoForWindowsLoaded) win::AVIFileInit();
    gVideoForWindowsLoaded = true;
    return 1;
}

void UnloadVideoForWindows() {
    if (gVideoForWindowsLoaded) win::AVIFileExit();
    gVideoForWindowsLoaded = false;
}

void SetMoviePlayersPresent(bool present) { gPlayersPresent = present; }
