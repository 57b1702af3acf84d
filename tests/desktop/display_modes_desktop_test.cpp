// Display modes on a real X server: the Xorg dummy driver, started for the
// test in a folder of its own, lists its modes through XRandR as a monitor
// would. A change shows in xrandr's view of the screen while the desktop
// runs, and the screen's own mode comes back when it stops. Where no such
// server can start the test is skipped.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include "platform/win/backend.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/display_settings.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

// The dummy driver lists just these three modes, and the first in Modes, 1024x768, is the one the
// server starts in. Each Modeline must fit the monitor's ranges: 65.00 MHz over 1344 x 806 total
// pixels is about 60 Hz, and over 1344 alone about 48 kHz. Both AutoAdd options keep the machine's
// own input devices and graphics cards out of the test.
constexpr char kConfig[] = R"(Section "ServerFlags"
    Option "AutoAddDevices" "false"
    Option "AutoAddGPU" "false"
    Option "DontVTSwitch" "true"
EndSection
Section "Device"
    Identifier "dummy"
    Driver "dummy"
    VideoRam 65536
EndSection
Section "Monitor"
    Identifier "monitor"
    HorizSync 5.0-1000.0
    VertRefresh 5.0-200.0
    Modeline "1024x768" 65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync
    Modeline "800x600" 40.00 800 840 968 1056 600 601 605 628 +hsync +vsync
    Modeline "640x480" 25.18 640 656 752 800 480 490 492 525 -hsync -vsync
EndSection
Section "Screen"
    Identifier "screen"
    Device "dummy"
    Monitor "monitor"
    DefaultDepth 24
    SubSection "Display"
        Depth 24
        Modes "1024x768" "800x600" "640x480"
        Virtual 1024 768
    EndSubSection
EndSection
)";

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// An X server of its own on the dummy driver, stopped with the test.
class DummyServer {
public:
    // Returns true only once the server answers xrandr. On false, why holds the reason the test
    // gives for skipping, and the destructor clears up whatever was begun.
    bool Start(std::string* why) {
        const std::string xorg = "/usr/lib/xorg/Xorg";
        if (!Exists(xorg) || !Exists("/usr/lib/xorg/modules/drivers/dummy_drv.so")) {
            *why = "no Xorg with the dummy driver (xserver-xorg-core, xserver-xorg-video-dummy)";
            return false;
        }
        if (std::system("command -v xrandr >/dev/null 2>&1") != 0) {
            *why = "no xrandr (x11-xserver-utils)";
            return false;
        }
        // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char folder[] = "/tmp/swxorg.XXXXXX";
        if (!mkdtemp(folder)) {
            *why = "no folder for the server";
            return false;
        }
        folder_ = folder;
        // The unnamed stream is closed at the end of this statement, so the whole configuration is
        // on disk before the server is forked.
        std::ofstream(folder_ + "/xorg.conf") << kConfig;
        // Takes the first number from 90 to 119 with neither a socket nor a lock file; a lock
        // alone already means that another server claims the number.
        for (int n = 90; n < 120 && display_.empty(); ++n)
            if (!Exists("/tmp/.X11-unix/X" + std::to_string(n)) && !Exists("/tmp/.X" + std::to_string(n) + "-lock"))
                display_ = ":" + std::to_string(n);
        if (display_.empty()) {
            *why = "no free display number";
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            const std::string config = folder_ + "/xorg.conf", log = folder_ + "/xorg.log", dir = folder_ + "/conf.d";
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            // With -noreset the server keeps its state when its last client leaves; otherwise each
            // xrandr call made before the desktop connects could reset it. The configuration, its
            // directory and the log all lie in the test's own folder.
            execl(xorg.c_str(), "Xorg", display_.c_str(), "-noreset", "-nolisten", "tcp", "-config", config.c_str(),
                  "-configdir", dir.c_str(), "-logfile", log.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit ends the child at once, so it doesn't run the
            // rest of the test or the parent's exit handlers.
            _exit(127);
        }
        // The colon is dropped, so display ":90" has the socket X90.
        const std::string socket = "/tmp/.X11-unix/X" + display_.substr(1);
        for (int i = 0; i < 100; ++i) {
            // The socket can appear before the server takes requests, so xrandr must get an answer
            // too. With 100 tries a tenth of a second apart, the wait is about ten seconds or
            // more.
            if (Exists(socket) && Current(nullptr, nullptr)) return true;
            int status = 0;
            // The child has ended early and is reaped here. Setting pid_ to -1 keeps the
            // destructor from signalling a number that may by then belong to another process.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            usleep(100000);
        }
        *why = "the X server did not start (see " + folder_ + "/xorg.log)";
        return false;
    }
    ~DummyServer() {
        // The test must be above zero, since kill with -1 would signal every process the user may
        // reach. The wait lets the server finish with its log before the folder is removed.
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::error_code ignored;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
    }
    const std::string& display() const { return display_; }
    // The screen's size as xrandr reports it.
    bool Current(int* width, int* height) const {
        // A separate process asks the server, so the answer doesn't depend on what the backend
        // under test believes.
        const std::string command = "xrandr -display " + display_ + " 2>/dev/null";
        FILE* p = popen(command.c_str(), "r");
        if (!p) return false;
        char line[512];
        bool found = false;
        while (fgets(line, sizeof line, p)) {
            int w = 0, h = 0;
            // The line looks like "Screen 0: minimum ..., current 1024 x 768, maximum ...". Both
            // numbers must parse; without such a line the outputs stay untouched and the result is
            // false.
            if (const char* c = std::strstr(line, "current "); c && std::sscanf(c, "current %d x %d", &w, &h) == 2) {
                if (width) *width = w;
                if (height) *height = h;
                found = true;
            }
        }
        pclose(p);
        return found;
    }

private:
    std::string folder_, display_;
    pid_t pid_ = -1;
};

struct Change {
    WPARAM wParam;
    LPARAM lParam;
};
// Filled by Listener in the order of arrival; the test clears it just before the change it wants
// to watch.
std::vector<Change> gDisplayChanges;

LRESULT Listener(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_DISPLAYCHANGE) gDisplayChanges.push_back({wp, lp});
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST(DesktopDisplayModes, AChosenModeHoldsWhileTheDesktopRunsAndTheScreensOwnComesBack) {
    // Declared first so that it is destroyed last: the server still runs while the desktop is left
    // and the restored mode is read.
    DummyServer server;
    std::string why;
    if (!server.Start(&why)) GTEST_SKIP() << why;
    // SDL reads these variables when it starts, so they must be set before UseDesktop.
    setenv("DISPLAY", server.display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    win::testing::ResetWindowSystem();
    headless::ClearScript();
    ASSERT_TRUE(backend::UseDesktop()) << SDL_GetError();
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);

    // The modes are the server's, from the first one on.
    DEVMODE m;
    ASSERT_TRUE(EnumDisplaySettings(nullptr, 0, &m));
    bool has800 = false;
    for (DWORD i = 0; EnumDisplaySettings(nullptr, i, &m); ++i)
        has800 |= m.dmPelsWidth == 800 && m.dmPelsHeight == 600 && m.dmBitsPerPel == 32;
    EXPECT_TRUE(has800);

    WNDCLASS wc;
    wc.lpfnWndProc = Listener;
    wc.lpszClassName = "ModeListener";
    RegisterClass(&wc);
    HWND window = CreateWindowEx(0, "ModeListener", "", WS_POPUP | WS_VISIBLE, 10, 10, 100, 80, 0, 0, 0, nullptr);
    // Drops whatever came while the window was being made, so entry 0 below belongs to the change
    // to 800x600.
    gDisplayChanges.clear();
    DEVMODE want;
    want.dmBitsPerPel = 32;
    want.dmPelsWidth = 800;
    want.dmPelsHeight = 600;
    EXPECT_EQ(ChangeDisplaySettings(&want, 0), DISP_CHANGE_SUCCESSFUL);
    int w = 0, h = 0;
    EXPECT_TRUE(server.Current(&w, &h));
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 800);
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    ASSERT_FALSE(gDisplayChanges.empty());
    EXPECT_EQ(gDisplayChanges[0].wParam, 32u);
    // The width is in the low word and the height in the high one: 600 * 65536 + 800.
    EXPECT_EQ(gDisplayChanges[0].lParam, MAKELPARAM(800, 600));

    // A mode the server does not list changes nothing.
    want.dmPelsWidth = 1234;
    want.dmPelsHeight = 567;
    EXPECT_EQ(ChangeDisplaySettings(&want, 0), DISP_CHANGE_BADMODE);
    EXPECT_TRUE(server.Current(&w, &h));
    // The mode chosen before stays in force; a refused change doesn't fall back to the screen's
    // own 1024x768.
    EXPECT_EQ(w, 800);

    DestroyWindow(window);
    win::testing::ResetWindowSystem();
    backend::LeaveDesktop();
    // The desktop is already left here, so this reads what it put back on a server that is still
    // running.
    EXPECT_TRUE(server.Current(&w, &h));
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 768);
}

}  // namespace
