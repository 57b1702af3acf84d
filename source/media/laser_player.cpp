/*
 * Drives a videodisc player through MCI and tracks the mouse over the video overlay. Unless the
 * action is video-only, PlayLaserSequence stops an active passage, SetupLaserPlayer opens and
 * positions the device, and PlayLaserSegment starts playback. Commands work on a temporary record
 * built by NewLaserPlayer, and KeepState copies its first 16 bytes back to gLaserPlayer, so the
 * next action finds the open device and last position. Set-up order matters: status finds the disc
 * kind, units need that kind, and a seek needs the units. The overlay functions share
 * gOverlayRect, which PlayLaserSegment sets or empties.
 */
#include "media/laser_player.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "host/alerts.h"
#include "host/rects.h"
#include "host/window_helpers.h"
#include "media/capture_window.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/mci/mci.h"
#include "platform/win/controls/cursors.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "string_ids.h"

namespace lp = laser_player;
namespace la = laser_action;

// Holds only the 16 state bytes, so it is too short for SendLaserCommand, which refuses records
// under 178 bytes. Code that wants to command the device first makes a working copy with
// NewLaserPlayer.
Handle gLaserPlayer = 0;
win::RECT gOverlayRect{};

namespace {

// Negative, so it cannot be mistaken for an MCI error code or for the 1 that SendLaserCommand
// returns for a missing record.
constexpr int kFailed = -1;
// The text commands sent with mciSendString spell out this same device name, so a change here has
// to be made in those strings too.
constexpr char kDeviceType[] = "videodisc";
// The player command templates of the authoring program, carried in the
// record and never sent; the last is the units' counted text.
constexpr char kTemplates[32] = {'0', '6',  '0', 'S', 'P', '\r', '3', 'A', 'D', '\r', '0', '0', '0',  '0', '0', 'S',
                                 'E', '\r', '0', '0', '0', '0',  '0', 'S', 'M', '\r', 'P', 'L', '\r', 2,   'F', 'R'};
constexpr uint32_t kMaxMove = 500;  // a shorter move of a busy player shows no wait cursor

// 1 while the capture window's class carries the tool cursor. TrackOverlayCursor compares it with
// the mouse position so that the class is changed only on entering or leaving.
int gOverlayCursor = 0;
// Continue in alert 2278: the passage that asked goes on without a player.
// It lasts for that passage only, never in the current player.
bool gPassageWithoutPlayer = false;

// Fields are reached by byte offset because the layout is packed: kDevice lies at 6 and kPosition
// at 10, neither a multiple of 4, so a plain uint32_t pointer would be misaligned.
uint16_t Get16(const uint8_t* r, uint32_t at) { return GetNative16(r + at); }
uint32_t Get32(const uint8_t* r, uint32_t at) { return GetNative32(r + at); }
void Put16(uint8_t* r, uint32_t at, uint16_t v) { PutNative16(r + at, v); }
void Put32(uint8_t* r, uint32_t at, uint32_t v) { PutNative32(r + at, v); }

// The leading digits of a zero-ended text, at most max of them; a value
// beyond 32 bits stays at the largest.
bool DigitValue(const char* text, size_t max, uint32_t* value) {
    // With v capped at UINT32_MAX after each digit, v * 10 + 9 still fits 64 bits, so the product
    // cannot wrap before std::min caps it.
    uint64_t v = 0;
    size_t n = 0;
    // The count is tested before the character, so nothing past max is read. "00150" runs through
    // 0, 0, 1, 15 and 150.
    for (; text && n < max && text[n] >= '0' && text[n] <= '9'; ++n)
        v = std::min<uint64_t>(v * 10 + uint64_t(text[n] - '0'), UINT32_MAX);
    *value = uint32_t(v);
    // False means null, empty or no leading digit, with *value set to 0. Callers need the
    // difference: kLaserNumber then takes its default, and kLaserPlayTo plays without an end
    // point.
    return n > 0;
}

// hhmmss digits as an MCI time.
win::DWORD DigitsToTime(uint32_t v) { return win::MCI_MAKE_HMS(v / 10000, v / 100 % 100, v % 100); }

// A field of the action as a zero-ended text: its bytes up to the first
// that is not a digit; the digits are read only within the field.
struct Field {
    // Zero-filled, and the loop stops after seven characters, so the text is zero-ended whatever
    // size is asked for.
    char text[8] = {};
    Field(const uint8_t* action, uint32_t at, uint32_t size) {
        for (uint32_t i = 0; i < size && i + 1 < sizeof text && action[at + i] >= '0' && action[at + i] <= '9'; ++i)
            text[i] = char(action[at + i]);
    }
};

// Asks the device for one status item and waits for the answer. On an error *value is 0, so a
// caller never sees an unset number.
win::MCIERROR Status(win::MCIDEVICEID device, win::DWORD item, win::DWORD_PTR* value) {
    win::MCI_STATUS_PARMS s;
    s.dwItem = item;
    win::MCIERROR e =
        win::mciSendCommand(device, win::MCI_STATUS, win::MCI_STATUS_ITEM | win::MCI_WAIT, win::DWORD_PTR(&s));
    *value = e ? 0 : s.dwReturn;
    return e;
}

// Switches one channel, or both with MCI_SET_AUDIO_ALL. Playing a single side therefore takes two
// calls, one for each channel.
win::MCIERROR SetAudio(win::MCIDEVICEID device, win::DWORD channel, bool on) {
    win::MCI_SET_PARMS s;
    s.dwAudio = channel;
    return win::mciSendCommand(device, win::MCI_SET,
                               win::MCI_SET_AUDIO | (on ? win::MCI_SET_ON : win::MCI_SET_OFF) | win::MCI_WAIT,
                               win::DWORD_PTR(&s));
}

// Translates an MCI mode to the record's own state number. A mode not listed here becomes kOpen,
// the same value kLaserStatus writes before it asks.
uint16_t StateOfMode(win::DWORD mode) {
    switch (mode) {
    case win::MCI_MODE_NOT_READY: return lp::kNotReady;
    case win::MCI_MODE_STOP: return lp::kStopped;
    case win::MCI_MODE_PLAY: return lp::kPlaying;
    case win::MCI_MODE_SEEK: return lp::kSeeking;
    case win::MCI_MODE_PAUSE: return lp::kPaused;
    case win::MCI_VD_MODE_PARK: return lp::kParked;
    default: return lp::kOpen;
    }
}

char Argument(const void* argument) { return argument ? *static_cast<const char*>(argument) : 0; }

// A position as the player takes it: on a time disc (not in chapters) the
// digits are hours, minutes and seconds.
win::DWORD Target(const uint8_t* r, uint32_t digits) {
    // On a time disc 12345 becomes 1 hour, 23 minutes, 45 seconds packed as HMS. With kChapters
    // set, the same digits go out unchanged as a chapter number. The flag must match the time
    // format last set on the device, which kLaserUnits sees to.
    const bool time = r[lp::kDiscKind] == lp::kTimeDisc && !(Get16(r, lp::kFlags) & lp::kChapters);
    return time ? DigitsToTime(digits) : digits;
}

// Carries out one command on the bytes of a locked working record. It does not look at kNoPlayer,
// which SendLaserCommand tests; CloseOpenedDevice and CloseLaserPlayer call it directly, so that
// flag cannot keep a device from being closed.
int Command(int command, void* argument, uint8_t* r) {
    using namespace win;
    uint16_t flags = Get16(r, lp::kFlags);
    // Read once on entry. After kLaserOpen stores a new id this copy is stale, which is why the
    // ready check there reads the record again.
    const MCIDEVICEID device = Get32(r, lp::kDevice);
    // Updates the local copy along with the record, so that a command changing flags twice, as
    // kLaserStatus does, builds its second change on the first.
    auto setFlags = [&](uint16_t f) {
        flags = f;
        Put16(r, lp::kFlags, f);
    };
    DWORD_PTR value = 0;
    switch (command) {
    case kLaserOpen: {
        // A record that already has a device skips the open and goes straight to the ready check,
        // so trying again after "not ready" does not open a second device.
        if (!device) {
            WaitCursor wait;
            MCI_OPEN_PARMS p;
            p.lpstrDeviceType = kDeviceType;
            if (MCIERROR e = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, DWORD_PTR(&p)))
                return int(e);
            // Stored before the ready check. If that check fails, the id is still in the record
            // for a retry to use or for CloseOpenedDevice to close.
            Put32(r, lp::kDevice, p.wDeviceID);
            setFlags(flags | lp::kDeviceOpen);
        }
        if (MCIERROR e = Status(Get32(r, lp::kDevice), MCI_STATUS_READY, &value)) return int(e);
        if (!value) return int(MCIERR_DEVICE_NOT_READY);
        return int(mciSendString("keylock videodisc off wait", nullptr, 0, 0));
    }
    case kLaserStatus: {
        // State, disc kind and the disc flag are reset before the device is asked, so a query that
        // fails halfway leaves "unknown" rather than the details of an earlier disc.
        Put16(r, lp::kState, lp::kOpen);
        r[lp::kDiscKind] = lp::kUnknownDisc;
        setFlags(uint16_t((flags & ~lp::kDiscIn) | lp::kStatusRead));
        if (MCIERROR e = Status(device, MCI_STATUS_MODE, &value)) return int(e);
        Put16(r, lp::kState, StateOfMode(DWORD(value)));
        if (MCIERROR e = Status(device, MCI_STATUS_MEDIA_PRESENT, &value)) return int(e);
        // An empty player counts as success with an unknown disc kind. A later kLaserUnits then
        // fails unless chapters are asked for.
        if (!value) return 0;
        setFlags(flags | lp::kDiscIn);
        if (MCIERROR e = Status(device, MCI_VD_STATUS_MEDIA_TYPE, &value)) return int(e);
        r[lp::kDiscKind] = value == MCI_VD_MEDIA_CLV   ? lp::kTimeDisc
                           : value == MCI_VD_MEDIA_CAV ? lp::kFramesDisc
                                                       : lp::kUnknownDisc;
        return 0;
    }
    case kLaserUnits: {
        const char* u = static_cast<const char*>(argument);
        // The second letter is read only when the first is not the terminator, so an empty text is
        // not read past its end.
        const char a = u ? u[0] : 0, b = a ? u[1] : 0;
        const bool chapters = (a == 'C' || a == 'c') && (b == 'H' || b == 'h');
        MCI_SET_PARMS p;
        // "CH" selects chapters on any disc. For other letters the disc kind decides, not the
        // text: "TM" on a frame disc still gives frames. With an unknown disc no format can be
        // chosen and the command fails without touching the device.
        if (chapters)
            p.dwTimeFormat = MCI_VD_FORMAT_TRACK;
        else if (r[lp::kDiscKind] == lp::kFramesDisc)
            p.dwTimeFormat = MCI_FORMAT_FRAMES;
        else if (r[lp::kDiscKind] == lp::kTimeDisc)
            p.dwTimeFormat = MCI_FORMAT_HMS;
        else
            return kFailed;
        if (MCIERROR e = mciSendCommand(device, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&p))) return int(e);
        // The flag changes only after the device has accepted the format, since Target relies on
        // it to tell which kind of number the device expects.
        setFlags(chapters ? flags | lp::kChapters : uint16_t(flags & ~lp::kChapters));
        r[lp::kUnits] = uint8_t(a);
        r[lp::kUnits + 1] = uint8_t(b);
        return 0;
    }
    case kLaserNumber: {
        uint32_t n;
        // Null or a text without digits gives 60. Larger values are capped to the 16-bit field, so
        // 70000 is stored as 65535.
        if (!DigitValue(static_cast<const char*>(argument), 31, &n)) n = lp::kDefaultNumber;
        Put16(r, lp::kNumber, uint16_t(std::min<uint32_t>(n, 0xFFFF)));
        return 0;
    }
    case kLaserAudio: {
        const char code = Argument(argument);
        MCIERROR e;
        switch (code) {
        case '0': e = SetAudio(device, MCI_SET_AUDIO_ALL, false); break;
        case '3': e = SetAudio(device, MCI_SET_AUDIO_ALL, true); break;
        case '1':
            // Code 1 leaves the right channel alone and code 2 the left. The second switch is sent
            // only if the first worked; should the second fail, the first change stays in force.
            e = SetAudio(device, MCI_SET_AUDIO_LEFT, false);
            if (!e) e = SetAudio(device, MCI_SET_AUDIO_RIGHT, true);
            break;
        case '2':
            e = SetAudio(device, MCI_SET_AUDIO_LEFT, true);
            if (!e) e = SetAudio(device, MCI_SET_AUDIO_RIGHT, false);
            break;
        default: return kFailed;
        }
        if (!e) r[lp::kAudioText] = uint8_t(code);
        return int(e);
    }
    case kLaserSeek: {
        uint32_t target;
        // A text without digits leaves target at 0, so it seeks to 0 rather than failing.
        DigitValue(static_cast<const char*>(argument), 33, &target);
        const uint16_t state = Get16(r, lp::kState);
        const uint32_t at = Get32(r, lp::kPosition);
        const bool busy = state == lp::kPlaying || state == lp::kSeeking;
        // Compared as plain digits, not as times. From 1000 to 1400 is 400 and counts as near;
        // 1000 to 1600 is 600 and does not. Subtracting the smaller from the larger keeps the
        // unsigned result from wrapping.
        const bool near = (target > at ? target - at : at - target) <= kMaxMove;
        // Optional so that the cursor object exists only when wanted, yet lives past the if and
        // covers the blocking seek below.
        std::optional<WaitCursor> wait;
        if (!(busy && near)) wait.emplace();
        MCI_SEEK_PARMS p;
        p.dwTo = Target(r, target);
        MCIERROR e = mciSendCommand(device, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&p));
        // Keeps the digits, not the packed time that was sent, so that later seeks and plays
        // compare like with like. A failed seek leaves the old position.
        if (!e) Put32(r, lp::kPosition, target);
        return int(e);
    }
    case kLaserPlayTo: {
        const uint32_t at = Get32(r, lp::kPosition);
        uint32_t target;
        const bool given = DigitValue(static_cast<const char*>(argument), 33, &target);
        // Without an end the target equals the current position, which makes the direction
        // forwards, and MCI_TO is left out below so the player runs on.
        if (!given) target = at;
        // The direction comes from the last stored position: after a seek to 500, an end of 200
        // plays in reverse and an end of 800 forwards.
        const bool backwards = target < at;
        MCI_VD_PLAY_PARMS p;
        // The default number 60 gives a speed of 30 here.
        p.dwSpeed = Get16(r, lp::kNumber) / 2;
        p.dwTo = Target(r, target);
        // MCI_WAIT is left out on purpose of the flow: the call returns once playback has started,
        // and the passage goes on while the program runs.
        DWORD f = MCI_VD_PLAY_SPEED | (given ? MCI_TO : 0) | (backwards ? MCI_VD_PLAY_REVERSE : 0);
        if (MCIERROR e = mciSendCommand(device, MCI_PLAY, f, DWORD_PTR(&p))) return int(e);
        Put16(r, lp::kState, lp::kPlaying);
        setFlags(backwards ? flags | lp::kBackwards : uint16_t(flags & ~lp::kBackwards));
        return 0;
    }
    case kLaserPause:
    case kLaserPause2:
        if (MCIERROR e = mciSendCommand(device, MCI_PAUSE, MCI_WAIT, 0)) return int(e);
        Put16(r, lp::kState, lp::kPaused);
        return 0;
    case kLaserEject:
    case kLaserEject2: {
        MCI_SET_PARMS p;
        if (MCIERROR e = mciSendCommand(device, MCI_SET, MCI_SET_DOOR_OPEN | MCI_WAIT, DWORD_PTR(&p))) return int(e);
        Put16(r, lp::kState, lp::kOpen);
        return 0;
    }
    case kLaserSpin: return int(mciSendCommand(device, MCI_SPIN, MCI_VD_SPIN_UP | MCI_WAIT, 0));
    case kLaserStep: {
        const bool back = Argument(argument) == 'R';
        // Frame stepping does not fit chapter units, so a step becomes a seek to the neighbouring
        // chapter: from 5 to 6, or to 4 with 'R'. Stepping back from 0 stays at 0 instead of
        // wrapping.
        if (flags & lp::kChapters) {
            const uint32_t at = Get32(r, lp::kPosition);
            const uint32_t to = back ? (at > 0 ? at - 1 : 0) : at + 1;
            MCI_SEEK_PARMS p;
            p.dwTo = to;
            if (MCIERROR e = mciSendCommand(device, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&p))) return int(e);
            Put32(r, lp::kPosition, to);
            return 0;
        }
        MCI_VD_STEP_PARMS p;
        p.dwFrames = 1;
        return int(mciSendCommand(device, MCI_STEP, MCI_VD_STEP_FRAMES | (back ? MCI_VD_STEP_REVERSE : 0) | MCI_WAIT,
                                  DWORD_PTR(&p)));
    }
    case kLaserScan:
        return int(mciSendString(Argument(argument) == 'R' ? "play videodisc scan reverse" : "play videodisc scan",
                                 nullptr, 0, 0));
    case kLaserVideo: {
        MCI_SET_PARMS p;
        // Only '0' turns the picture off; any other character, or no argument, turns it on.
        const DWORD onOff = Argument(argument) == '0' ? MCI_SET_OFF : MCI_SET_ON;
        return int(mciSendCommand(device, MCI_SET, MCI_SET_VIDEO | onOff | MCI_WAIT, DWORD_PTR(&p)));
    }
    case kLaserPosition:
    case kLaserPositionDigits:
    case kLaserTrack: {
        MCIERROR e = Status(device, command == kLaserTrack ? MCI_STATUS_CURRENT_TRACK : MCI_STATUS_POSITION, &value);
        if (e) return int(e);
        uint32_t v = uint32_t(value);
        // The reverse of DigitsToTime: 1 hour, 23 minutes, 45 seconds comes back as 12345. The
        // plain kLaserPosition hands out the device's own value instead.
        if (command == kLaserPositionDigits && r[lp::kDiscKind] == lp::kTimeDisc)
            v = MCI_HMS_HOUR(v) * 10000 + MCI_HMS_MINUTE(v) * 100 + MCI_HMS_SECOND(v);
        if (argument) *static_cast<uint32_t*>(argument) = v;
        return 0;
    }
    case kLaserIndex: {
        const char c = Argument(argument);
        MCIERROR e = mciSendString(c == '0' ? "index videodisc off wait" : "index videodisc on wait", nullptr, 0, 0);
        if (!e) r[lp::kIndexText] = uint8_t(c);
        return int(e);
    }
    case kLaserPlay: {
        MCI_VD_PLAY_PARMS p;
        p.dwSpeed = Get16(r, lp::kNumber);
        const DWORD f = MCI_VD_PLAY_SPEED | (Argument(argument) == 'R' ? MCI_VD_PLAY_REVERSE : 0);
        return int(mciSendCommand(device, MCI_PLAY, f, DWORD_PTR(&p)));
    }
    case kLaserNoPlayer: {
        // The argument is an int here, not a text. Once the flag is set, SendLaserCommand returns
        // before reaching this case, so it cannot be cleared through that route.
        const bool set = argument && *static_cast<const int*>(argument) != 0;
        setFlags(set ? flags | lp::kNoPlayer : uint16_t(flags & ~lp::kNoPlayer));
        return 0;
    }
    case kLaserClose: {
        MCIERROR e = mciSendCommand(device, MCI_CLOSE, MCI_WAIT, 0);
        // The id is dropped even when closing reports an error, so the record does not go on using
        // it.
        Put32(r, lp::kDevice, 0);
        setFlags(uint16_t(flags & ~lp::kDeviceOpen));
        return int(e);
    }
    default: return 0;  // 15, 21, 23 and anything else
    }
}

int Send(int command, Handle player, void* argument = nullptr) { return SendLaserCommand(command, argument, player); }

uint16_t PlayerFlags(Handle player) {
    HandleLock l(player);
    return l ? Get16(l.get(), lp::kFlags) : 0;
}

void SetPlayerFlags(Handle player, uint16_t flags) {
    HandleLock l(player);
    if (l) Put16(l.get(), lp::kFlags, flags);
}

// The current player, made when missing.
bool CurrentPlayer() {
    // A handle of the wrong size is treated as missing, because the state is copied in and out as
    // a block of exactly kStateSize bytes.
    if (gLaserPlayer && IsHandleValid(gLaserPlayer) && GetHandlSize(gLaserPlayer) == lp::kStateSize) return true;
    gLaserPlayer = NewHandle(lp::kStateSize);
    HandleLock l(gLaserPlayer);
    if (!l) return false;
    Put16(l.get(), lp::kFlags, lp::kChapters);
    Put16(l.get(), lp::kNumber, lp::kDefaultNumber);
    l.get()[lp::kDiscKind] = lp::kUnknownDisc;
    return true;
}

// The working record's state becomes the current player's. A passage that
// went on without a player leaves no such flag there, and nothing active.
void KeepState(Handle working) {
    if (!CurrentPlayer()) return;
    HandleLock from(working), to(gLaserPlayer);
    if (!from || !to) return;
    // Only the leading state bytes are copied: flags, state, number, device, position and disc
    // kind. The action's texts and rectangle end with the working record.
    std::memcpy(to.get(), from.get(), lp::kStateSize);
    uint16_t flags = Get16(to.get(), lp::kFlags);
    if (flags & lp::kNoPlayer) flags &= uint16_t(~(lp::kNoPlayer | lp::kActive));
    Put16(to.get(), lp::kFlags, flags);
}

// A set-up that failed closes the device it opened: the current player
// never learnt of it, and the next passage opens and reads the player anew.
void CloseOpenedDevice(Handle working) {
    // Stays 0 when there is no usable current player, so any device in the working record then
    // counts as newly opened.
    uint32_t known = 0;
    if (gLaserPlayer && IsHandleValid(gLaserPlayer) && GetHandlSize(gLaserPlayer) == lp::kStateSize) {
        HandleLock c(gLaserPlayer);
        if (c) known = Get32(c.get(), lp::kDevice);
    }
    HandleLock l(working);
    // A device the current player already knows stays open for the next passage. With 3 known, a
    // working record holding 3 is left alone; with 0 known, device 3 is closed.
    if (l && Get32(l.get(), lp::kDevice) && Get32(l.get(), lp::kDevice) != known)
        Command(kLaserClose, nullptr, l.get());
}

// A working record: the action's settings (none for null) over the current
// player's state, or the defaults when there is none.
Handle NewLaserPlayer(const uint8_t* action) {
    // The caller owns the returned handle and must dispose of it; 0 means it could not be made or
    // locked.
    Handle h = NewHandle(lp::kSize);
    HandleLock l(h);
    if (!l) return 0;
    uint8_t* r = l.get();
    if (gLaserPlayer && IsHandleValid(gLaserPlayer) && GetHandlSize(gLaserPlayer) == lp::kStateSize) {
        HandleLock c(gLaserPlayer);
        if (c) std::memcpy(r, c.get(), lp::kStateSize);
    } else {
        Put16(r, lp::kFlags, lp::kDefault | lp::kChapters);
        Put16(r, lp::kNumber, lp::kDefaultNumber);
        r[lp::kDiscKind] = lp::kUnknownDisc;
    }
    uint16_t flags = Get16(r, lp::kFlags) | lp::kFromAction;
    // Carries the user's choice to go on without a player into records made later in the same
    // passage, so PlayLaserSegment's commands are skipped as well.
    if (gPassageWithoutPlayer) flags |= lp::kNoPlayer;
    Put16(r, lp::kFlags, flags);
    if (action) {
        Put16(r, lp::kActionFlags, GetNative16(action + la::kFlags));
        std::memcpy(r + lp::kStartText, action + la::kStartText, la::kTextSize);
        std::memcpy(r + lp::kEndText, action + la::kEndText, la::kTextSize);
        // The action stores 16-bit coordinates and the record 32-bit ones. Going through int16_t
        // keeps the sign, so 0xFFF6 becomes -10 and not 65526.
        for (int k = 0; k < 4; ++k)
            Put32(r, lp::kVideoRect + 4 * k, uint32_t(int32_t(int16_t(GetNative16(action + la::kRect + 2 * k)))));
    }
    std::memcpy(r + lp::kIndexText, "0DS\r", 4);
    std::memcpy(r + lp::kAudioText, "3AD\r", 4);
    std::memcpy(r + lp::kSpeedText, "060SP\r", 6);
    std::memcpy(r + lp::kUnits, "FR", 2);
    Put32(r, lp::kZero, 0);
    std::memcpy(r + lp::kTemplates, kTemplates, sizeof kTemplates);
    return h;
}

// Opens the player unless it is open already; without one alert 2278 asks
// what to do. Try Again answered by no one gives up, as Cancel does.
int FindLaserPlayer(Handle working) {
    if (PlayerFlags(working) & lp::kNoPlayer) return 0;
    {
        HandleLock l(working);
        // With a device already open its status is not read again here; the disc kind comes from
        // the copied state.
        if (l && Get32(l.get(), lp::kDevice)) return 0;
    }
    for (;;) {
        const int r = Send(kLaserOpen, working);
        if (r == 0) return Send(kLaserStatus, working);
        const int answer = AlertById(kStrLaserPlayerNotFound);
        if (answer == 1 && !win::LastDialogUnattended()) continue;
        if (answer == 2) {
            // The record flag silences the remaining commands on this record, and the global does
            // the same for the next one. Returning 0 lets set-up carry on as if each command had
            // worked.
            int on = 1;
            Send(kLaserNoPlayer, working, &on);
            gPassageWithoutPlayer = true;
            return 0;
        }
        return r;
    }
}

int SetupLaserPlayer(const uint8_t* action) {
    Handle working = NewLaserPlayer(action);
    if (!working) return kFailed;
    int r = FindLaserPlayer(working);
    // The digits run from offset 33 up to the audio digit at 38, five at most.
    Field speed(action, la::kSpeedDigits, la::kAudioDigit - la::kSpeedDigits);
    Field start(action, la::kStartDigits, 5);
    char units[3] = {char(action[la::kUnits]), char(action[la::kUnits + 1]), 0};
    char audio[2] = {char(action[la::kAudioDigit]), 0};
    const bool time = (units[0] == 'T' || units[0] == 't') && (units[1] == 'M' || units[1] == 'm');
    // Each step runs only if the ones before it succeeded. Units come first because the seek
    // converts its target by the chapter flag they set. With "TM" units the speed digits are
    // ignored and the number already in the record stays.
    if (r == 0) r = Send(kLaserUnits, working, units);
    if (r == 0 && !time) r = Send(kLaserNumber, working, speed.text);
    if (r == 0) r = Send(kLaserAudio, working, audio);
    if (r == 0) r = Send(kLaserSeek, working, start.text);
    // The state is kept only when the whole chain worked, so a failed set-up leaves gLaserPlayer
    // as it was.
    if (r == 0)
        KeepState(working);
    else
        CloseOpenedDevice(working);
    DisposeHandle(working);
    return r;
}

int PlayLaserSegment(win::HWND window, const uint8_t* action) {
    const uint16_t flags = GetNative16(action + la::kFlags);
    win::RECT rect = GetHeldRect(action + la::kRect);
    int r = 0;
    if ((flags & la::kOverlay) && HasVideoCapture()) {
        OpenCaptureWindow(window, &rect, 1);
    } else if (!(flags & la::kVideoOnly)) {
        Handle working = NewLaserPlayer(action);
        r = working ? Send(kLaserStatus, working) : kFailed;
        if (r == 0) {
            Field start(action, la::kStartDigits, 5), end(action, la::kEndDigits, 5);
            uint32_t from, to;
            DigitValue(start.text, 5, &from);
            DigitValue(end.text, 5, &to);
            // A passage whose start and end are equal is refused, which includes both being empty,
            // as each then reads as 0. An empty end with a nonzero start passes and plays on
            // without an end point.
            r = from != to ? Send(kLaserPlayTo, working, end.text) : kFailed;
            if (r == 0) {
                // Playback has only been started at this point. The flag, kept in the current
                // player, is what tells StopLaserPlayer later that there is something to pause.
                SetPlayerFlags(working, PlayerFlags(working) | lp::kActive);
                KeepState(working);
            }
        }
        if (working) DisposeHandle(working);
    }
    if (r == 0) {
        // Widens the area by 2 on every side: 10,10,110,90 becomes 8,8,112,92. Clicks and the
        // cursor are tested against this larger rectangle.
        win::InflateRect(&rect, 2, 2);
        SetOverlayRect(&rect);
    } else {
        SetOverlayRect(nullptr);
    }
    return r;
}

}  // namespace

int SendLaserCommand(int command, void* argument, Handle player) {
    // The size test also turns away gLaserPlayer itself, since Command reaches fields far beyond
    // its 16 bytes.
    if (!player || !IsHandleValid(player) || GetHandlSize(player) < lp::kSize) return 1;
    HandleLock l(player);
    if (!l) return 1;
    if (Get16(l.get(), lp::kFlags) & lp::kNoPlayer) return 0;
    return Command(command, argument, l.get());
}

int PlayLaserSequence(win::HWND window, const uint8_t* action, uint32_t length) {
    if (!action) return kFailed;
    // The fields are read at fixed offsets, the last text ending at byte 96, so a shorter entry
    // must be refused before the first of them is touched.
    if (length < la::kSize) {
        AlertById(kStrLaserPlayerProblem);
        return kFailed;
    }
    gPassageWithoutPlayer = false;
    int r;
    if (!(GetNative16(action + la::kFlags) & la::kVideoOnly)) {
        WaitCursor wait;
        // The earlier passage has to be paused, and its state kept, before set-up copies that
        // state. If stopping fails, the new passage is not attempted.
        r = StopLaserPlayer();
        if (r == 0) r = SetupLaserPlayer(action);
        if (r == 0) {
            r = PlayLaserSegment(window, action);
            if (r != 0) AlertById(kStrLaserPlayerProblem);
        }
    } else {
        r = PlayLaserSegment(window, action);
    }
    // Cleared on the way out too, so that a later StopLaserPlayer or CloseLaserPlayer does not
    // inherit the choice.
    gPassageWithoutPlayer = false;
    return r;
}

int StopLaserPlayer() {
    if (!gLaserPlayer || !(PlayerFlags(gLaserPlayer) & lp::kActive)) return 0;
    Handle working = NewLaserPlayer(nullptr);
    if (!working) return kFailed;
    // Reads the disc kind afresh, as the choice of pause command below depends on it.
    int r = Send(kLaserStatus, working);
    if (r == 0) {
        HandleLock l(working);
        const bool timeDisc = l && l.get()[lp::kDiscKind] == lp::kTimeDisc;
        r = Send(timeDisc ? kLaserPause : kLaserPause2, working);
    }
    // Done whether or not the pause worked, so a device that fails is not asked again for the same
    // passage.
    SetPlayerFlags(working, uint16_t(PlayerFlags(working) & ~lp::kActive));
    KeepState(working);
    DisposeHandle(working);
    return r;
}

int CloseLaserPlayer() {
    if (!gLaserPlayer) return 0;
    Handle working = NewLaserPlayer(nullptr);
    if (!working) return kFailed;
    int r = 0;
    {
        HandleLock l(working);
        if (l && Get32(l.get(), lp::kDevice)) r = Command(kLaserClose, nullptr, l.get());
    }
    // Writes the zeroed device id back. Without this the current player would keep the closed id,
    // and FindLaserPlayer would take it for an open device.
    KeepState(working);
    DisposeHandle(working);
    return r;
}

// Frees the record without closing the device. The id is lost with it, so CloseLaserPlayer has to
// come first if the device is to be closed.
void DisposeLaserPlayer() {
    if (gLaserPlayer) DisposeHandle(gLaserPlayer);
    gLaserPlayer = 0;
}

void SetOverlayRect(const win::RECT* rect) {
    gOverlayRect = rect ? *rect : win::RECT{};
    if (win::IsRectEmpty(&gOverlayRect)) gOverlayCursor = 0;
}

int ForwardOverlayClick(uint32_t caps, win::HWND window, win::UINT message, int x, int y) {
    constexpr uint32_t kOverlayCapability = 1u << 3;
    if (!(caps & kOverlayCapability) || message != win::WM_LBUTTONDOWN) return 0;
    // The right and bottom edges lie outside: with a right edge of 112, x 111 counts and 112 does
    // not. The point must be in the same coordinates as gOverlayRect.
    if (win::IsRectEmpty(&gOverlayRect) || !win::PtInRect(&gOverlayRect, win::POINT{x, y})) return 0;
    win::PostMessage(window, win::WM_LBUTTONDOWN, win::MK_LBUTTON, win::MAKELPARAM(win::WORD(x), win::WORD(y)));
    return 1;
}

void TrackOverlayCursor(const win::MSG* message, uint32_t caps) {
    const win::HWND capture = GetCaptureWindow();
    if (!message || !capture || message->message != win::WM_MOUSEMOVE) return;
    // The signed macros matter because a captured mouse can report negative coordinates, which
    // plain word extraction would turn into large positive ones.
    win::POINT p{win::GET_X_LPARAM(message->lParam), win::GET_Y_LPARAM(message->lParam)};
    // The message carries coordinates of the window it was sent to, while the rectangle is
    // compared in those of the capture window's parent.
    win::MapWindowPoints(message->hwnd, win::GetParent(capture), &p, 1);
    const bool over = message->hwnd == capture || (!win::IsRectEmpty(&gOverlayRect) && win::PtInRect(&gOverlayRect, p));
    // Acts only on a change, in or out. The cursor belongs to the window class, so it stays until
    // it is set back and affects every window of that class.
    if (over && !gOverlayCursor) {
        win::SetClassLongPtr(capture, win::GCLP_HCURSOR, win::LONG_PTR(GetToolCursor()));
        gOverlayCursor = 1;
    } else if (!over && gOverlayCursor) {
        win::SetClassLongPtr(capture, win::GCLP_HCURSOR, win::LONG_PTR(win::LoadCursor(0, win::IDC_ARROW)));
        gOverlayCursor = 0;
    }
}

// Clears the variables only: no command goes to the device and no handle is freed, unlike
// DisposeLaserPlayer.
void ResetLaserPlayer() {
    // The handle goes with the handle table.
    gLaserPlayer = 0;
    gOverlayRect = win::RECT{};
    gOverlayCursor = 0;
    gPassageWithoutPlayer = false;
}
