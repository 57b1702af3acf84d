/*
 * Turns MCI requests into the player's serial commands and its answers back into MCI values.
 * Requests that change something go through Send, which wants a plain "R"; questions go through
 * Ask, whose answer the caller must still check for its form. The time format last accepted by the
 * player is kept here, because it decides how positions are written in seeks and stop markers and
 * which question a position status asks. The audio channels are remembered too, since the player
 * takes them as one combined number.
 */
#include "platform/mci/videodisc.h"

#include <cerrno>
#include <cstring>

namespace videodisc {

namespace {

using namespace win;

// The whole answer as a number of 1 to width digits.
bool Digits(const std::string& answer, size_t width, uint32_t* value) {
    // The width also bounds the sum: the callers ask for 5 digits at most, far below what 32 bits
    // hold.
    if (answer.empty() || answer.size() > width) return false;
    uint32_t v = 0;
    for (char c : answer) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint32_t(c - '0');
    }
    *value = v;
    return true;
}

// "hmmss" as an MCI time.
bool Time(const std::string& answer, DWORD* value) {
    uint32_t t;
    if (answer.size() != 5 || !Digits(answer, 5, &t)) return false;
    // For "12345", t / 10000 is 1, t / 100 % 100 is 23 and t % 100 is 45, so the time is 1:23:45.
    const uint32_t h = t / 10000, m = t / 100 % 100, s = t % 100;
    if (m > 59 || s > 59) return false;
    *value = MCI_MAKE_HMS(h, m, s);
    return true;
}

// A held picture is MCI's pause, while the player's own paused mode is reported as stop.
// Player::Mode refuses numbers above kModeAtSpeed, so the default is left with playing, scanning
// and play at speed.
DWORD MciMode(int mode) {
    switch (mode) {
    case kModeDoorOpen: return MCI_MODE_OPEN;
    case kModeParked: return MCI_VD_MODE_PARK;
    case kModeSettingUp:
    case kModeUnloading: return MCI_MODE_NOT_READY;
    case kModeStill: return MCI_MODE_PAUSE;
    case kModePaused: return MCI_MODE_STOP;  // the picture is blanked
    case kModeSearching: return MCI_MODE_SEEK;
    default: return MCI_MODE_PLAY;  // playing, scanning, at speed
    }
}

// Exactly one of the flags is set.
bool One(DWORD flags, DWORD a, DWORD b) { return ((flags & a) != 0) != ((flags & b) != 0); }

}  // namespace

// Goes through settings, line and player in that order and fills in why at whichever fails. The
// driver's own state is set only when all three have worked.
MCIERROR Player::Open(std::string* why) {
    LineSettings settings;
    if (!ReadLineSettings(&settings, why)) return MCIERR_DEVICE_NOT_INSTALLED;
    if (int error = line_.Open(settings)) {
        *why = settings.port + ": " + std::strerror(error);
        if (error == EACCES) *why += " (the user must be in the group of the port, dialout)";
        return MCIERR_HARDWARE;
    }
    int mode;
    // The mode itself is not used: a proper answer shows that a player is there. Without one the
    // line is closed again, so a failed open does not hold the port.
    if (MCIERROR e = Mode(&mode)) {
        line_.Close();
        *why = "no player answers on " + settings.port;
        return e;
    }
    timeFormat_ = MCI_FORMAT_FRAMES;
    // Both channels on, 1 for left plus 2 for right.
    audio_ = 3;
    return 0;
}

// Errors of the line pass through unchanged, so the caller can tell a player that did not answer
// (MCIERR_DEVICE_NOT_READY) from one that refused. Anything but exactly "R", an "Enn" included,
// becomes MCIERR_HARDWARE.
MCIERROR Player::Send(Code code, uint32_t number) {
    std::string answer;
    if (MCIERROR e = line_.Exchange(CommandLine(code, number), &answer)) return e;
    return answer == "R" ? 0 : MCIERR_HARDWARE;
}

MCIERROR Player::Ask(Code code, std::string* answer) {
    if (MCIERROR e = line_.Exchange(CommandLine(code), answer)) return e;
    // An empty answer is not refused here; the callers' checks of length or digits catch it.
    return !answer->empty() && (*answer)[0] == 'E' ? MCIERR_HARDWARE : 0;
}

MCIERROR Player::Mode(int* mode) {
    std::string a;
    uint32_t m;
    if (MCIERROR e = Ask(Code::QueryMode, &a)) return e;
    // "P04" gives 4. The length is tested first, so the letter and the two digits are there when
    // they are read.
    if (a.size() != 3 || a[0] != 'P' || !Digits(a.substr(1), 2, &m) || m > kModeAtSpeed) return MCIERR_HARDWARE;
    *mode = int(m);
    return 0;
}

MCIERROR Player::Disc(char* present, char* kind) {
    std::string a;
    if (MCIERROR e = Ask(Code::QueryDisc, &a)) return e;
    // "D10" means a disc is in and it is CAV. Both outputs are written only after all three
    // characters have passed.
    if (a.size() != 3 || a[0] != 'D' || (a[1] != '0' && a[1] != '1') || (a[2] != '0' && a[2] != '1' && a[2] != 'X'))
        return MCIERR_HARDWARE;
    *present = a[1];
    *kind = a[2];
    return 0;
}

// Writes a position the way the player reads it in the current time format. The ranges matter
// because CommandLine cuts a number to its width without a word: 100000 would go out as "00000".
MCIERROR Player::Address(DWORD position, uint32_t* address) const {
    switch (timeFormat_) {
    case MCI_FORMAT_HMS: {
        // 1:23:45 arrives as 0x2D1701, hours in the low byte, and leaves as 1 * 10000 + 23 * 100 +
        // 45 = 12345.
        const DWORD h = MCI_HMS_HOUR(position), m = MCI_HMS_MINUTE(position), s = MCI_HMS_SECOND(position);
        // The player's hmmss form has one digit for the hours, hence no more than 9. The top byte
        // has no meaning in an MCI time and must be zero.
        if ((position >> 24) || h > 9 || m > 59 || s > 59) return MCIERR_OUTOFRANGE;
        *address = h * 10000 + m * 100 + s;
        return 0;
    }
    case MCI_VD_FORMAT_TRACK:
        // Chapters have two digits, as in the player's own answer.
        if (position > 99) return MCIERR_OUTOFRANGE;
        *address = position;
        return 0;
    // Frames: Set stores no format but the three it knows. The bound is the five digits that
    // Search and StopMarker carry.
    default:
        if (position > 99999) return MCIERR_OUTOFRANGE;
        *address = position;
        return 0;
    }
}

// Each known item costs one question to the player, and an unknown one is refused without asking.
// dwReturn is written only on success.
MCIERROR Player::Status(DWORD flags, MCI_STATUS_PARMS* p) {
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    std::string a;
    int mode;
    char present, kind;
    uint32_t n;
    DWORD t;
    switch (p->dwItem) {
    case MCI_STATUS_READY:
        if (MCIERROR e = Mode(&mode)) return e;
        // Ready in every mode but these two, so a parked disc or an open door counts as ready.
        p->dwReturn = mode != kModeSettingUp && mode != kModeUnloading;
        return 0;
    case MCI_STATUS_MODE:
        if (MCIERROR e = Mode(&mode)) return e;
        p->dwReturn = MciMode(mode);
        return 0;
    case MCI_STATUS_MEDIA_PRESENT:
        if (MCIERROR e = Disc(&present, &kind)) return e;
        p->dwReturn = present == '1';
        return 0;
    case MCI_VD_STATUS_MEDIA_TYPE:
        if (MCIERROR e = Disc(&present, &kind)) return e;
        // The kind counts only when a disc is in: "D00" gives MCI_VD_MEDIA_OTHER, not CAV.
        p->dwReturn = present != '1' ? MCI_VD_MEDIA_OTHER
                      : kind == '0'  ? MCI_VD_MEDIA_CAV
                      : kind == '1'  ? MCI_VD_MEDIA_CLV
                                     : MCI_VD_MEDIA_OTHER;
        return 0;
    case MCI_STATUS_POSITION:
        // The answer comes in the same form that Address takes, so a position read here can be
        // handed back to Seek as long as the time format stays the same.
        if (timeFormat_ == MCI_FORMAT_HMS) {
            if (MCIERROR e = Ask(Code::QueryTime, &a)) return e;
            if (!Time(a, &t)) return MCIERR_HARDWARE;
            p->dwReturn = t;
            return 0;
        }
        if (timeFormat_ == MCI_VD_FORMAT_TRACK) {
            if (MCIERROR e = Ask(Code::QueryChapter, &a)) return e;
            if (!Digits(a, 2, &n)) return MCIERR_HARDWARE;
            p->dwReturn = n;
            return 0;
        }
        if (MCIERROR e = Ask(Code::QueryFrame, &a)) return e;
        if (!Digits(a, 5, &n)) return MCIERR_HARDWARE;
        p->dwReturn = n;
        return 0;
    // Asks for the chapter whatever the time format is.
    case MCI_STATUS_CURRENT_TRACK:
        if (MCIERROR e = Ask(Code::QueryChapter, &a)) return e;
        if (!Digits(a, 2, &n)) return MCIERR_HARDWARE;
        p->dwReturn = n;
        return 0;
    default: return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Does one thing a call: door, time format, audio or video. The on and off flags matter only for
// the last two.
MCIERROR Player::Set(DWORD flags, const MCI_SET_PARMS* p) {
    const DWORD what = flags & (MCI_SET_DOOR_OPEN | MCI_SET_TIME_FORMAT | MCI_SET_AUDIO | MCI_SET_VIDEO);
    if (what == 0) return MCIERR_MISSING_PARAMETER;
    // Clearing the lowest set bit leaves something only when more than one was set: audio with
    // video is 0x1800, and 0x1800 & 0x17FF is 0x1000, so it is refused.
    if (what & (what - 1)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    if (what == MCI_SET_DOOR_OPEN) return Send(Code::DoorOpen);
    if (what == MCI_SET_TIME_FORMAT) {
        Code c;
        switch (p->dwTimeFormat) {
        case MCI_FORMAT_FRAMES: c = Code::FrameMode; break;
        case MCI_FORMAT_HMS: c = Code::TimeMode; break;
        case MCI_VD_FORMAT_TRACK: c = Code::ChapterMode; break;
        default: return MCIERR_OUTOFRANGE;
        }
        if (MCIERROR e = Send(c)) return e;
        // Changed only after the player has agreed; otherwise a refusal would leave Address
        // writing in a format the player is not using.
        timeFormat_ = p->dwTimeFormat;
        return 0;
    }
    if (!One(flags, MCI_SET_ON, MCI_SET_OFF)) return MCIERR_FLAGS_NOT_COMPATIBLE;
    const bool on = flags & MCI_SET_ON;
    if (what == MCI_SET_VIDEO) return Send(Code::Video, on ? 1 : 0);
    int channels;
    switch (p->dwAudio) {
    case MCI_SET_AUDIO_ALL: channels = 3; break;
    case MCI_SET_AUDIO_LEFT: channels = 1; break;
    case MCI_SET_AUDIO_RIGHT: channels = 2; break;
    default: return MCIERR_OUTOFRANGE;
    }
    // The player takes the full set of channels, not a change to it, so the new set is worked out
    // from the one remembered. With both on (3), turning the left off sends 3 & ~1 = 2, the right
    // alone.
    const int now = on ? (audio_ | channels) : (audio_ & ~channels);
    if (MCIERROR e = Send(Code::Audio, uint32_t(now))) return e;
    // Kept only once the player has accepted it, since the next change builds on it.
    audio_ = now;
    return 0;
}

MCIERROR Player::Seek(DWORD flags, const MCI_SEEK_PARMS* p) {
    if (!(flags & MCI_TO)) return MCIERR_MISSING_PARAMETER;
    uint32_t address;
    if (MCIERROR e = Address(p->dwTo, &address)) return e;
    // Frame 150 goes out as "00150SE". The player answers a search only when it has found the
    // address, so this call lasts as long as the search does, up to the line's time limit.
    return Send(Code::Search, address);
}

// Sends up to three commands, and their order matters: the speed and the stop marker have to be in
// place before the play that uses them.
MCIERROR Player::Play(DWORD flags, const MCI_VD_PLAY_PARMS* p) {
    // Allowed in mci.cpp lets MCI_FROM through; it is refused here before anything is sent.
    if (flags & MCI_FROM) return MCIERR_UNSUPPORTED_FUNCTION;
    const bool reverse = flags & MCI_VD_PLAY_REVERSE;
    bool normal = true;
    if (flags & MCI_VD_PLAY_SPEED) {
        // Frames a second; the player counts fields.
        if (p->dwSpeed > 127) return MCIERR_OUTOFRANGE;
        // Two fields make a frame, so 30 frames a second goes out as "060SP", the player's normal
        // speed. The limit of 127 keeps the number at 254 or less, within its three digits.
        if (MCIERROR e = Send(Code::Speed, p->dwSpeed * 2)) return e;
        normal = p->dwSpeed == 30;
    }
    if (flags & MCI_TO) {
        uint32_t address;
        if (MCIERROR e = Address(p->dwTo, &address)) return e;
        if (MCIERROR e = Send(Code::StopMarker, address)) return e;
    }
    // Reverse has no command of its own for normal speed, so it goes by the speed set in the
    // player. Forward uses the plain play at 30 frames or when no speed is given.
    return Send(reverse ? Code::ReverseAtSpeed : normal ? Code::Play : Code::ForwardAtSpeed);
}

MCIERROR Player::Spin(DWORD flags) {
    // Only spinning up is offered; a call without the flag is refused.
    if (!(flags & MCI_VD_SPIN_UP)) return MCIERR_UNSUPPORTED_FUNCTION;
    return Send(Code::SpinUp);
}

MCIERROR Player::Step(DWORD flags, const MCI_VD_STEP_PARMS* p) {
    // Without the flag the record's count is ignored and one frame is stepped.
    const DWORD frames = flags & MCI_VD_STEP_FRAMES ? p->dwFrames : 1;
    if (frames < 1 || frames > 255) return MCIERR_OUTOFRANGE;
    const Code c = flags & MCI_VD_STEP_REVERSE ? Code::StepReverse : Code::StepForward;
    // The player steps one frame a command, so 3 frames are three commands, each answered before
    // the next is sent. If one fails, the steps already made are not taken back.
    for (DWORD i = 0; i < frames; ++i)
        if (MCIERROR e = Send(c)) return e;
    return 0;
}

}  // namespace videodisc
