/*
 * Two sound globals are set here directly, and the rest is put back by each media module's own
 * reset, called in turn with no result to check.
 */
#include "media/media_state.h"

#include "media/capture_window.h"
#include "media/camera.h"
#include "media/frame_animation.h"
#include "media/laser_player.h"
#include "media/movie_players.h"
#include "media/movies.h"
#include "media/sound_formats.h"
#include "media/sound_player.h"
#include "media/twain_acquire.h"

void ResetMediaState() {
    gSoundKitRate = 22050;
    gSoundAlertHook = nullptr;
    ResetSoundPlayer();
    ResetFrameAnimations();
    ResetMovies();
    ResetMoviePlayers();
    ResetLaserPlayer();
    ResetCaptureWindow();
    ResetTwainAcquire();
    ResetCameraState();
}
