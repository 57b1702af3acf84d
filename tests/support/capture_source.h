// FFmpeg's test picture as a capture driver: SW_CAPTURE_FORMAT and
// SW_CAPTURE_INPUT name lavfi's testsrc for as long as it lives, and the
// ffmpeg program gives the frames that source makes, to compare with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swtest {

constexpr int kTestSourceWidth = 320, kTestSourceHeight = 240;

class ScopedCaptureSource {
public:
    // The test picture at width x height, 15 frames a second.
    explicit ScopedCaptureSource(int width = kTestSourceWidth, int height = kTestSourceHeight,
                                 const std::string& format = "lavfi");
    ~ScopedCaptureSource();
    ScopedCaptureSource(const ScopedCaptureSource&) = delete;
    ScopedCaptureSource& operator=(const ScopedCaptureSource&) = delete;
    const std::string& Input() const { return input_; }

private:
    std::string input_;
    // What the two variables held before, put back afterwards.
    std::string oldFormat_, oldInput_;
    bool hadFormat_ = false, hadInput_ = false;
};

// Frame n (from 1) of the test picture as ffmpeg makes it: top-down rows of
// blue, green, red bytes; empty when ffmpeg cannot run.
std::vector<uint8_t> TestSourceFrame(int n, int width = kTestSourceWidth, int height = kTestSourceHeight);

}  // namespace swtest
