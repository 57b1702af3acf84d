// MIDI ports of the system: the ALSA sequencer's output ports, each a MIDI
// port device; libasound is loaded at first use.
#pragma once

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace win::midi {

struct AlsaPort {
    int client = 0;
    int port = 0;
    std::string name;
};

// The ports another program can be sent to; none without a sequencer.
std::vector<AlsaPort> AlsaOutputPorts();
// A connection to the port; 0 when it cannot be made.
int OpenAlsaPort(const AlsaPort& port);
void AlsaMessage(int connection, DWORD message);
// All notes off on every channel.
void ResetAlsaPort(int connection);
void CloseAlsaPort(int connection);

// ALSA's library writes its own complaints (no card, no sequencer) straight
// to standard error; they are kept off the terminal, since the player says
// what matters itself.
void QuietAlsa();

}  // namespace win::midi
