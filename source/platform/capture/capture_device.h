// Capture devices, the one door to FFmpeg's libavdevice: the drivers there
// are, a driver opened, its frames read one at a time and converted. The
// library is loaded at the first use (its versioned name, its symbols
// checked), so the player starts and runs without it; then no driver exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace capture {

constexpr int kMaxFrameSide = 4096;

struct Driver {
    std::string format;       // the libavdevice input, such as v4l2 or lavfi
    std::string input;        // what it opens: a device path, a filter graph
    std::string description;  // for the user
};

// The drivers: the one the platform's setting names first (the
// [videocapture] section of SYSTEM.INI, Format= and Input=, each overridden
// by SW_CAPTURE_FORMAT and SW_CAPTURE_INPUT), then every v4l2 source (a
// camera or capture card). None without libavdevice.
std::vector<Driver> ListDrivers();
// Whether libavdevice is there; why says what is missing when it is not.
bool DevicesLoaded(std::string* why = nullptr);

class Device {
public:
    ~Device();
    // Null, with why, when the driver's format is not one of libavdevice's
    // capture inputs or it does not give video of a size up to kMaxFrameSide.
    static std::unique_ptr<Device> Open(const Driver& driver, std::string* why);
    int Width() const { return width_; }
    int Height() const { return height_; }
    // The next frame from the device; false at its end or on an error.
    bool ReadFrame();
    bool HasFrame() const { return hasFrame_; }
    // The last frame read, scaled to width x height, as bottom-up rows of
    // 24-bit blue, green, red pixels, rowBytes apart.
    bool ConvertBGR(int width, int height, uint8_t* out, size_t rowBytes);

    struct State;

private:
    Device() = default;
    std::unique_ptr<State> s_;
    int width_ = 0, height_ = 0;
    bool hasFrame_ = false;
};

namespace testing {
// Devices opened and not yet closed.
int OpenDeviceCount();
}  // namespace testing

}  // namespace capture
