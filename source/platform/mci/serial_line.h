// The serial line to a laserdisc player: raw 8N1 at the set speed, one
// command line out and one answer line back, each ended by a carriage
// return, the answer awaited no longer than the time limit.
#pragma once

#include <string>

#include "platform/mci/mci.h"

namespace videodisc {

struct LineSettings {
    std::string port;  // the device's path, such as /dev/ttyUSB0
    int baud = 9600;
    int tenths = 50;  // the answer's time limit, in tenths of a second
};

// The [videodisc] section of SYSTEM.INI in the Windows folder (Port, Baud,
// Timeout in tenths of a second), each overridden by SW_VIDEODISC_PORT,
// SW_VIDEODISC_BAUD and SW_VIDEODISC_TIMEOUT. False, with why, when no port
// is named, the speed is not one of the line's, or the limit is not 1 to 255.
bool ReadLineSettings(LineSettings* out, std::string* why);

class SerialLine {
public:
    SerialLine() = default;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;
    ~SerialLine() { Close(); }

    // 0, or the errno of what failed: the open (ENOENT, EACCES, ...),
    // ENOTTY for a path that is not a terminal, or the line's set-up.
    int Open(const LineSettings& settings);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Sends the command line (its carriage return included) and reads one
    // answer line, given without its carriage return. What came before the
    // command, a late answer to an earlier one, is dropped. 0;
    // MCIERR_DEVICE_NOT_READY when no whole answer came within the limit;
    // MCIERR_HARDWARE when the line failed or brought a line no player
    // sends (longer than kMaxAnswer, or not printable text).
    win::MCIERROR Exchange(const std::string& command, std::string* answer);

private:
    int fd_ = -1;
    int tenths_ = 50;
};

}  // namespace videodisc
