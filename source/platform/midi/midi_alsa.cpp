// The ALSA sequencer's output ports as MIDI port devices. The library is
// loaded at first use; the sequencer is opened once, for output only, and
// each open device is a port of ours connected to the chosen one.
#include "platform/midi/midi_alsa.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <map>

namespace win::midi {

namespace {

// The library's functions, found by name at run time. Their types are taken from the header with
// decltype, so the calls are checked as if the library were linked. handle and seq are separate
// because QuietAlsa needs the library without opening the sequencer.
struct Alsa {
    bool tried = false;
    void* handle = nullptr;
    snd_seq_t* seq = nullptr;
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    decltype(&snd_seq_open) open = nullptr;
    decltype(&snd_seq_set_client_name) setName = nullptr;
    decltype(&snd_seq_client_info_malloc) clientInfoNew = nullptr;
    decltype(&snd_seq_client_info_free) clientInfoFree = nullptr;
    decltype(&snd_seq_client_info_set_client) clientInfoSet = nullptr;
    decltype(&snd_seq_client_info_get_client) clientInfoGet = nullptr;
    decltype(&snd_seq_query_next_client) nextClient = nullptr;
    decltype(&snd_seq_port_info_malloc) portInfoNew = nullptr;
    decltype(&snd_seq_port_info_free) portInfoFree = nullptr;
    decltype(&snd_seq_port_info_set_client) portInfoSetClient = nullptr;
    decltype(&snd_seq_port_info_set_port) portInfoSetPort = nullptr;
    decltype(&snd_seq_port_info_get_port) portInfoGetPort = nullptr;
    decltype(&snd_seq_port_info_get_capability) portInfoCaps = nullptr;
    decltype(&snd_seq_port_info_get_name) portInfoName = nullptr;
    decltype(&snd_seq_query_next_port) nextPort = nullptr;
    decltype(&snd_seq_create_simple_port) createPort = nullptr;
    decltype(&snd_seq_delete_simple_port) deletePort = nullptr;
    decltype(&snd_seq_connect_to) connect = nullptr;
    decltype(&snd_seq_event_output_direct) output = nullptr;
    // The key is the connection number given to callers, which is our port number plus one.
    std::map<int, AlsaPort> connections;  // our port -> theirs
};

Alsa& A() {
    static auto* a = new Alsa;
    return *a;
}

void Silent(const char*, int, const char*, int, const char*, ...) {}

// Looks a function up and stores it with the type of the pointer it is given; false, with a null
// pointer stored, when the library lacks it.
template <typename F>
bool Bind(void* handle, const char* name, F* out) {
    *out = reinterpret_cast<F>(dlsym(handle, name));
    return *out != nullptr;
}

// Loads the library and silences its error output. A library without the handler function still
// counts as loaded. After a failure the handle stays null, so the next call tries again, unlike
// Load.
bool LoadAsound() {
    Alsa& a = A();
    if (a.handle) return true;
    // The same library SDL loads for sound: one instance, one handler.
    a.handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!a.handle) return false;
    if (Bind(a.handle, "snd_lib_error_set_handler", &a.setErrorHandler)) a.setErrorHandler(Silent);
    return true;
}

// Opens the sequencer at the first call and remembers the outcome: a non-null seq means that all
// the functions are bound and the sequencer is open. After a failure later calls answer false at
// once.
bool Load() {
    Alsa& a = A();
    if (a.tried) return a.seq != nullptr;
    a.tried = true;
    if (!LoadAsound()) return false;
    void* h = a.handle;
    // One missing function rejects them all, because the code below calls these pointers without
    // checking them.
    const bool bound =
        Bind(h, "snd_seq_open", &a.open) && Bind(h, "snd_seq_set_client_name", &a.setName) &&
        Bind(h, "snd_seq_client_info_malloc", &a.clientInfoNew) &&
        Bind(h, "snd_seq_client_info_free", &a.clientInfoFree) &&
        Bind(h, "snd_seq_client_info_set_client", &a.clientInfoSet) &&
        Bind(h, "snd_seq_client_info_get_client", &a.clientInfoGet) &&
        Bind(h, "snd_seq_query_next_client", &a.nextClient) && Bind(h, "snd_seq_port_info_malloc", &a.portInfoNew) &&
        Bind(h, "snd_seq_port_info_free", &a.portInfoFree) &&
        Bind(h, "snd_seq_port_info_set_client", &a.portInfoSetClient) &&
        Bind(h, "snd_seq_port_info_set_port", &a.portInfoSetPort) &&
        Bind(h, "snd_seq_port_info_get_port", &a.portInfoGetPort) &&
        Bind(h, "snd_seq_port_info_get_capability", &a.portInfoCaps) &&
        Bind(h, "snd_seq_port_info_get_name", &a.portInfoName) && Bind(h, "snd_seq_query_next_port", &a.nextPort) &&
        Bind(h, "snd_seq_create_simple_port", &a.createPort) && Bind(h, "snd_seq_delete_simple_port", &a.deletePort) &&
        Bind(h, "snd_seq_connect_to", &a.connect) && Bind(h, "snd_seq_event_output_direct", &a.output);
    if (!bound || a.open(&a.seq, "default", SND_SEQ_OPEN_OUTPUT, 0) < 0) {
        a.seq = nullptr;
        return false;
    }
    a.setName(a.seq, "Stackwright");
    return true;
}

// Sends an event from our port to whatever is subscribed to it, which is the port that
// OpenAlsaPort connected. It goes directly, without a queue or the output buffer, so nothing has
// to be flushed afterwards.
void Send(int connection, snd_seq_event_t* ev) {
    Alsa& a = A();
    snd_seq_ev_set_source(ev, connection);
    snd_seq_ev_set_subs(ev);
    snd_seq_ev_set_direct(ev);
    a.output(a.seq, ev);
}

}  // namespace

void QuietAlsa() { LoadAsound(); }

std::vector<AlsaPort> AlsaOutputPorts() {
    std::vector<AlsaPort> ports;
    if (!Load()) return ports;
    Alsa& a = A();
    snd_seq_client_info_t* client = nullptr;
    snd_seq_port_info_t* port = nullptr;
    if (a.clientInfoNew(&client) < 0 || a.portInfoNew(&port) < 0) {
        if (client) a.clientInfoFree(client);
        return ports;
    }
    // Both are needed: the port must take events and must let others subscribe to it, which is how
    // OpenAlsaPort connects.
    constexpr unsigned kWritable = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
    // The query looks for the next number above the one set, so -1 starts with client 0; the ports
    // below start the same way.
    a.clientInfoSet(client, -1);
    // The list is held to 64 ports in all, counted over all the clients.
    while (a.nextClient(a.seq, client) >= 0 && ports.size() < 64) {
        const int id = a.clientInfoGet(client);
        if (id == SND_SEQ_CLIENT_SYSTEM) continue;
        a.portInfoSetClient(port, id);
        a.portInfoSetPort(port, -1);
        while (a.nextPort(a.seq, port) >= 0 && ports.size() < 64) {
            if ((a.portInfoCaps(port) & kWritable) != kWritable) continue;
            const char* name = a.portInfoName(port);
            ports.push_back({id, a.portInfoGetPort(port), name ? name : ""});
        }
    }
    a.portInfoFree(port);
    a.clientInfoFree(client);
    return ports;
}

// Makes a port of ours, readable because events flow out of it, and subscribes the chosen port to
// it.
int OpenAlsaPort(const AlsaPort& to) {
    if (!Load()) return 0;
    Alsa& a = A();
    const int ours = a.createPort(a.seq, "Stackwright out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                  SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
    if (ours < 0) return 0;
    if (a.connect(a.seq, ours, to.client, to.port) < 0) {
        // Otherwise each failed try would leave an unconnected port behind in the sequencer.
        a.deletePort(a.seq, ours);
        return 0;
    }
    // The sequencer numbers ports from 0, so our port 0 becomes connection 1, and 0 stays free to
    // mean failure.
    a.connections[ours + 1] = to;
    return ours + 1;  // 0 means none
}

// Unpacks a short message and sends it as a sequencer event. For example 0x643C90 is status 0x90
// on channel 0 with key 0x3C (60) and velocity 0x64 (100). An unknown connection is ignored.
void AlsaMessage(int connection, DWORD message) {
    if (!A().connections.count(connection)) return;
    snd_seq_event_t ev;
    snd_seq_ev_clear(&ev);
    const int status = int(message & 0xF0), channel = int(message & 0x0F);
    const int first = int((message >> 8) & 0x7F), second = int((message >> 16) & 0x7F);
    switch (status) {
    case 0x90: snd_seq_ev_set_noteon(&ev, channel, first, second); break;
    case 0x80: snd_seq_ev_set_noteoff(&ev, channel, first, second); break;
    case 0xB0: snd_seq_ev_set_controller(&ev, channel, first, second); break;
    case 0xC0: snd_seq_ev_set_pgmchange(&ev, channel, first); break;
    case 0xD0: snd_seq_ev_set_chanpress(&ev, channel, first); break;
    // The two data bytes make a 14-bit number, low part first, and ALSA wants it around zero:
    // bytes 0 and 64 give 8192 - 8192 = 0, the wheel at rest.
    case 0xE0: snd_seq_ev_set_pitchbend(&ev, channel, (first | second << 7) - 8192); break;
    // Other kinds, such as key pressure (0xA0) and system messages (0xF0), are not sent.
    default: return;
    }
    Send(connection - 1, &ev);
}

void ResetAlsaPort(int connection) {
    constexpr int kAllNotesOff = 123;
    // Controller 123 with value 0, on each channel in turn; for channel 2 the message is 0x7BB2.
    for (DWORD channel = 0; channel < 16; ++channel) AlsaMessage(connection, 0xB0u | channel | kAllNotesOff << 8);
}

// Erasing tells whether the connection was there, so a second close does nothing and does not
// delete a port number that may since have been given out again.
void CloseAlsaPort(int connection) {
    Alsa& a = A();
    if (!a.connections.erase(connection)) return;
    a.deletePort(a.seq, connection - 1);
}

}  // namespace win::midi
