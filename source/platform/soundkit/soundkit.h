// The sound kit: the closed sound library the player loads at run time,
// under the names and records the player calls it by, and the one mixer of
// the process, which also plays streamed sources (movie sound).
//
// The kit counts as loaded from its first call until dws_Kill, and loads
// again at the next call; while it cannot be loaded (soundkit::testing::
// SetKitMissing) every dws_ call answers 0.
//
// Its sound format (what dws_WAV2DWD writes): a 12-byte little-endian
// header, u32 rate, u16 channels (1 or 2), u16 bits (8 or 16), u32 frames,
// then the frames as in a WAV (8-bit unsigned, 16-bit signed little-endian).
//
// Output is always 44100 Hz, 16-bit stereo. An 8-bit sample u sounds as
// (u - 128) x 256, mono goes to both sides, each side is scaled by
// min(volume, 254) / 254 (254 without the volume flag) and the sum of all
// sounds is clamped. The kit's rate R is the class the settings' size
// factor names (at least 256: 44100, at least 16: 22050, else 11025). With
// the pitch flag a sound advances 256 / pitch source frames per frame at R,
// without it it plays at its own rate; between source frames the nearest
// earlier one holds.
//
// Time is the platform clock's. A sound starts at the clock time of its
// dws_DPlay, one that follows another right after it. Once its last frame
// is due, the first kit call posts its notify message (wParam the sound
// number, lParam 1) to its window, and a query answers the number 0.
//
// Headless, the mix goes to the recorder (win::headless::RecordedAudio):
// from detection on it holds every frame up to the clock's now. On the
// desktop an SDL audio device pulls the mix; without a device detection
// answers 0.
#pragma once

#include <cstddef>
#include <cstdint>

// Records, little-endian, at these offsets.
namespace soundkit {

constexpr size_t kDetectSize = 16;    // u32 at 8: playback rate, filled by detection
constexpr size_t kSettingsSize = 16;  // u32 at 0; u32 at 8: size factor; u16 at 12: sounds
constexpr size_t kPlaySize = 48;
constexpr size_t kDwdHeaderSize = 12;

// The play record.
constexpr size_t kPlayFlags = 0;    // u32
constexpr size_t kPlaySound = 4;    // u32: the global memory block (its id) holding the sound
constexpr size_t kPlayCount = 8;    // u16
constexpr size_t kPlayAfter = 12;   // u16: the sound this one follows
constexpr size_t kPlayNumber = 14;  // u16: the kit's number of the sound
constexpr size_t kPlayLeft = 16;    // u16 volumes
constexpr size_t kPlayRight = 18;
constexpr size_t kPlayPitch = 20;    // u16, 256 unchanged
constexpr size_t kPlayWindow = 24;   // u32 window to notify
constexpr size_t kPlayMessage = 28;  // u32 notify message

constexpr uint32_t kFlagSound = 0x80000000u;
constexpr uint32_t kFlagCount = 0x40000000u;
constexpr uint32_t kFlagAfter = 0x10000000u;
constexpr uint32_t kFlagNumber = 0x08000000u;
constexpr uint32_t kFlagVolumes = 0x06000000u;
constexpr uint32_t kFlagPitch = 0x01000000u;
constexpr uint32_t kFlagNotify = 0x00800000u;

// dws_ErrNo.
enum Error : int {
    kErrNone = 0,
    kErrNotStarted = 1,
    kErrAlreadyStarted = 2,
    kErrBadRecord = 3,
    kErrBadWave = 4,
    kErrBadSound = 5,
    kErrTooManySounds = 6,
    kErrNoDevice = 7,
    kErrNoSuchSound = 8,
};

constexpr int kOutputRate = 44100;
constexpr int kMaxSounds = 32;

// Streamed sources: sound that arrives as it is decoded (a movie's). A
// source plays the frames pushed to it in order, from the time they are
// pushed or right after those still queued; when it runs dry it is silent
// until the next push. The output (and the recorder) lives while any source
// is open, whatever dws_Kill does; sources are not scaled by volume.
//   OpenStream(rate, channels): a source id (nonzero), or 0 when the rate is
//     0, channels is not 1 or 2, there is no output device, or 8 are open.
//   PushStream(id, frames, count): appends count frames of 16-bit native
//     samples, interleaved when stereo; false for an unknown id.
//   QueuedStreamFrames(id): the pushed frames not played yet.
//   CloseStream(id): stops the source at once and forgets what it queued.
// They belong to the player's thread, as the dws_ calls do.
uint32_t OpenStream(uint32_t rate, int channels);
bool PushStream(uint32_t id, const int16_t* frames, size_t count);
size_t QueuedStreamFrames(uint32_t id);
void CloseStream(uint32_t id);

// Live sources: a synthesizer whose frames (44100 Hz, 16-bit interleaved
// stereo) are asked for as the mix reaches them and added to it, from the
// time it is added until it is removed; not scaled by volume. render runs
// with the mixer's lock held (on the device's thread on the desktop) and
// writes exactly count frames.
//   AddLiveSource(render, context): an id (nonzero), or 0 without an
//     output device.
//   SyncLiveSources(): the mix is brought up to the clock's now (headless:
//     into the recorder), so that what a source is told next sounds from
//     now on.
//   RemoveLiveSource(id): the source is silent from the time of the call.
using LiveRender = void (*)(void* context, int16_t* frames, size_t count);
uint32_t AddLiveSource(LiveRender render, void* context);
void SyncLiveSources();
void RemoveLiveSource(uint32_t id);

namespace testing {
// The kit as at process start: not loaded, nothing playing, no sources, no
// switches set, the recorder's time not begun.
void ResetSoundKit();
// The kit's library cannot be loaded while set.
void SetKitMissing(bool missing);
// dws_Init fails (error kErrNoDevice); dws_DPlay refuses every sound.
void SetInitFails(bool fails);
void SetPlayRefused(bool refused);
// How often the kit was loaded, and whether it is now.
int LoadCount();
bool Loaded();
// Sounds the kit holds now (playing or waiting for their predecessor).
int SoundsHeld();
// Mixes the next count frames as the output device would, into out
// (interleaved stereo), without the clock.
void MixNext(int16_t* out, size_t count);
}  // namespace testing

}  // namespace soundkit

// The kit's calls. Each answers 0 while the kit cannot be loaded.
extern "C" {
// Nonzero when sound can be played; fills the playback rate (22050).
int dws_DetectHardWare(uint8_t* detect);
// Nonzero when the kit started; error kErrAlreadyStarted when it had.
int dws_Init(const uint8_t* detect, const uint8_t* settings);
// Stops every sound and unloads the kit.
int dws_Kill();
// *length is the WAV's length. With out null: nonzero and *length the size
// the kit's form needs; else the WAV converted into out (that size).
int dws_WAV2DWD(const uint8_t* wav, uint32_t* length, uint8_t* out);
// Nonzero when the sound was taken; its number goes to byte 14.
int dws_DPlay(uint8_t* play);
// With the number at 14: leaves it while the sound plays, else writes 0.
int dws_DGetInfo(uint8_t* play, uint8_t* reserved);
// With the number at 14: that sound's volumes from 16 and 18.
int dws_DSetInfo(uint8_t* play, uint8_t* reserved);
// Stops and forgets the sound, without its notice.
int dws_DDiscard(uint16_t sound);
int dws_Update();
int dws_ErrNo();
}
