// Sound data for tests, written here from the format tables alone: 'Snd '
// resources of every layout, WAV, AIFF/AIFC and AU files, the 80-bit rates
// taken from the x87 long double, and files made by sox.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sound_builder {

using Bytes = std::vector<uint8_t>;

struct Snd {
    uint16_t format = 1;    // 1, 2 or 256
    int dataFormats = 1;    // n of format 1
    int commands = 1;       // c
    bool extended = false;  // 64-byte header (0xFF) instead of 22 (0)
    uint8_t encoding = 0;   // set by extended unless overridden
    uint32_t rate = 22050;
    uint16_t channels = 1;
    uint16_t bits = 8;
    uint8_t baseNote = 60;
    uint32_t loopStart = 0, loopEnd = 0;
    Bytes samples;   // as stored (big-endian words)
    Bytes trailing;  // after the samples
};
Bytes BuildSnd(const Snd& s);
// The sample offset of BuildSnd's result.
uint32_t SndSampleOffset(const Snd& s);

// A PCM WAV with the chunks in order; extra chunks (id, bytes) go before
// "data", padded when odd.
struct Chunk {
    std::string id;
    Bytes data;
};
Bytes BuildWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples,
               const std::vector<Chunk>& before = {});
// An AIFF or AIFC: COMM, the extra chunks, then SSND with its offset
// (offset bytes of filler before the samples).
struct Aiff {
    bool aifc = false;
    std::string compression = "NONE";
    int16_t channels = 1;
    int16_t bits = 16;
    long double rate = 22050;
    uint32_t frames = 0;  // 0: from the samples
    uint32_t ssndOffset = 0;
    std::vector<Chunk> before;  // between COMM and SSND
    Bytes samples;
};
Bytes BuildAiff(const Aiff& a);
Bytes BuildAu(uint32_t headerSize, uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& samples);

// The 80-bit big-endian form of an x87 long double.
Bytes Ext80(long double v);

// Deterministic test signals.
Bytes Ramp(size_t n, uint8_t start = 0, uint8_t step = 7);
std::vector<int16_t> Tone(size_t frames, int channels, uint32_t rate, uint32_t seed = 1);

// sox on the host: true when it ran and exited 0.
bool HaveSox();
bool RunSox(const std::string& arguments);
Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& bytes);
// The data chunk of a RIFF file (empty when missing), and its fmt chunk.
Bytes RiffChunk(const Bytes& file, const char* id);

}  // namespace sound_builder
