// The "videodisc" device of the media control interface: a laserdisc player
// on a serial line, driven by the command set of videodisc_commands.h. Each
// MCI command becomes the player's commands in turn; the first refused or
// unanswered one ends it with its error.
#pragma once

#include <string>

#include "platform/mci/mci.h"
#include "platform/mci/serial_line.h"
#include "platform/mci/videodisc_commands.h"

namespace videodisc {

class Player {
public:
    // Reads the line's settings, opens the line and asks the player for its
    // mode: no port named, a port that does not open or a player that does
    // not answer fail the open (why says which).
    win::MCIERROR Open(std::string* why);
    void Close() { line_.Close(); }

    win::MCIERROR Status(win::DWORD flags, win::MCI_STATUS_PARMS* p);
    win::MCIERROR Set(win::DWORD flags, const win::MCI_SET_PARMS* p);
    win::MCIERROR Seek(win::DWORD flags, const win::MCI_SEEK_PARMS* p);
    win::MCIERROR Play(win::DWORD flags, const win::MCI_VD_PLAY_PARMS* p);
    win::MCIERROR Pause() { return Send(Code::Still); }
    win::MCIERROR Spin(win::DWORD flags);
    win::MCIERROR Step(win::DWORD flags, const win::MCI_VD_STEP_PARMS* p);
    win::MCIERROR KeyLock(bool on) { return Send(Code::KeyLock, on ? 1 : 0); }
    win::MCIERROR Index(bool on) { return Send(Code::Index, on ? 1 : 0); }
    win::MCIERROR Scan(bool reverse) { return Send(reverse ? Code::ScanReverse : Code::ScanForward); }

private:
    // A command the player answers "R".
    win::MCIERROR Send(Code code, uint32_t number = 0);
    // A query and its answer; an "Enn" answer is the player's refusal.
    win::MCIERROR Ask(Code code, std::string* answer);
    win::MCIERROR Mode(int* mode);
    win::MCIERROR Disc(char* present, char* kind);
    // An MCI position in the time format as the player's address.
    win::MCIERROR Address(win::DWORD position, uint32_t* address) const;

    SerialLine line_;
    win::DWORD timeFormat_ = win::MCI_FORMAT_FRAMES;
    int audio_ = 3;  // the channels on: 1 left, 2 right
};

}  // namespace videodisc
