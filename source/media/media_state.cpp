#include "media/media_state.h"

#include "media/frame_animation.h"
#include "media/movie_players.h"
#include "media/movies.h"
#include "media/sound_formats.h"

void ResetMediaState() {
    gSoundKitRate = 22050;
    gSoundAlertHook = nullptr;
    ResetFrameAnimations();
    ResetMovies();
    SetMoviePlayersPresent(true);
}
