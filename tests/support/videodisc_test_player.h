// A laserdisc player for tests, on a pseudo-terminal: a thread answers on
// the master side as a player would (by the command table of
// platform/mci/videodisc_commands.h) and logs every command line it got;
// the videodisc driver opens the slave side by its name, as it opens a
// serial port.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace swtest {

class TestVideodiscPlayer {
public:
    TestVideodiscPlayer();
    ~TestVideodiscPlayer();
    TestVideodiscPlayer(const TestVideodiscPlayer&) = delete;
    TestVideodiscPlayer& operator=(const TestVideodiscPlayer&) = delete;

    // The slave side's name, what the driver's Port names.
    const std::string& Port() const { return port_; }
    bool Ok() const { return master_ >= 0; }
    // Every command line received so far (without its carriage return),
    // oldest first; Take also forgets them.
    std::vector<std::string> Received();
    std::vector<std::string> Take();

    // A silent player logs what it gets and answers nothing.
    void SetSilent(bool silent);
    // The disc: present '1' or '0'; kind '0' CAV, '1' CLV, 'X' other.
    void SetDisc(char present, char kind);
    void SetMode(int mode);
    // Commands ending in these letters are refused with "E04".
    void Refuse(const std::string& letters);
    // The next command not yet answered so is answered with this line
    // instead (its carriage return added unless withEnd is false); each
    // call queues one more.
    void AnswerNextWith(const std::string& line, bool withEnd = true);
    // Forgets the queued answers and the log.
    void Clear();

private:
    void Run();
    std::string Answer(const std::string& command);

    int master_ = -1, slave_ = -1;
    std::string port_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> received_;
    bool silent_ = false;
    std::string refused_;
    std::deque<std::pair<std::string, bool>> answers_;
    // The player's state.
    int mode_ = 5;  // still
    char present_ = '1', kind_ = '0';
    char addressing_ = 'F';  // F frames, T time, C chapters
    uint32_t frame_ = 1, time_ = 0, chapter_ = 1, marker_ = 0, speed_ = 60;
};

// SW_VIDEODISC_PORT (and a time limit of tenths) for as long as it lives;
// the environment is put back afterwards. An empty port unsets it.
class ScopedVideodiscPort {
public:
    explicit ScopedVideodiscPort(const std::string& port, int tenths = 5);
    ~ScopedVideodiscPort();
    ScopedVideodiscPort(const ScopedVideodiscPort&) = delete;
    ScopedVideodiscPort& operator=(const ScopedVideodiscPort&) = delete;

private:
    struct Saved {
        std::string name, value;
        bool had = false;
    };
    std::vector<Saved> saved_;
};

}  // namespace swtest
