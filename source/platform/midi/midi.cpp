#include "midi.h"

#include <cstdio>
#include <map>

namespace win {

namespace {

std::vector<WORD> gDevices{MOD_SWSYNTH};
std::vector<testing::MidiEvent> gEvents;
std::map<HMIDIOUT, UINT> gOpen;
HMIDIOUT gNextHandle = 1;

}  // namespace

UINT midiOutGetNumDevs() { return static_cast<UINT>(gDevices.size()); }

MMRESULT midiOutGetDevCaps(UINT deviceId, MIDIOUTCAPS* caps, UINT size) {
    if (deviceId >= gDevices.size()) return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIDIOUTCAPS)) return MMSYSERR_INVALPARAM;
    *caps = MIDIOUTCAPS{};
    std::snprintf(caps->szPname, sizeof caps->szPname, "Headless synthesizer %u", deviceId + 1);
    caps->wTechnology = gDevices[deviceId];
    caps->wVoices = 32;
    caps->wNotes = 32;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD, DWORD, DWORD) {
    if (!out) return MMSYSERR_INVALPARAM;
    if (deviceId >= gDevices.size()) return MMSYSERR_BADDEVICEID;
    *out = gNextHandle++;
    gOpen[*out] = deviceId;
    gEvents.push_back({testing::MidiEvent::Open, deviceId, 0});
    return MMSYSERR_NOERROR;
}

namespace {
MMRESULT Record(HMIDIOUT out, testing::MidiEvent::Kind kind, DWORD message) {
    auto it = gOpen.find(out);
    if (it == gOpen.end()) return MMSYSERR_INVALHANDLE;
    gEvents.push_back({kind, it->second, message});
    if (kind == testing::MidiEvent::Close) gOpen.erase(it);
    return MMSYSERR_NOERROR;
}
}  // namespace

MMRESULT midiOutShortMsg(HMIDIOUT out, DWORD message) { return Record(out, testing::MidiEvent::Message, message); }
MMRESULT midiOutReset(HMIDIOUT out) { return Record(out, testing::MidiEvent::Reset, 0); }
MMRESULT midiOutClose(HMIDIOUT out) { return Record(out, testing::MidiEvent::Close, 0); }

namespace testing {
void SetMidiDevices(const std::vector<WORD>& technologies) { gDevices = technologies; }
const std::vector<MidiEvent>& MidiEvents() { return gEvents; }
void ClearMidiEvents() { gEvents.clear(); }
}  // namespace testing

}  // namespace win
