// The one movie player under both faces: FFmpeg reads a movie file (the
// file protocol only, a fixed list of containers, frames of at most 4096 x
// 4096) and gives the picture due at a time, scaled to a size, as 32-bit
// pixels or as indices of a palette through a lookup table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/drawing/gdi.h"

namespace movies {

constexpr int kMaxFrameSide = 4096;

struct MovieInfo {
    bool hasVideo = false;
    bool hasAudio = false;
    int width = 0, height = 0;  // 0 x 0 for sound only
    int64_t durationMs = 0;
    double framesPerSecond = 0;
    int64_t frameCount = 0;  // video frames; 0 for sound only
};

// Colours of a palette for 8-bit pictures: each 5-5-5 colour's nearest entry.
struct PaletteLookup {
    std::vector<win::PALETTEENTRY> entries;
    std::vector<uint8_t> nearest;  // 32768 entries
    void Build(const std::vector<win::PALETTEENTRY>& palette);
    bool Empty() const { return entries.empty(); }
};

class Decoder {
public:
    ~Decoder();
    // Null when the file is not a movie this player accepts, or when the
    // movie libraries cannot be loaded (LoadMovieLibraries says why).
    static std::unique_ptr<Decoder> Open(const std::string& hostPath);
    const MovieInfo& Info() const { return info_; }

    // Decodes on to the picture due at ms (the last one whose time has come;
    // going back starts again from the first) and answers its index, -1 when
    // the movie has no picture. Audio met on the way goes to the mixer.
    int64_t DecodeTo(int64_t ms);
    // The current picture scaled to width x height: top-down rows of 32-bit
    // blue, green, red, 0 pixels, or of 8-bit indices through the lookup.
    bool Convert32(int width, int height, uint8_t* out, size_t rowBytes);
    bool Convert8(int width, int height, const PaletteLookup& lookup, uint8_t* out, size_t rowBytes);
    // The current picture at its own size as a packed DIB: a 40-byte
    // header, then 32-bit rows bottom-up.
    bool PackedFrame(std::vector<uint8_t>* out);

    struct State;

private:
    Decoder() = default;
    MovieInfo info_;
    std::unique_ptr<State> s_;
};

// The movie's sound joins the mixer as a streamed source (opened in *stream
// at the first frames): interleaved 16-bit stereo frames at 44100 Hz.
void PushMovieSound(uint32_t* stream, const int16_t* frames, size_t frameCount);

namespace testing {
// Movie files opened and not yet closed.
int OpenDecoderCount();
}  // namespace testing

}  // namespace movies
