// MIDI output devices, under the calls the system makes: the built-in
// software synthesizer, which plays into the sound kit's mix (so the
// desktop plays it and the headless recorder keeps it), and the system's
// MIDI ports. Every call is also recorded for the tests.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win {

using HMIDIOUT = uint32_t;
using MMRESULT = UINT;

constexpr MMRESULT MMSYSERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_ERROR = 1;
constexpr MMRESULT MMSYSERR_BADDEVICEID = 2;
constexpr MMRESULT MMSYSERR_ALLOCATED = 4;
constexpr MMRESULT MMSYSERR_INVALHANDLE = 5;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;

constexpr WORD MOD_MIDIPORT = 1;
constexpr WORD MOD_SYNTH = 2;
constexpr WORD MOD_SQSYNTH = 3;
constexpr WORD MOD_FMSYNTH = 4;
constexpr WORD MOD_MAPPER = 5;
constexpr WORD MOD_WAVETABLE = 6;
constexpr WORD MOD_SWSYNTH = 7;

struct MIDIOUTCAPS {
    WORD wMid = 0;
    WORD wPid = 0;
    UINT vDriverVersion = 0;
    char szPname[32] = {};
    WORD wTechnology = 0;
    WORD wVoices = 0;
    WORD wNotes = 0;
    WORD wChannelMask = 0;
    DWORD dwSupport = 0;
};

UINT midiOutGetNumDevs();
MMRESULT midiOutGetDevCaps(UINT deviceId, MIDIOUTCAPS* caps, UINT size);
MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD callback, DWORD instance, DWORD flags);
MMRESULT midiOutShortMsg(HMIDIOUT out, DWORD message);
MMRESULT midiOutReset(HMIDIOUT out);
MMRESULT midiOutClose(HMIDIOUT out);

namespace testing {
struct MidiEvent {
    enum Kind { Open, Message, Reset, Close } kind;
    UINT device;
    DWORD message;
};
// Recording stand-ins of these technology codes in place of the system's
// devices (the tests' reset puts one software synthesizer); the system's
// devices again.
void SetMidiDevices(const std::vector<WORD>& technologies);
void UseSystemMidiDevices();
const std::vector<MidiEvent>& MidiEvents();
void ClearMidiEvents();
}  // namespace testing

}  // namespace win
