// Inside the sound kit: the mixer the kit's calls and the output share, and
// the output device. The mixer's state is guarded by its lock, since the
// desktop's device pulls frames on its own thread; nothing else is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/soundkit/soundkit.h"
#include "platform/win/win_types.h"

namespace soundkit {

struct Voice {
    uint16_t number = 0;
    uint16_t follows = 0;  // the sound this one waits for, while it is held
    uint64_t start = 0;    // output frame of its first frame (when it follows none)
    bool begun = false;    // some of it was mixed
    int channels = 1;
    uint32_t frames = 0;
    std::vector<int16_t> samples;
    // Source frames per output frame: step / per; length output frames.
    uint64_t step = 1, per = 1;
    uint64_t length = 0;
    int left = 254, right = 254;
    bool notify = false;
    win::HWND window = 0;
    win::UINT message = 0;
};

struct Stream {
    uint32_t id = 0;
    int channels = 1;
    uint32_t rate = 0;
    std::vector<int16_t> queue;
    size_t head = 0;        // next frame to play
    uint64_t fraction = 0;  // towards the frame after it, in 1/44100 of a source frame
};

struct Live {
    uint32_t id = 0;
    LiveRender render = nullptr;
    void* context = nullptr;
};

struct Mixer {
    std::mutex lock;
    std::vector<Voice> voices;
    std::vector<Stream> streams;
    std::vector<Live> lives;
    std::vector<int16_t> liveFrames;
    uint64_t position = 0;  // the output frame mixed next
    std::vector<int32_t> sums;
};

Mixer& TheMixer();

// With the lock held. The output frame a voice's first frame goes to: a
// voice that waits for another starts where that one ends; one that has
// not begun and whose time has been mixed past starts now.
uint64_t StartOf(const Mixer& m, const Voice& v);
// Mixes count frames from m.position (not moving it) into out.
void Mix(Mixer& m, int16_t* out, size_t count);
// The voice's samples and timing from the kit's form; false for a bad one.
bool LoadVoice(const uint8_t* dwd, size_t size, uint32_t rateClass, uint16_t pitch, bool pitched, Voice* v);
// Forgets the voice at index i, ended at frame `at`; those waiting for it
// start there.
void ForgetVoice(Mixer& m, size_t i, uint64_t at);

// The callback's side: mixes the next count frames and moves on.
void Pull(int16_t* out, size_t count);

// The desktop's output device (soundkit_sdl.cpp; absent without it).
namespace device {
// A device can be opened now.
bool Works();
// Starts pulling (Pull) on the device's own thread; true when it runs.
bool Open();
// Never with the mixer's lock held: it waits for the device's thread.
void Close();
bool IsOpen();
}  // namespace device

}  // namespace soundkit
