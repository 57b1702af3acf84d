// The MIDI output devices: the built-in software synthesizer (FluidSynth,
// technology MOD_SWSYNTH) when its library and a sound font load, then
// every output port of the ALSA sequencer (MOD_MIDIPORT). Both are looked
// for once, at the first call. Tests put recording stand-ins in their place.
#include "midi.h"

#include <cstdio>
#include <map>

#include "platform/midi/midi_alsa.h"
#include "platform/midi/midi_synth.h"

namespace win {

namespace {

// One entry of the system's device list. It is filled by position in SystemDevices, so the order
// of the fields matters there.
struct Device {
    WORD technology = 0;
    std::string name;
    bool synth = false;
    midi::AlsaPort port;  // for a port device
};

// What a handle stands for. The connection stays 0 for the synthesizer and for the tests' devices,
// which have nothing to connect to.
struct Open {
    UINT device = 0;
    int connection = 0;  // a port device's
};

struct Midi {
    bool standIns = false;  // the tests' devices in place of the system's
    std::vector<WORD> standInTechnologies;
    bool looked = false;
    std::vector<Device> system;
    std::vector<testing::MidiEvent> events;
    std::map<HMIDIOUT, Open> open;
    HMIDIOUT nextHandle = 1;
};

// Made at the first call and never deleted, so it can still be used while other static objects are
// being destroyed.
Midi& M() {
    static auto* m = new Midi;
    return *m;
}

// Builds the list once and keeps it even when it comes out empty. The synthesizer, when there is
// one, is device 0 and the ports follow it. As the list does not change afterwards, a device
// number kept in an open handle stays a good index.
const std::vector<Device>& SystemDevices() {
    Midi& m = M();
    if (m.looked) return m.system;
    m.looked = true;
    if (midi::SynthAvailable()) m.system.push_back({MOD_SWSYNTH, "Software synthesizer", true, {}});
    for (const midi::AlsaPort& p : midi::AlsaOutputPorts()) m.system.push_back({MOD_MIDIPORT, p.name, false, p});
    return m.system;
}

UINT DeviceCount() { return UINT(M().standIns ? M().standInTechnologies.size() : SystemDevices().size()); }

// The common path of message, reset and close: finds the handle, notes the event under its device,
// then passes the call on to the synthesizer or the port. An unknown handle leaves no event. With
// the tests' devices nothing is passed on, but a close still ends the handle.
MMRESULT Record(HMIDIOUT out, testing::MidiEvent::Kind kind, DWORD message) {
    Midi& m = M();
    auto it = m.open.find(out);
    if (it == m.open.end()) return MMSYSERR_INVALHANDLE;
    m.events.push_back({kind, it->second.device, message});
    if (m.standIns) {
        if (kind == testing::MidiEvent::Close) m.open.erase(it);
        return MMSYSERR_NOERROR;
    }
    const Device& d = SystemDevices()[it->second.device];
    // Copied out, since the close below erases the entry it comes from.
    const int connection = it->second.connection;
    switch (kind) {
    case testing::MidiEvent::Message:
        d.synth ? midi::SynthMessage(message) : midi::AlsaMessage(connection, message);
        break;
    case testing::MidiEvent::Reset: d.synth ? midi::ResetSynth() : midi::ResetAlsaPort(connection); break;
    case testing::MidiEvent::Close:
        d.synth ? midi::CloseSynth() : midi::CloseAlsaPort(connection);
        m.open.erase(it);
        break;
    default: break;
    }
    return MMSYSERR_NOERROR;
}

}  // namespace

UINT midiOutGetNumDevs() { return DeviceCount(); }

MMRESULT midiOutGetDevCaps(UINT deviceId, MIDIOUTCAPS* caps, UINT size) {
    if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
    if (!caps || size < sizeof(MIDIOUTCAPS)) return MMSYSERR_INVALPARAM;
    *caps = MIDIOUTCAPS{};
    if (M().standIns) {
        std::snprintf(caps->szPname, sizeof caps->szPname, "Headless synthesizer %u", deviceId + 1);
        caps->wTechnology = M().standInTechnologies[deviceId];
    } else {
        const Device& d = SystemDevices()[deviceId];
        // Cuts a long port name to 31 characters and the closing zero.
        std::snprintf(caps->szPname, sizeof caps->szPname, "%s", d.name.c_str());
        caps->wTechnology = d.technology;
    }
    // A port reports no voices, as what plays behind it is not known here; the other technologies
    // report 32.
    caps->wVoices = caps->wTechnology == MOD_MIDIPORT ? 0 : 32;
    caps->wNotes = caps->wVoices;
    caps->wChannelMask = 0xFFFF;
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* out, UINT deviceId, DWORD, DWORD, DWORD) {
    if (!out) return MMSYSERR_INVALPARAM;
    if (deviceId >= DeviceCount()) return MMSYSERR_BADDEVICEID;
    Midi& m = M();
    Open opened{deviceId, 0};
    if (!m.standIns) {
        const Device& d = SystemDevices()[deviceId];
        // One program at a time plays the synthesizer, as on a sound card.
        for (const auto& [handle, o] : m.open)
            if (d.synth && o.device == deviceId) return MMSYSERR_ALLOCATED;
        // The condition holds when opening failed. For a port it also stores the connection, where
        // 0 means failure. A failed open uses up no handle and leaves no event.
        if (d.synth ? !midi::OpenSynth() : !(opened.connection = midi::OpenAlsaPort(d.port))) return MMSYSERR_ERROR;
    }
    *out = m.nextHandle++;
    m.open[*out] = opened;
    m.events.push_back({testing::MidiEvent::Open, deviceId, 0});
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT out, DWORD message) { return Record(out, testing::MidiEvent::Message, message); }
MMRESULT midiOutReset(HMIDIOUT out) { return Record(out, testing::MidiEvent::Reset, 0); }
MMRESULT midiOutClose(HMIDIOUT out) { return Record(out, testing::MidiEvent::Close, 0); }

namespace testing {
// Handles opened before the switch are forgotten. nextHandle is not set back, so an old handle is
// answered with MMSYSERR_INVALHANDLE instead of reaching a new device.
void SetMidiDevices(const std::vector<WORD>& technologies) {
    M().standIns = true;
    M().standInTechnologies = technologies;
    M().open.clear();
    midi::ResetSynthState();
}
void UseSystemMidiDevices() {
    M().standIns = false;
    M().open.clear();
    midi::ResetSynthState();
}
const std::vector<MidiEvent>& MidiEvents() { return M().events; }
void ClearMidiEvents() { M().events.clear(); }
}  // namespace testing

}  // namespace win
