#include "support/sane_test_backend.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "support/temp_folder.h"

namespace sane_test {

namespace {

// Debian's test.conf as it comes, but with one device.
const char* const kDefaults[] = {
    "number_of_devices 1",
    "mode Gray",
    "depth 8",
    "hand-scanner false",
    "three-pass false",
    "three-pass-order RGB",
    "resolution_min 1.0",
    "resolution_max 1200.0",
    "resolution_quant 1.0",
    "resolution 50.0",
    "test-picture \"Solid black\"",
    "invert-endianess false",
    "read-limit false",
    "read-limit-size 1",
    "read-delay false",
    "read-delay-duration 1000",
    "read-status-code \"Default\"",
    "fuzzy-parameters false",
    "ppl-loss 0",
    "non-blocking false",
    "select-fd false",
    "enable-test-options false",
    "geometry_min 0.0",
    "geometry_max 200.0",
    "geometry_quant 1.0",
    "tl_x 0.0",
    "tl_y 0.0",
    "br_x 80.0",
    "br_y 100.0",
};

std::string KeyOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// The test backend beside the scanner library, kept mapped for the process
// so that the leak checker can name it (the library unloads it at each
// exit).
void KeepTestBackendLoaded() {
    void* sane = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
    Dl_info info{};
    if (!sane || !dladdr(dlsym(sane, "sane_init"), &info) || !info.dli_fname) return;
    std::string folder = info.dli_fname;
    folder.erase(folder.rfind('/') + 1);
    dlopen((folder + "sane/libsane-test.so.1").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}

}  // namespace

const std::string& ConfigFolder() {
    // Kept for the process: the library never looks again.
    static auto* folder = [] {
        auto* f = new swtest::TempFolder;
        f->Write("dll.conf", "test\n");
        setenv("SANE_CONFIG_DIR", f->path().c_str(), 1);
        KeepTestBackendLoaded();
        return f;
    }();
    static const std::string path = folder->path();
    return path;
}

void Configure(const std::vector<std::string>& lines) {
    std::string text;
    for (const char* d : kDefaults) {
        std::string line = d;
        for (const std::string& l : lines)
            if (KeyOf(l) == KeyOf(line)) line = l;
        text += line + "\n";
    }
    std::ofstream(ConfigFolder() + "test.conf") << text;
    std::ofstream(ConfigFolder() + "dll.conf") << "test\n";
}

void NoScanners() { std::ofstream(ConfigFolder() + "dll.conf") << ""; }

namespace {

// A whole PNM; false when bytes do not hold one.
bool ParsePnm(const std::string& bytes, Pnm* out) {
    // Header: magic, then width, height and (but for bits) maxval, with
    // comments between; one white space before the samples.
    size_t at = 2;
    auto number = [&]() {
        for (;;) {
            while (at < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[at]))) ++at;
            if (at < bytes.size() && bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
                continue;
            }
            break;
        }
        int v = 0;
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at])))
            v = v * 10 + (bytes[at++] - '0');
        return v;
    };
    if (bytes.size() < 3 || bytes[0] != 'P') return false;
    const char kind = bytes[1];
    out->width = number();
    out->height = number();
    out->maxval = kind == '4' ? 1 : number();
    out->channels = kind == '6' ? 3 : 1;
    ++at;
    out->samples.clear();
    if (kind == '4') {
        const size_t row = (size_t(out->width) + 7) / 8;
        if (bytes.size() < at + row * size_t(out->height)) return false;
        for (int y = 0; y < out->height; ++y)
            for (int x = 0; x < out->width; ++x)
                out->samples.push_back((uint8_t(bytes[at + y * row + x / 8]) >> (7 - x % 8)) & 1);
        return true;
    }
    const size_t count = size_t(out->width) * size_t(out->height) * size_t(out->channels);
    const size_t size = out->maxval > 255 ? 2 : 1;
    if (bytes.size() < at + count * size) return false;
    for (size_t i = 0; i < count; ++i)
        out->samples.push_back(size == 2 ? uint16_t((uint8_t(bytes[at + 2 * i]) << 8) | uint8_t(bytes[at + 2 * i + 1]))
                                         : uint8_t(bytes[at + i]));
    return true;
}

// scanimage's output as it comes. Its test backend may hang the program
// when it ends (it cancels its reader thread at any point), so once a whole
// picture has come and the program has been quiet a while it is stopped.
bool RunScanimage(const std::vector<std::string>& args, Pnm* out) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        dup2(fds[1], 1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        close(fds[0]);
        close(fds[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(fds[1]);
    std::string bytes;
    char buffer[65536];
    bool whole = false;
    for (;;) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        bytes.append(buffer, size_t(n));
        if ((whole = ParsePnm(bytes, out))) break;
    }
    close(fds[0]);
    int status = 0;
    for (int i = 0; i < 25 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(20000);
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return whole;
}

}  // namespace

bool ReferenceScan(const std::string& device, const std::vector<std::string>& arguments, Pnm* out) {
    ConfigFolder();
    std::vector<std::string> args = {"scanimage", "-d", device, "--format=pnm"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    for (int attempt = 0; attempt < 3; ++attempt)
        if (RunScanimage(args, out)) return true;
    return false;
}

}  // namespace sane_test

// The test backend cancels its reader thread wherever it is, which then
// loses its buffers: that memory is the backend's, not the player's.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsane-test.so\n"; }
