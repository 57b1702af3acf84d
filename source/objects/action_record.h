// An action record (ActionRec) of a button's action list: a 32-byte head and
// the data, followed by each other by their lengths.
#pragma once

#include <cstdint>

namespace action_record {
constexpr uint32_t kKind = 0, kRect = 4, kVolume = 4, kLength = 12, kFlags = 22;
constexpr uint32_t kHeadSize = 32, kData = 32;
constexpr uint16_t kFlagPad = 0x0200;
// Kinds.
constexpr uint16_t kModule = 51, kAnimation = 56, kLaunch = 59, kGoStack = 60, kLogo = 64;
constexpr uint16_t kSoundFile = 82, kSoundResource = 83, kMovie = 89, kLaserdisc = 119;
// Kind 130: the data is the MaskBlock of a button of shape 5 to 7.
constexpr uint16_t kButtonMask = 130;
// Kind-specific head fields.
constexpr uint32_t kModuleID = 16;                             // 51
constexpr uint32_t kLaunchOptions = 16, kLaunchFirstRef = 18;  // 59
constexpr uint32_t kSoundID = 16, kSoundFlags = 24;            // 82, 83
constexpr uint32_t kMovieOptions = 16, kMovieVolume = 20;      // 89
constexpr uint32_t kLaserFlags = 24;                           // 119
// The fields each kind converts beyond its kind and length (numbers are
// big-endian when stored), with whether it has a rectangle at 4.
struct KindSwap {
    uint16_t kind;
    bool rect;
    uint32_t swap16[5];  // 0 ends the list: no converted field sits at offset 0
    uint32_t swap32;     // 0: none
};
inline constexpr KindSwap kKindSwaps[] = {
    {kModule, true, {2, 16, 22}, 0},
    {kAnimation, true, {22}, 0},
    {kLaunch, true, {2, 16, 22}, kLaunchFirstRef},
    {kGoStack, true, {2, 22}, 0},
    {kLogo, true, {2, 22}, 0},
    {kSoundFile, false, {4, 16, 22, 24}, 0},
    {kSoundResource, false, {4, 16, 22, 24}, 0},
    {kMovie, true, {2, 20, 22}, kMovieOptions},
    {kLaserdisc, true, {2, 18, 20, 22, 24}, 0},
    {129, true, {2, 22}, 0},
    // The mask's width and height; its x and y are cleared on load.
    {kButtonMask, false, {22, 32, 34}, 0},
};
constexpr uint32_t kButtonMaskX = 36, kButtonMaskY = 38, kButtonMaskMinSize = 40;
constexpr uint16_t kLaunchClosePlayer = 0x4000;
// Kind 89 option word: the movie shows on the card; only after the
// transition.
constexpr uint16_t kMovieOnCard = 0x04, kMovieAfterTransition = 0x400;
}  // namespace action_record

// The data of a kind 56 action that is not a sprite record: a frame
// animation, from the start of the data.
namespace frame_anim_head {
// Seven u16 from 0 to 12.
constexpr uint32_t kSize = 14, kItemCount = 8, kOptions = 12, kFirstItem = 18;
// Each item: a u16 at 0 and its u32 length at 8.
constexpr uint32_t kItemLength = 8, kItemHeadSize = 12;
inline constexpr uint32_t kSwap16[] = {0, 2, 4, 6, kItemCount, 10, kOptions};
constexpr uint16_t kOptionShowFirstFrame = 0x02, kOptionUnclipped = 0x40;
}  // namespace frame_anim_head
