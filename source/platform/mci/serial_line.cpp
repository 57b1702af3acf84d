/*
 * Finds out which serial port to use and how, sets it up as a raw line, and trades one command for
 * one answer at a time. The settings are read and checked first, then the line is opened with
 * them, and after that each exchange drops old input, writes the command and collects bytes up to
 * the carriage return. The time limit from the settings serves twice: as the terminal's own read
 * timeout and as the deadline for an answer as a whole. Opening reports errno values, whereas an
 * exchange reports MCI errors.
 */
#include "platform/mci/serial_line.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/mci/videodisc_commands.h"
#include "platform/win/system/profile.h"

namespace videodisc {

namespace {

constexpr const char* kSettingsFile = "SYSTEM.INI";
constexpr const char* kSection = "videodisc";

// Pairs a speed in figures with the constant termios wants, since the constants need not equal the
// figures.
struct Speed {
    int baud;
    speed_t code;
};
constexpr Speed kSpeeds[] = {{1200, B1200},   {2400, B2400},   {4800, B4800},   {9600, B9600},
                             {19200, B19200}, {38400, B38400}, {57600, B57600}, {115200, B115200}};

// Takes exact matches only and leaves *code alone when there is none.
bool SpeedCode(int baud, speed_t* code) {
    for (const Speed& s : kSpeeds)
        if (s.baud == baud) {
            *code = s.code;
            return true;
        }
    return false;
}

// The setting: the environment's value when it names one, else the file's.
std::string Setting(const char* key, const char* variable) {
    // A variable that is set but empty counts as not set, and the file is asked instead.
    if (const char* v = std::getenv(variable); v && *v) return v;
    char value[512];
    win::GetPrivateProfileString(kSection, key, "", value, sizeof value, kSettingsFile);
    return value;
}

// A whole decimal number from 1 to max; false for anything else.
bool WholeNumber(const std::string& text, long max, int* out) {
    // Nine digits at most keep the sum at or below 999999999, which fits even a 32-bit long.
    if (text.empty() || text.size() > 9) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    // Zero is refused, but leading zeros are not: "007" gives 7.
    if (v < 1 || v > max) return false;
    *out = int(v);
    return true;
}

// A write may take only part of the text, so it goes on from where the last one stopped. An
// interrupted write is tried again; one that takes nothing counts as failed, so the loop cannot
// spin.
bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// Works on a local copy and hands it over at the end, so *out is unchanged on failure. Settings
// left empty keep the defaults of LineSettings: 9600 baud and 50 tenths, or 5 seconds.
bool ReadLineSettings(LineSettings* out, std::string* why) {
    LineSettings s;
    s.port = Setting("Port", "SW_VIDEODISC_PORT");
    if (s.port.empty()) {
        *why = "no port is named ([videodisc] Port= in SYSTEM.INI)";
        return false;
    }
    const std::string baud = Setting("Baud", "SW_VIDEODISC_BAUD");
    speed_t code;
    // The table has the last word: "14400" passes as a number but is refused because it has no
    // entry. The code found is only a test here; SerialLine::Open looks it up again.
    if (!baud.empty() && (!WholeNumber(baud, 4000000, &s.baud) || !SpeedCode(s.baud, &code))) {
        *why = "the speed " + baud + " is not one of 1200 to 115200 baud";
        return false;
    }
    const std::string limit = Setting("Timeout", "SW_VIDEODISC_TIMEOUT");
    // The upper bound is that of VTIME, a single byte counting tenths of a second.
    if (!limit.empty() && !WholeNumber(limit, 255, &s.tenths)) {
        *why = "the time limit " + limit + " is not 1 to 255 tenths of a second";
        return false;
    }
    *out = s;
    return true;
}

int SerialLine::Open(const LineSettings& settings) {
    // A line already open is given up first, so opening again does not leak its descriptor.
    Close();
    speed_t speed;
    if (!SpeedCode(settings.baud, &speed) || settings.tenths < 1 || settings.tenths > 255) return EINVAL;
    // No blocking on the modem lines while it opens, and it never becomes
    // the process's terminal.
    int fd = open(settings.port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno;
    // The error is passed as an argument, so errno is read before close can change it.
    auto fail = [fd](int error) {
        close(fd);
        return error;
    };
    if (!isatty(fd)) return fail(ENOTTY);
    termios t{};
    if (tcgetattr(fd, &t) != 0) return fail(errno);
    // Raw mode also stops carriage returns from being turned into newlines on input. Exchange
    // waits for the carriage return and skips newlines, so with that translation on it would never
    // see an answer end.
    cfmakeraw(&t);
    // Eight data bits, no parity, one stop bit and no hardware flow control; CLOCAL below makes
    // the line ignore the modem signals.
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~tcflag_t(IXON | IXOFF | IXANY);
    // A read waits for the first byte no longer than the limit.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = cc_t(settings.tenths);
    if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return fail(errno);
    if (tcsetattr(fd, TCSANOW, &t) != 0) return fail(errno);
    // Back to blocking reads, now that the open is over: with O_NONBLOCK left on, a read could
    // return at once instead of waiting out VTIME.
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return fail(errno);
    tcflush(fd, TCIOFLUSH);
    // Stored only once the whole set-up has worked, so IsOpen is true just for a line that is
    // ready.
    fd_ = fd;
    tenths_ = settings.tenths;
    return 0;
}

void SerialLine::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

win::MCIERROR SerialLine::Exchange(const std::string& command, std::string* answer) {
    answer->clear();
    if (fd_ < 0) return win::MCIERR_HARDWARE;
    // Drops input already received, or a late answer to an earlier command would be taken for the
    // answer to this one.
    tcflush(fd_, TCIFLUSH);
    if (!WriteAll(fd_, command)) return win::MCIERR_HARDWARE;
    // Each read waits up to the limit for its first byte; the whole answer
    // gets no longer than the limit either, so a player that trickles bytes
    // cannot hold the line.
    using Clock = std::chrono::steady_clock;
    // A tenth is 100 ms, so the default of 50 gives 5000 ms.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(100 * tenths_);
    for (;;) {
        char buffer[64];
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return win::MCIERR_HARDWARE;
        // With VMIN at 0, a read of nothing means that VTIME ran out.
        if (n == 0) return win::MCIERR_DEVICE_NOT_READY;
        for (ssize_t i = 0; i < n; ++i) {
            const unsigned char c = static_cast<unsigned char>(buffer[i]);
            if (c == uint8_t(kLineEnd)) return 0;  // what follows is no answer to this command
            // Lets a player end its lines with a carriage return and newline: the newline left
            // over is not counted as part of the next answer.
            if (c == '\n') continue;
            // The size is tested before the byte is added, so 32 characters pass and a 33rd fails.
            if (c < 0x20 || c > 0x7E || answer->size() >= kMaxAnswer) {
                answer->clear();
                return win::MCIERR_HARDWARE;
            }
            answer->push_back(char(c));
        }
        // Looked at only after the bytes just read, so an answer completed by this read still
        // counts even if the deadline has passed.
        if (Clock::now() >= deadline) {
            answer->clear();
            return win::MCIERR_DEVICE_NOT_READY;
        }
    }
}

}  // namespace videodisc
