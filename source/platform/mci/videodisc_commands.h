// The serial command set of the laserdisc players that the videodisc driver
// drives, written once: the driver builds its commands from this table and
// the test player answers by it. A command is an optional zero-padded
// number, two letters and a carriage return; the player answers each with
// one line ended by a carriage return: "R" when done, "Enn" when refused
// (nn its error number), or the value a query asks for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace videodisc {

constexpr char kLineEnd = '\r';
// The longest answer line a player may give, its carriage return not
// counted; a longer one is a fault of the line.
constexpr size_t kMaxAnswer = 32;

enum class Code {
    QueryMode,
    QueryDisc,
    QueryFrame,
    QueryTime,
    QueryChapter,
    FrameMode,
    TimeMode,
    ChapterMode,
    Search,
    StopMarker,
    Speed,
    Play,
    ForwardAtSpeed,
    ReverseAtSpeed,
    Still,
    StepForward,
    StepReverse,
    ScanForward,
    ScanReverse,
    DoorOpen,
    SpinUp,
    Audio,
    Video,
    KeyLock,
    Index,
};

struct CommandText {
    Code code;
    const char* letters;  // after the number
    int digits;           // the number's width; 0: the command takes none
    const char* answer;   // the form of the player's answer
};

// In Code's order.
inline constexpr CommandText kCommands[] = {
    {Code::QueryMode, "?P", 0, "Pnn"},     // the mode, nn one of PlayerMode
    {Code::QueryDisc, "?D", 0, "Dpk"},     // p: 1 a disc is in, 0 none; k: 0 CAV, 1 CLV, X other
    {Code::QueryFrame, "?F", 0, "nnnnn"},  // the frame number
    {Code::QueryTime, "?T", 0, "hmmss"},   // the time: hours, minutes, seconds
    {Code::QueryChapter, "?C", 0, "nn"},   // the chapter number
    {Code::FrameMode, "FR", 0, "R"},       // addresses are frame numbers
    {Code::TimeMode, "TM", 0, "R"},        // addresses are times, hmmss
    {Code::ChapterMode, "CH", 0, "R"},     // addresses are chapters
    {Code::Search, "SE", 5, "R"},          // find the address and hold it (answered when found)
    {Code::StopMarker, "SM", 5, "R"},      // the next play stops at the address
    {Code::Speed, "SP", 3, "R"},           // speed of the plays at speed: fields a second, 60 normal
    {Code::Play, "PL", 0, "R"},            // play forward at normal speed
    {Code::ForwardAtSpeed, "MF", 0, "R"},  // play forward at the set speed
    {Code::ReverseAtSpeed, "MR", 0, "R"},  // play backward at the set speed
    {Code::Still, "ST", 0, "R"},           // hold the picture (pause)
    {Code::StepForward, "SF", 0, "R"},     // one frame on, held
    {Code::StepReverse, "SR", 0, "R"},     // one frame back, held
    {Code::ScanForward, "NF", 0, "R"},     // scan forward
    {Code::ScanReverse, "NR", 0, "R"},     // scan backward
    {Code::DoorOpen, "OP", 0, "R"},        // open the door: eject
    {Code::SpinUp, "SA", 0, "R"},          // spin the disc up
    {Code::Audio, "AD", 1, "R"},           // channels on: 0 none, 1 left, 2 right, 3 both
    {Code::Video, "VD", 1, "R"},           // picture: 0 off, 1 on
    {Code::KeyLock, "KL", 1, "R"},         // front-panel keys: 0 free, 1 locked
    {Code::Index, "DS", 1, "R"},           // index display: 0 off, 1 on
};

constexpr bool TableInOrder() {
    for (size_t i = 0; i < sizeof kCommands / sizeof kCommands[0]; ++i)
        if (size_t(kCommands[i].code) != i) return false;
    return true;
}
static_assert(TableInOrder());

// The modes that "?P" answers.
enum PlayerMode {
    kModeDoorOpen = 0,
    kModeParked = 1,
    kModeSettingUp = 2,
    kModeUnloading = 3,
    kModePlaying = 4,
    kModeStill = 5,
    kModePaused = 6,
    kModeSearching = 7,
    kModeScanning = 8,
    kModeAtSpeed = 9,
};

inline const CommandText& Command(Code code) { return kCommands[size_t(code)]; }

// The command's line: the number (for a command that takes one; cut to its
// width), the letters, the carriage return.
inline std::string CommandLine(Code code, uint32_t number = 0) {
    const CommandText& c = Command(code);
    std::string line;
    if (c.digits > 0) {
        line.assign(size_t(c.digits), '0');
        for (int i = c.digits - 1; i >= 0; --i, number /= 10) line[size_t(i)] = char('0' + number % 10);
    }
    line += c.letters;
    line += kLineEnd;
    return line;
}

}  // namespace videodisc
