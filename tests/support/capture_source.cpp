/*
 * Saves, overrides and restores the two capture variables around an object's life, and renders
 * reference frames by running ffmpeg into a temporary folder. Both take their source text from one
 * helper, so size and rate cannot drift apart.
 */
#include "support/capture_source.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/temp_folder.h"

namespace swtest {

namespace {

std::string Source(int width, int height) {
    return "testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) + ":rate=15";
}

}  // namespace

ScopedCaptureSource::ScopedCaptureSource(int width, int height, const std::string& format)
    : input_(Source(width, height)) {
    // Copied at once, since setenv below may invalidate the pointer getenv returned; the flag
    // tells a variable set to empty from one not set.
    if (const char* v = std::getenv("SW_CAPTURE_FORMAT")) {
        hadFormat_ = true;
        oldFormat_ = v;
    }
    if (const char* v = std::getenv("SW_CAPTURE_INPUT")) {
        hadInput_ = true;
        oldInput_ = v;
    }
    setenv("SW_CAPTURE_FORMAT", format.c_str(), 1);
    setenv("SW_CAPTURE_INPUT", input_.c_str(), 1);
}

ScopedCaptureSource::~ScopedCaptureSource() {
    auto restore = [](const char* name, bool had, const std::string& value) {
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    };
    restore("SW_CAPTURE_FORMAT", hadFormat_, oldFormat_);
    restore("SW_CAPTURE_INPUT", hadInput_, oldInput_);
}

std::vector<uint8_t> TestSourceFrame(int n, int width, int height) {
    TempFolder folder;
    const std::string raw = folder / "frames.raw";
    const std::string command = "ffmpeg -v error -f lavfi -i " + Source(width, height) + " -frames:v " +
                                std::to_string(n) + " -f rawvideo -pix_fmt bgr24 -y " + raw + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    std::ifstream in(raw, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(in)), {});
    const size_t frame = size_t(width) * size_t(height) * 3;
    // A short file gives an empty result too: at 320 x 240 a frame is 230400 bytes, so n = 2 needs
    // exactly 460800, of which the last 230400 are returned.
    if (n < 1 || all.size() != frame * size_t(n)) return {};
    return std::vector<uint8_t>(all.end() - long(frame), all.end());
}

}  // namespace swtest
