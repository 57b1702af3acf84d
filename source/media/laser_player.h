// Laserdisc players: a button's laserdisc action plays a passage of a
// videodisc on a player driven through the media control interface as a
// "videodisc" device. The action keeps its settings as the player command
// texts of the authoring program; the numbers are read out of them and sent
// as MCI commands. A small current-player record survives between actions;
// each action builds a working LaserPlayer from its data and that state.
#pragma once

#include <cstdint>

#include "host/handles.h"
#include "platform/win/win_types.h"

// The laserdisc action (kind 119), offsets from the start of the action.
namespace laser_action {
constexpr uint32_t kRect = 4, kFlags = 24;
constexpr uint32_t kStartText = 32, kSpeedDigits = 33, kAudioDigit = 38, kStartDigits = 41;
constexpr uint32_t kEndText = 64, kEndDigits = 65, kUnitsText = 75, kUnits = 76;
constexpr uint32_t kTextSize = 32;
// The length the writer gives it, and the least that holds its two texts.
constexpr uint32_t kSize = 96;
constexpr uint16_t kOverlay = 0x1, kVideoOnly = 0x2;
}  // namespace laser_action

// The working record, 178 bytes in a handle, in host order; its first 16
// bytes are the current player's state.
namespace laser_player {
constexpr uint32_t kSize = 178, kStateSize = 16;
constexpr uint32_t kFlags = 0, kState = 2, kNumber = 4, kDevice = 6, kPosition = 10, kDiscKind = 14;
constexpr uint32_t kActionFlags = 18, kStartText = 20, kEndText = 52, kVideoRect = 84;
constexpr uint32_t kIndexText = 100, kAudioText = 105, kSpeedText = 110, kUnits = 117, kZero = 124, kTemplates = 146;
// Flags.
constexpr uint16_t kFromAction = 0x1, kDefault = 0x4, kActive = 0x8, kChapters = 0x10, kBackwards = 0x20;
constexpr uint16_t kStatusRead = 0x40, kDiscIn = 0x80, kDeviceOpen = 0x200, kNoPlayer = 0x400;
// States.
constexpr uint16_t kOpen = 0, kParked = 1, kNotReady = 3, kPlaying = 4, kStopped = 5, kPaused = 6, kSeeking = 7;
// Disc kinds.
constexpr uint8_t kFramesDisc = '0', kTimeDisc = '1', kUnknownDisc = 'X';
constexpr uint16_t kDefaultNumber = 60;
}  // namespace laser_player

// SendLaserCommand's commands.
enum LaserCommand {
    kLaserOpen = 0,
    kLaserStatus = 1,
    kLaserUnits = 2,
    kLaserNumber = 3,
    kLaserAudio = 4,
    kLaserSeek = 5,
    kLaserPlayTo = 6,
    kLaserPause = 7,
    kLaserPause2 = 8,
    kLaserEject = 9,
    kLaserEject2 = 10,
    kLaserSpin = 11,
    kLaserStep = 12,
    kLaserScan = 13,
    kLaserVideo = 14,
    kLaserNothing = 15,
    kLaserPosition = 16,
    kLaserPositionDigits = 17,
    kLaserTrack = 18,
    kLaserIndex = 19,
    kLaserPlay = 20,
    kLaserNothing2 = 21,
    kLaserNoPlayer = 22,
    kLaserNothing3 = 23,
    kLaserClose = 24,
};

// The current player (16 bytes; 0 = none) and the video overlay rectangle.
extern Handle gLaserPlayer;
extern win::RECT gOverlayRect;

// One command for the working record: 0 on success, an MCI error, or 1 for
// a missing record. Text commands take a zero-ended text, one-character
// commands a text whose first character counts, the value commands (16, 17,
// 18) a uint32_t out; the rest none. While the record has flag 0x400 every
// command does nothing and succeeds.
int SendLaserCommand(int command, void* argument, Handle player);

// Plays the passage the laserdisc action names; length is the action's
// entry length, and an entry too short for its fields is refused. 0 on
// success.
int PlayLaserSequence(win::HWND window, const uint8_t* action, uint32_t length);
// Pauses an active passage; 0 when nothing was active or it paused.
int StopLaserPlayer();
// Closes the player's device through a copy of the current state.
int CloseLaserPlayer();
// Forgets the current player.
void DisposeLaserPlayer();

// An empty rectangle also clears the overlay's cursor flag; null empties.
void SetOverlayRect(const win::RECT* rect);
// Nonzero when the overlay took the click (only with capability bit 3).
int ForwardOverlayClick(uint32_t caps, win::HWND window, win::UINT message, int x, int y);
void TrackOverlayCursor(const win::MSG* message, uint32_t caps);

void ResetLaserPlayer();
