// An X server of the test's own (Xvfb) on a display it picks, for the
// desktop tests that need the real X clipboard and cursors; empty display()
// when Xvfb cannot start.
#pragma once

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/win/backend.h"
#include "platform/win/desktop/desktop_sdl.h"
#include "platform/win/windows/window.h"

extern char** environ;

class Xvfb {
public:
    Xvfb() {
        int fds[2];
        if (pipe(fds) != 0) return;
        const std::string fd = std::to_string(fds[1]);
        // SDL looks at the server and leaves before it connects: no reset then.
        const char* argv[] = {"Xvfb",     "-displayfd", fd.c_str(), "-nolisten",  "tcp",
                              "-noreset", "-screen",    "0",        "640x480x24", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (failed) {
            pid_ = 0;
            close(fds[0]);
            return;
        }
        // The number comes as a line; the pipe stays open while the server
        // runs, since it may write to it again.
        std::string line;
        for (char c = 0; line.size() < 16 && c != '\n';) {
            const ssize_t n = read(fds[0], &c, 1);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (c != '\n') line += c;
        }
        reader_ = fds[0];
        if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) display_ = ":" + line;
    }
    ~Xvfb() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        close(reader_);
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    int reader_ = -1;
    std::string display_;
};

// The desktop on an X server: what the offscreen driver lacks (the
// system's clipboard, cursors) is real here.
class DesktopOnX : public ::testing::Test {
protected:
    void SetUp() override {
        if (server_.display().empty()) GTEST_SKIP() << "Xvfb is not available (tools/setup.sh installs it)";
        setenv("DISPLAY", server_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("WAYLAND_DISPLAY");
        win::testing::ResetWindowSystem();
        ASSERT_TRUE(win::backend::UseDesktop()) << SDL_GetError();
    }
    void TearDown() override {
        win::testing::ResetWindowSystem();
        win::backend::LeaveDesktop();
        unsetenv("DISPLAY");
    }
    Xvfb server_;
};
