/*
 * Starts the two movie players behind one presence flag and keeps AVIFileInit paired with
 * AVIFileExit through another. The check for the movie libraries stands apart from both: it asks
 * the loader on each call and alerts only on the first failure.
 */
#include "media/movie_players.h"

#include <cstdio>
#include <string>

#include "host/alerts.h"
#include "host/mac_helpers.h"
#include "platform/movies/movie_libraries.h"
#include "platform/movies/movie_toolbox.h"
#include "platform/movies/video_for_windows.h"
#include "string_ids.h"

namespace {
bool gPlayersPresent = true;
bool gVideoForWindowsLoaded = false;
bool gLibrariesAlertShown = false;
}  // namespace

int QtwEnterMovies() { return gPlayersPresent ? qtw::EnterMovies() : -1; }

int QtwLoaderStatus() { return gPlayersPresent ? 0 : -1; }

int LoadVideoForWindows() {
    if (!gPlayersPresent) return 0;
    // However often this is called, the library is initialised once, so a single
    // UnloadVideoForWindows balances it.
    if (!gVideoForWindowsLoaded) win::AVIFileInit();
    gVideoForWindowsLoaded = true;
    return 1;
}

void UnloadVideoForWindows() {
    if (gVideoForWindowsLoaded) win::AVIFileExit();
    gVideoForWindowsLoaded = false;
}

bool MovieLibrariesReady() {
    std::string why;
    if (movies::LoadMovieLibraries(&why)) return true;
    if (!gLibrariesAlertShown) {
        gLibrariesAlertShown = true;
        char format[256] = {};
        GetIndString(kStrCannotPlayMovies, format, sizeof format);
        char text[512];
        std::snprintf(text, sizeof text, format, why.c_str());
        AlertByText(text);
    }
    return false;
}

void SetMoviePlayersPresent(bool present) { gPlayersPresent = present; }

void ResetMoviePlayers() {
    gPlayersPresent = true;
    gLibrariesAlertShown = false;
}
