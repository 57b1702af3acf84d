// The built-in software synthesizer: FluidSynth with a General MIDI sound
// font, both loaded at first use, playing into the sound kit's mix as a
// live source, so that the desktop's device plays it and the headless
// recorder keeps it.
#include "platform/midi/midi_synth.h"

#include <dlfcn.h>
#include <fluidsynth.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/soundkit/soundkit.h"

namespace win::midi {

namespace {

// The Debian package timgm6mb-soundfont's font, then whatever the system
// names its default General MIDI font.
const char* const kSoundFonts[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2"};

// The library's functions and the one synthesizer made from them. synth is non-null only once a
// sound font is loaded into it, and source is non-zero only while the device is open; the
// functions below test these two.
struct Library {
    bool tried = false;
    void* handle = nullptr;
    decltype(&new_fluid_settings) newSettings = nullptr;
    decltype(&fluid_settings_setnum) setNum = nullptr;
    decltype(&fluid_settings_setint) setInt = nullptr;
    decltype(&new_fluid_synth) newSynth = nullptr;
    decltype(&fluid_synth_sfload) sfload = nullptr;
    decltype(&fluid_synth_noteon) noteOn = nullptr;
    decltype(&fluid_synth_noteoff) noteOff = nullptr;
    decltype(&fluid_synth_cc) cc = nullptr;
    decltype(&fluid_synth_program_change) program = nullptr;
    decltype(&fluid_synth_pitch_bend) bend = nullptr;
    decltype(&fluid_synth_channel_pressure) pressure = nullptr;
    decltype(&fluid_synth_all_notes_off) allOff = nullptr;
    decltype(&fluid_synth_write_s16) write = nullptr;
    decltype(&fluid_set_log_function) setLog = nullptr;
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    uint32_t source = 0;  // the kit's live source while the device is open
};

Library& L() {
    static auto* l = new Library;
    return *l;
}

template <typename F>
bool Bind(void* handle, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(handle, name));
    return *out != nullptr;
}

// The first regular file among the one named by SW_SOUNDFONT and the fixed paths, in that order. A
// variable that names no such file is passed over, and an empty string means no font was found.
std::string SoundFont() {
    struct stat st;
    if (const char* own = std::getenv("SW_SOUNDFONT"); own && *own && stat(own, &st) == 0 && S_ISREG(st.st_mode))
        return own;
    for (const char* path : kSoundFonts)
        if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) return path;
    return {};
}

// Tried once, like the sequencer's Load: the outcome is kept in synth. The font is looked for
// first, so without one the library is not even loaded.
bool Load() {
    Library& l = L();
    if (l.tried) return l.synth != nullptr;
    l.tried = true;
    const std::string font = SoundFont();
    if (font.empty()) return false;
    l.handle = dlopen("libfluidsynth.so.3", RTLD_NOW | RTLD_LOCAL);
    if (!l.handle) return false;
    void* h = l.handle;
    const bool bound =
        Bind(h, "new_fluid_settings", &l.newSettings) && Bind(h, "fluid_settings_setnum", &l.setNum) &&
        Bind(h, "fluid_settings_setint", &l.setInt) && Bind(h, "new_fluid_synth", &l.newSynth) &&
        Bind(h, "fluid_synth_sfload", &l.sfload) && Bind(h, "fluid_synth_noteon", &l.noteOn) &&
        Bind(h, "fluid_synth_noteoff", &l.noteOff) && Bind(h, "fluid_synth_cc", &l.cc) &&
        Bind(h, "fluid_synth_program_change", &l.program) && Bind(h, "fluid_synth_pitch_bend", &l.bend) &&
        Bind(h, "fluid_synth_channel_pressure", &l.pressure) && Bind(h, "fluid_synth_all_notes_off", &l.allOff) &&
        Bind(h, "fluid_synth_write_s16", &l.write) && Bind(h, "fluid_set_log_function", &l.setLog);
    if (!bound) return false;
    // Its chatter (presets it lacks, settings it knows better) is its own.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) l.setLog(level, nullptr, nullptr);
    l.settings = l.newSettings();
    if (!l.settings) return false;
    // The settings must be in place before the synthesizer is made, as it reads its sample rate
    // then. The rate is that of the kit's output, or notes would sound at the wrong pitch.
    l.setNum(l.settings, "synth.sample-rate", double(soundkit::kOutputRate));
    l.setNum(l.settings, "synth.gain", 0.6);
    // The sound kit calls Render on its own account, so the synthesizer has to guard its state
    // against messages sent meanwhile.
    l.setInt(l.settings, "synth.threadsafe-api", 1);
    l.synth = l.newSynth(l.settings);
    if (l.synth && l.sfload(l.synth, font.c_str(), 1) == FLUID_FAILED) l.synth = nullptr;
    return l.synth != nullptr;
}

// Writes interleaved stereo: both channels go to the same buffer, left from place 0 and right from
// place 1, each in steps of 2. Frame 3 thus lands in places 6 and 7.
void Render(void* synth, int16_t* frames, size_t count) {
    L().write(static_cast<fluid_synth_t*>(synth), int(count), frames, 0, 2, frames, 1, 2);
}

}  // namespace

bool SynthAvailable() { return Load(); }

// Adds the synthesizer to the mix as a live source. Opening it again while it is open succeeds
// without adding a second one, which would render the same notes twice.
bool OpenSynth() {
    if (!Load()) return false;
    Library& l = L();
    if (l.source) return true;
    l.source = soundkit::AddLiveSource(Render, l.synth);
    return l.source != 0;
}

// Unpacks the message as AlsaMessage does and plays it at once. It is ignored while the device is
// closed.
void SynthMessage(DWORD message) {
    Library& l = L();
    if (!l.source) return;
    // What came before sounds before it.
    soundkit::SyncLiveSources();
    const int status = int(message & 0xF0), channel = int(message & 0x0F);
    const int first = int((message >> 8) & 0x7F), second = int((message >> 16) & 0x7F);
    switch (status) {
    case 0x90:
        if (second) {
            l.noteOn(l.synth, channel, first, second);
            break;
        }
        [[fallthrough]];  // velocity 0 lets the note go
    case 0x80: l.noteOff(l.synth, channel, first); break;
    case 0xB0: l.cc(l.synth, channel, first, second); break;
    case 0xC0: l.program(l.synth, channel, first); break;
    case 0xD0: l.pressure(l.synth, channel, first); break;
    // FluidSynth takes the bend as 0 to 16383 with 8192 at rest, so nothing is subtracted here,
    // unlike for ALSA.
    case 0xE0: l.bend(l.synth, channel, first | second << 7); break;
    default: break;
    }
}

void ResetSynth() {
    Library& l = L();
    if (!l.source) return;
    soundkit::SyncLiveSources();
    // Channel -1 stands for all the channels.
    l.allOff(l.synth, -1);
}

// The synthesizer itself is kept for the next OpenSynth, so its notes are let go before the source
// is removed; a held note would otherwise still sound when the device is opened again.
void CloseSynth() {
    Library& l = L();
    if (!l.source) return;
    ResetSynth();
    soundkit::RemoveLiveSource(l.source);
    l.source = 0;
}

// Only the number is dropped, without a call to the sound kit, whose sources are already gone at
// this point. The next OpenSynth then adds a new one.
void ResetSynthState() { L().source = 0; }

}  // namespace win::midi
