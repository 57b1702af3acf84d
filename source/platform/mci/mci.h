// The media control interface, for the one device kind the player drives
// through it: "videodisc", a laserdisc player on a serial port (videodisc.h).
// Commands go by number with a parameter record (mciSendCommand) or as a
// command string (mciSendString); each answers 0 or an MCIERR_ code.
#pragma once

#include <cstdint>

#include "platform/win/win_types.h"

namespace win {

using DWORD_PTR = uintptr_t;
using MCIDEVICEID = UINT;
using MCIERROR = DWORD;

// ---- Commands ----
constexpr UINT MCI_OPEN = 0x0803;
constexpr UINT MCI_CLOSE = 0x0804;
constexpr UINT MCI_PLAY = 0x0806;
constexpr UINT MCI_SEEK = 0x0807;
constexpr UINT MCI_PAUSE = 0x0809;
constexpr UINT MCI_SPIN = 0x080C;
constexpr UINT MCI_SET = 0x080D;
constexpr UINT MCI_STEP = 0x080E;
constexpr UINT MCI_STATUS = 0x0814;

// ---- Flags every command takes ----
constexpr DWORD MCI_NOTIFY = 0x00000001;
constexpr DWORD MCI_WAIT = 0x00000002;
constexpr DWORD MCI_FROM = 0x00000004;
constexpr DWORD MCI_TO = 0x00000008;

// ---- Open ----
constexpr DWORD MCI_OPEN_SHAREABLE = 0x00000100;
constexpr DWORD MCI_OPEN_ELEMENT = 0x00000200;
constexpr DWORD MCI_OPEN_ALIAS = 0x00000400;
constexpr DWORD MCI_OPEN_TYPE = 0x00002000;

// ---- Status ----
constexpr DWORD MCI_STATUS_ITEM = 0x00000100;
constexpr DWORD MCI_STATUS_POSITION = 0x00000002;
constexpr DWORD MCI_STATUS_MODE = 0x00000004;
constexpr DWORD MCI_STATUS_MEDIA_PRESENT = 0x00000005;
constexpr DWORD MCI_STATUS_READY = 0x00000007;
constexpr DWORD MCI_STATUS_CURRENT_TRACK = 0x00000008;

// Modes answered by MCI_STATUS_MODE.
constexpr DWORD MCI_STRING_OFFSET = 512;
constexpr DWORD MCI_MODE_NOT_READY = MCI_STRING_OFFSET + 12;
constexpr DWORD MCI_MODE_STOP = MCI_STRING_OFFSET + 13;
constexpr DWORD MCI_MODE_PLAY = MCI_STRING_OFFSET + 14;
constexpr DWORD MCI_MODE_RECORD = MCI_STRING_OFFSET + 15;
constexpr DWORD MCI_MODE_SEEK = MCI_STRING_OFFSET + 16;
constexpr DWORD MCI_MODE_PAUSE = MCI_STRING_OFFSET + 17;
constexpr DWORD MCI_MODE_OPEN = MCI_STRING_OFFSET + 18;

// ---- Set ----
constexpr DWORD MCI_SET_DOOR_OPEN = 0x00000100;
constexpr DWORD MCI_SET_TIME_FORMAT = 0x00000400;
constexpr DWORD MCI_SET_AUDIO = 0x00000800;
constexpr DWORD MCI_SET_VIDEO = 0x00001000;
constexpr DWORD MCI_SET_ON = 0x00002000;
constexpr DWORD MCI_SET_OFF = 0x00004000;
constexpr DWORD MCI_SET_AUDIO_ALL = 0;
constexpr DWORD MCI_SET_AUDIO_LEFT = 1;
constexpr DWORD MCI_SET_AUDIO_RIGHT = 2;

// Time formats.
constexpr DWORD MCI_FORMAT_HMS = 1;
constexpr DWORD MCI_FORMAT_FRAMES = 3;
// Hours in the low byte, then minutes, then seconds.
constexpr DWORD MCI_MAKE_HMS(DWORD h, DWORD m, DWORD s) { return (h & 0xFF) | ((m & 0xFF) << 8) | ((s & 0xFF) << 16); }
constexpr DWORD MCI_HMS_HOUR(DWORD t) { return t & 0xFF; }
constexpr DWORD MCI_HMS_MINUTE(DWORD t) { return (t >> 8) & 0xFF; }
constexpr DWORD MCI_HMS_SECOND(DWORD t) { return (t >> 16) & 0xFF; }

// ---- Videodisc ----
constexpr DWORD MCI_VD_OFFSET = 1024;
constexpr DWORD MCI_VD_MODE_PARK = MCI_VD_OFFSET + 1;
constexpr DWORD MCI_VD_MEDIA_CLV = MCI_VD_OFFSET + 2;
constexpr DWORD MCI_VD_MEDIA_CAV = MCI_VD_OFFSET + 3;
constexpr DWORD MCI_VD_MEDIA_OTHER = MCI_VD_OFFSET + 4;
constexpr DWORD MCI_VD_FORMAT_TRACK = 0x4001;
constexpr DWORD MCI_VD_STATUS_MEDIA_TYPE = 0x00004004;
constexpr DWORD MCI_VD_PLAY_REVERSE = 0x00010000;
constexpr DWORD MCI_VD_PLAY_SPEED = 0x00040000;
constexpr DWORD MCI_VD_SPIN_UP = 0x00010000;
constexpr DWORD MCI_VD_STEP_FRAMES = 0x00010000;
constexpr DWORD MCI_VD_STEP_REVERSE = 0x00020000;

// ---- Errors ----
constexpr MCIERROR MCIERR_BASE = 256;
constexpr MCIERROR MCIERR_INVALID_DEVICE_ID = MCIERR_BASE + 1;
constexpr MCIERROR MCIERR_UNRECOGNIZED_KEYWORD = MCIERR_BASE + 3;
constexpr MCIERROR MCIERR_UNRECOGNIZED_COMMAND = MCIERR_BASE + 5;
constexpr MCIERROR MCIERR_HARDWARE = MCIERR_BASE + 6;
constexpr MCIERROR MCIERR_INVALID_DEVICE_NAME = MCIERR_BASE + 7;
constexpr MCIERROR MCIERR_OUT_OF_MEMORY = MCIERR_BASE + 8;
constexpr MCIERROR MCIERR_CANNOT_LOAD_DRIVER = MCIERR_BASE + 10;
constexpr MCIERROR MCIERR_MISSING_COMMAND_STRING = MCIERR_BASE + 11;
constexpr MCIERROR MCIERR_BAD_INTEGER = MCIERR_BASE + 14;
constexpr MCIERROR MCIERR_MISSING_PARAMETER = MCIERR_BASE + 17;
constexpr MCIERROR MCIERR_UNSUPPORTED_FUNCTION = MCIERR_BASE + 18;
constexpr MCIERROR MCIERR_DEVICE_NOT_READY = MCIERR_BASE + 20;
constexpr MCIERROR MCIERR_OUTOFRANGE = MCIERR_BASE + 26;
constexpr MCIERROR MCIERR_FLAGS_NOT_COMPATIBLE = MCIERR_BASE + 28;
constexpr MCIERROR MCIERR_DEVICE_NOT_INSTALLED = MCIERR_BASE + 50;

// ---- Parameter records ----
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback = 0;
};
struct MCI_OPEN_PARMS {
    DWORD_PTR dwCallback = 0;
    MCIDEVICEID wDeviceID = 0;
    const char* lpstrDeviceType = nullptr;
    const char* lpstrElementName = nullptr;
    const char* lpstrAlias = nullptr;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD_PTR dwReturn = 0;
    DWORD dwItem = 0;
    DWORD dwTrack = 0;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwTimeFormat = 0;
    DWORD dwAudio = 0;
};
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwTo = 0;
};
struct MCI_VD_PLAY_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwFrom = 0;
    DWORD dwTo = 0;
    DWORD dwSpeed = 0;
};
struct MCI_VD_STEP_PARMS {
    DWORD_PTR dwCallback = 0;
    DWORD dwFrames = 0;
};

// The command for the device with the record that param points at (the
// record's type follows the command). Every command here runs to its end
// before it returns, with or without MCI_WAIT; MCI_NOTIFY is refused.
MCIERROR mciSendCommand(MCIDEVICEID device, UINT command, DWORD_PTR flags, DWORD_PTR param);
// A command string: "<verb> <device> <arguments> [wait]", the device named
// by the type it was opened as. The verbs are keylock (on, off), index (on,
// off) and play with scan (and reverse). The answer text, empty for these,
// goes to returnText.
MCIERROR mciSendString(const char* command, char* returnText, UINT returnSize, HWND callback);

namespace testing {
// Closes every open device.
void CloseMciDevices();
int OpenMciDeviceCount();
}  // namespace testing

}  // namespace win
