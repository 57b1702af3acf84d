/*
 * Plays the part of a videodisc player at the far end of a pseudo-terminal, so a driver can open
 * the slave side as if it were a serial port. A background thread gathers bytes from the master
 * side into lines, records each line, and replies with a queued answer if there is one, else from
 * a small simulated state. Tests set that state and collect the lines from their own thread, so
 * both sides take the mutex. ScopedVideodiscPort sets the environment variables that name the port
 * and timeout, and restores them afterwards.
 */
#include "support/videodisc_test_player.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include "platform/mci/videodisc_commands.h"

namespace swtest {

namespace {

namespace vd = videodisc;

// The table's entry that the line is, with its number; null when none.
const vd::CommandText* Parse(const std::string& line, uint32_t* number) {
    for (const vd::CommandText& c : vd::kCommands) {
        // The digits come before the letters and their count is fixed per command, so with five
        // digits a line starting 00123 gives 123. The length is compared first, which also keeps
        // the compare from starting past the end of a short line.
        const size_t letters = std::strlen(c.letters);
        if (line.size() != size_t(c.digits) + letters || line.compare(size_t(c.digits), letters, c.letters) != 0)
            continue;
        uint32_t n = 0;
        for (int i = 0; i < c.digits; ++i) {
            const char d = line[size_t(i)];
            if (d < '0' || d > '9') return nullptr;
            n = n * 10 + uint32_t(d - '0');
        }
        *number = n;
        return &c;
    }
    return nullptr;
}

std::string Padded(uint32_t v, int width) {
    // The width is a minimum: 7 at width 2 gives 07, while 123 at width 2 stays 123.
    char text[16];
    std::snprintf(text, sizeof text, "%0*u", width, v);
    return text;
}

}  // namespace

TestVideodiscPlayer::TestVideodiscPlayer() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        master_ = slave_ = -1;
        return;
    }
    // The slave stays open here too, so the line never hangs up between the
    // driver's opens.
    termios t{};
    // Raw mode turns off echo and line-end translation; with echo on, replies written to the
    // master would come back to it and be read as commands.
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
    port_ = ttyname(slave_) ? ttyname(slave_) : name;
    // Started last, once the port is open and named; when openpty fails there is no thread, and
    // the destructor's joinable test covers that.
    thread_ = std::thread([this] { Run(); });
}

TestVideodiscPlayer::~TestVideodiscPlayer() {
    // The thread must be joined before the descriptors close, since it polls and writes master_
    // until it sees stop_.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
}

std::vector<std::string> TestVideodiscPlayer::Received() {
    std::lock_guard<std::mutex> l(mutex_);
    return received_;
}

std::vector<std::string> TestVideodiscPlayer::Take() {
    std::lock_guard<std::mutex> l(mutex_);
    std::vector<std::string> r;
    // Swapping under the lock hands over the lines and empties the list in one step, so a line
    // arriving meanwhile waits for the next call.
    r.swap(received_);
    return r;
}

void TestVideodiscPlayer::SetSilent(bool silent) {
    std::lock_guard<std::mutex> l(mutex_);
    silent_ = silent;
}

void TestVideodiscPlayer::SetDisc(char present, char kind) {
    std::lock_guard<std::mutex> l(mutex_);
    present_ = present;
    kind_ = kind;
}

void TestVideodiscPlayer::SetMode(int mode) {
    std::lock_guard<std::mutex> l(mutex_);
    mode_ = mode;
}

void TestVideodiscPlayer::Refuse(const std::string& letters) {
    std::lock_guard<std::mutex> l(mutex_);
    refused_ = letters;
}

void TestVideodiscPlayer::AnswerNextWith(const std::string& line, bool withEnd) {
    std::lock_guard<std::mutex> l(mutex_);
    // Each queued answer serves one received line, in order, and bypasses Answer, so that command
    // changes no state. While the player is silent the queue is left untouched.
    answers_.emplace_back(line, withEnd);
}

void TestVideodiscPlayer::Clear() {
    std::lock_guard<std::mutex> l(mutex_);
    answers_.clear();
    received_.clear();
}

// What a player answers, its state changed as the command says; called with
// the lock held.
std::string TestVideodiscPlayer::Answer(const std::string& line) {
    uint32_t n = 0;
    const vd::CommandText* c = Parse(line, &n);
    if (!c) return "E04";
    // Refusal is tested before the switch, so a refused command leaves the state as it was.
    if (!refused_.empty() && refused_ == c->letters) return "E04";
    const bool disc = present_ == '1';
    switch (c->code) {
    case vd::Code::QueryMode: return "P" + Padded(uint32_t(mode_), 2);
    case vd::Code::QueryDisc: return std::string("D") + present_ + kind_;
    case vd::Code::QueryFrame: return Padded(frame_, 5);
    case vd::Code::QueryTime: return Padded(time_, 5);
    case vd::Code::QueryChapter: return Padded(chapter_, 2);
    case vd::Code::FrameMode: addressing_ = 'F'; return "R";
    case vd::Code::TimeMode: addressing_ = 'T'; return "R";
    case vd::Code::ChapterMode: addressing_ = 'C'; return "R";
    case vd::Code::Search:
        // The number goes to the counter picked by the last addressing command: after FrameMode, a
        // search for 00123 sets frame_ to 123, and QueryFrame then answers 00123.
        if (!disc) return "E11";
        (addressing_ == 'F' ? frame_ : addressing_ == 'T' ? time_ : chapter_) = n;
        mode_ = vd::kModeStill;
        return "R";
    case vd::Code::StopMarker: marker_ = n; return "R";
    case vd::Code::Speed: speed_ = n; return "R";
    case vd::Code::Play:
    case vd::Code::ForwardAtSpeed:
    case vd::Code::ReverseAtSpeed:
        if (!disc) return "E11";
        mode_ = c->code == vd::Code::Play ? vd::kModePlaying : vd::kModeAtSpeed;
        return "R";
    case vd::Code::Still: mode_ = vd::kModeStill; return "R";
    case vd::Code::StepForward:
        ++frame_;
        mode_ = vd::kModeStill;
        return "R";
    case vd::Code::StepReverse:
        // Stepping back stops at frame 1, so the unsigned counter cannot wrap below zero.
        frame_ = frame_ > 1 ? frame_ - 1 : 1;
        mode_ = vd::kModeStill;
        return "R";
    case vd::Code::ScanForward:
    case vd::Code::ScanReverse: mode_ = vd::kModeScanning; return "R";
    case vd::Code::DoorOpen: mode_ = vd::kModeDoorOpen; return "R";
    case vd::Code::SpinUp: mode_ = vd::kModeStill; return "R";
    // Audio takes 0 to 3, the remaining commands 0 or 1; one without digits has n at 0 and is
    // accepted.
    default: return n <= (c->code == vd::Code::Audio ? 3u : 1u) ? "R" : "E06";  // switches
    }
}

void TestVideodiscPlayer::Run() {
    std::string pending;
    while (!stop_) {
        pollfd p{master_, POLLIN, 0};
        // The 10 ms timeout lets the loop notice stop_ even when nothing arrives.
        if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        char buffer[256];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0) continue;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] != vd::kLineEnd) {
                // A command may be split over several reads, so pending outlives the read loop and
                // is answered only at its line end.
                pending.push_back(buffer[i]);
                continue;
            }
            std::string reply;
            bool withEnd = true;
            {
                // The lock covers the record and the choice of reply but is released before
                // writing, so a blocked write does not hold up a test calling the setters.
                std::lock_guard<std::mutex> l(mutex_);
                received_.push_back(pending);
                if (silent_) {
                    // The continue skips the clear further down, so the line must be dropped here
                    // or it would run into the next one.
                    pending.clear();
                    continue;
                }
                if (!answers_.empty()) {
                    reply = answers_.front().first;
                    withEnd = answers_.front().second;
                    answers_.pop_front();
                } else {
                    reply = Answer(pending);
                }
            }
            pending.clear();
            // Without the end character the driver gets an unfinished line.
            if (withEnd) reply += vd::kLineEnd;
            for (size_t done = 0; done < reply.size();) {
                // A write may take only part of the reply, so the rest is sent from done onwards;
                // an interrupted call is repeated, and other failures drop the remainder.
                ssize_t w = write(master_, reply.data() + done, reply.size() - done);
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) break;
                done += size_t(w);
            }
        }
    }
}

ScopedVideodiscPort::ScopedVideodiscPort(const std::string& port, int tenths) {
    const std::pair<const char*, std::string> values[] = {
        {"SW_VIDEODISC_PORT", port}, {"SW_VIDEODISC_TIMEOUT", std::to_string(tenths)}, {"SW_VIDEODISC_BAUD", ""}};
    for (const auto& [name, value] : values) {
        Saved s;
        s.name = name;
        if (const char* v = std::getenv(name)) {
            s.had = true;
            // The value is copied before setenv runs, because that call may invalidate the pointer
            // getenv returned.
            s.value = v;
        }
        saved_.push_back(s);
        if (value.empty())
            unsetenv(name);
        else
            setenv(name, value.c_str(), 1);
    }
}

ScopedVideodiscPort::~ScopedVideodiscPort() {
    for (const Saved& s : saved_) {
        // A variable that was absent before is removed again, not left behind as an empty one.
        if (s.had)
            setenv(s.name.c_str(), s.value.c_str(), 1);
        else
            unsetenv(s.name.c_str());
    }
}

}  // namespace swtest
