#include "media/movie_players.h"

int QtwEnterMovies() { return -1; }

int QtwLoaderStatus() { return -1; }

int LoadVideoForWindows() { return 0; }
