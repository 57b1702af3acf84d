// The movie players' start: QuickTime for Windows and Video for Windows,
// both on the platform's movie player.
#pragma once

// Movie Toolbox selector 0x0B.
int QtwEnterMovies();
// 0 when the QuickTime for Windows loader started.
int QtwLoaderStatus();
// 1 when Video for Windows is loaded.
int LoadVideoForWindows();
void UnloadVideoForWindows();

// Whether the platform's movie libraries are there, loaded at the first
// movie rather than at start-up. When they are not, an alert says which is
// missing, once a process.
bool MovieLibrariesReady();

// For tests: with false the system has neither player.
void SetMoviePlayersPresent(bool present);
void ResetMoviePlayers();
