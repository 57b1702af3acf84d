// The desktop's output device: an SDL audio device at 44100 Hz 16-bit
// stereo whose callback pulls the mix. The callback runs on SDL's thread
// and touches nothing but the mixer, under its lock.
#include <SDL.h>

#include <cstdio>

#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkit_internal.h"

namespace soundkit::device {

namespace {

SDL_AudioDeviceID gDevice = 0;

void Callback(void*, Uint8* stream, int bytes) {
    Pull(reinterpret_cast<int16_t*>(stream), size_t(bytes) / (2 * sizeof(int16_t)));
}

SDL_AudioDeviceID OpenDevice() {
    if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = kOutputRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = Callback;
    // SDL converts when the device wants another form.
    return SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
}

}  // namespace

bool Works() {
    if (gDevice) return true;
    const SDL_AudioDeviceID trial = OpenDevice();
    if (!trial) {
        // The player tells the person there is no sound; this says why.
        const char* driver = SDL_GetCurrentAudioDriver();
        std::fprintf(stderr, "no sound: SDL could not open an audio device (driver %s): %s\n", driver ? driver : "none",
                     SDL_GetError());
        return false;
    }
    SDL_CloseAudioDevice(trial);
    return true;
}

bool Open() {
    if (gDevice) return true;
    gDevice = OpenDevice();
    if (!gDevice) return false;
    SDL_PauseAudioDevice(gDevice, 0);
    return true;
}

void Close() {
    if (!gDevice) return;
    SDL_CloseAudioDevice(gDevice);
    gDevice = 0;
}

bool IsOpen() { return gDevice != 0; }

}  // namespace soundkit::device
