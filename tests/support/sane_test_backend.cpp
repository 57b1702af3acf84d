#include "support/sane_test_backend.h"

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

}  // namespace

const std::string& ConfigFolder() {
    // Kept for the process: the library never looks again.
    static auto* folder = [] {
        auto* f = new swtest::TempFolder;
        f->Write("dll.conf", "test\n");
        setenv("SANE_CONFIG_DIR", f->path().c_str(), 1);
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

bool ReferenceScan(const std::string& device, const std::string& arguments, Pnm* out) {
    ConfigFolder();
    const std::string command = "scanimage -d " + device + " --format=pnm " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return false;
    std::string bytes;
    char buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) bytes.append(buffer, n);
    if (pclose(pipe) != 0) return false;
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

}  // namespace sane_test
