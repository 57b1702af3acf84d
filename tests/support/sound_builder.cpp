/*
 * Lays out sound files and resources field by field in memory, so that tests know the place of
 * each byte. The builders append through the small big- and little-endian writers; the RIFF and
 * FORM builders fill a body first, because the outer length in front of it must count all of it.
 * SndSampleOffset and BuildSnd share the same layout arithmetic and have to change together. The
 * rest makes repeatable signals, runs sox and reads chunks back out of RIFF files.
 */
#include "support/sound_builder.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace sound_builder {

namespace {

void Be16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void Be32(Bytes& b, uint32_t v) {
    Be16(b, v >> 16);
    Be16(b, v & 0xFFFF);
}
void Le16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Le32(Bytes& b, uint32_t v) {
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}
// Copies exactly four characters, so the id must have at least four.
void Id(Bytes& b, const std::string& id) { b.insert(b.end(), id.begin(), id.begin() + 4); }
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

}  // namespace

// Adds up what BuildSnd writes before the samples. Format 1 with one data format and one command:
// 6 + 6 + 8 = 20 bytes, then the 22-byte header, so the samples start at 42; format 2 has no data
// format entries and gives 6 + 8 + 22 = 36.
uint32_t SndSampleOffset(const Snd& s) {
    uint32_t head = s.format == 2 ? 6 + 8 * s.commands : 6 + 6 * s.dataFormats + 8 * s.commands;
    return head + (s.extended ? 64 : 22);
}

Bytes BuildSnd(const Snd& s) {
    Bytes b;
    Be16(b, s.format);
    if (s.format == 2) {
        Be16(b, 0);  // reference count
    } else {
        Be16(b, s.dataFormats);
        for (int i = 0; i < s.dataFormats; ++i) {
            Be16(b, 5);
            Be32(b, s.channels == 2 ? 0xC0 : 0x80);
        }
    }
    Be16(b, s.commands);
    for (int i = 0; i < s.commands; ++i) {
        Be16(b, i == 0 ? 0x8051 : 43);
        Be16(b, i == 0 ? 0 : 200);
        // The first command holds the offset of the sound header, which is the sample offset less
        // the header's own size; further commands carry 0 here and just lengthen the list.
        Be32(b, i == 0 ? SndSampleOffset(s) - (s.extended ? 64 : 22) : 0);
    }
    uint32_t frameBytes = uint32_t(s.channels * (s.bits / 8));
    // Fewer than 8 bits make frameBytes 0; the byte count then stands in and the division is
    // avoided.
    uint32_t frames = frameBytes ? uint32_t(s.samples.size() / frameBytes) : uint32_t(s.samples.size());
    Be32(b, 0);
    // The same four bytes mean the channel count in the extended header and the byte length in the
    // short one.
    Be32(b, s.extended ? s.channels : uint32_t(s.samples.size()));
    // 16.16 fixed point: 22050 is stored as 0x56220000. A rate above 65535 would lose its high
    // bits here, though the extended header repeats it in 80 bits.
    Be32(b, s.rate << 16);
    Be32(b, s.loopStart);
    Be32(b, s.loopEnd);
    b.push_back(s.encoding ? s.encoding : (s.extended ? 0xFF : 0));
    b.push_back(s.baseNote);
    if (s.extended) {
        Be32(b, frames);
        Append(b, Ext80(s.rate));
        Be32(b, 0);  // markers
        Be32(b, 0);  // instrument
        Be32(b, 0);  // AES
        Be16(b, s.bits);
        // Fills the extended header up to 64 bytes: 22 + 4 + 10 + 12 + 2 are written, 14 remain.
        b.resize(b.size() + 14, 0);
    }
    Append(b, s.samples);
    Append(b, s.trailing);
    return b;
}

Bytes BuildWav(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const Bytes& samples,
               const std::vector<Chunk>& before) {
    Bytes body;
    Id(body, "WAVE");
    Id(body, "fmt ");
    Le32(body, 16);
    Le16(body, tag);
    Le16(body, channels);
    Le32(body, rate);
    Le32(body, rate * channels * (bits / 8));
    Le16(body, channels * (bits / 8));
    Le16(body, bits);
    for (const Chunk& c : before) {
        Id(body, c.id);
        Le32(body, uint32_t(c.data.size()));
        Append(body, c.data);
        // The pad byte stays out of the chunk's stored length: 3 bytes of data store 3 and take 4.
        if (c.data.size() & 1) body.push_back(0);
    }
    Id(body, "data");
    Le32(body, uint32_t(samples.size()));
    Append(body, samples);
    Bytes b;
    Id(b, "RIFF");
    Le32(b, uint32_t(body.size()));
    Append(b, body);
    return b;
}

Bytes BuildAiff(const Aiff& a) {
    Bytes body;
    Id(body, a.aifc ? "AIFC" : "AIFF");
    Id(body, "COMM");
    // 2 + 4 + 2 + 10 bytes; AIFC adds the 4-byte compression id and 2 for the empty name.
    Be32(body, a.aifc ? 24 : 18);
    Be16(body, uint16_t(a.channels));
    // At least 1, so sample sizes under 8 bits do not divide by zero.
    uint32_t frameBytes = uint32_t(std::max(1, a.channels * (a.bits / 8)));
    Be32(body, a.frames ? a.frames : uint32_t(a.samples.size() / frameBytes));
    Be16(body, uint16_t(a.bits));
    Append(body, Ext80(a.rate));
    if (a.aifc) {
        Id(body, a.compression);
        Be16(body, 0);  // empty counted name
    }
    for (const Chunk& c : a.before) {
        Id(body, c.id);
        Be32(body, uint32_t(c.data.size()));
        Append(body, c.data);
        if (c.data.size() & 1) body.push_back(0);
    }
    Id(body, "SSND");
    // The 8 counts the offset and block size words that follow; the filler belongs to the chunk as
    // well.
    Be32(body, uint32_t(8 + a.ssndOffset + a.samples.size()));
    Be32(body, a.ssndOffset);
    Be32(body, 0);
    // Filler other than zero shows up in the sound when a reader ignores the offset.
    body.resize(body.size() + a.ssndOffset, 0xEE);
    Append(body, a.samples);
    Bytes b;
    Id(b, "FORM");
    Be32(b, uint32_t(body.size()));
    Append(b, body);
    return b;
}

Bytes BuildAu(uint32_t headerSize, uint32_t encoding, uint32_t rate, uint32_t channels, const Bytes& samples) {
    Bytes b;
    Id(b, ".snd");
    Be32(b, headerSize);
    Be32(b, uint32_t(samples.size()));
    Be32(b, encoding);
    Be32(b, rate);
    Be32(b, channels);
    b.resize(std::max<size_t>(32, headerSize), 0);
    Append(b, samples);
    return b;
}

// Needs the x87 layout, with the value in the low ten bytes and padding after them. 1.0 becomes 3F
// FF 80 and seven zero bytes.
Bytes Ext80(long double v) {
    static_assert(sizeof(long double) >= 10, "x87 long double");
    uint8_t raw[sizeof(long double)] = {};
    std::memcpy(raw, &v, sizeof v);
    // Little-endian in memory: 8 bytes of mantissa, then sign and exponent.
    Bytes b;
    b.push_back(raw[9]);
    b.push_back(raw[8]);
    for (int i = 7; i >= 0; --i) b.push_back(raw[i]);
    return b;
}

// Wraps at 256: start 250 with step 7 gives 250, 1, 8.
Bytes Ramp(size_t n, uint8_t start, uint8_t step) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = uint8_t(start + i * step);
    return b;
}

// Two sines plus noise from a linear congruential generator, so equal arguments give equal
// samples. The peak is below 9000 + 4000 + 2048 = 15048 and fits 16 bits; each channel has its own
// lower tone, 440 Hz then 660 Hz, which tells swapped channels apart.
std::vector<int16_t> Tone(size_t frames, int channels, uint32_t rate, uint32_t seed) {
    std::vector<int16_t> s(frames * channels);
    uint32_t x = seed;
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) {
            x = x * 1664525u + 1013904223u;
            double t = double(f) / rate;
            double v = 9000 * std::sin(2 * M_PI * (440 + 220 * c) * t) + 4000 * std::sin(2 * M_PI * 1250 * t) +
                       double(int(x >> 20) - 2048);
            s[f * channels + c] = int16_t(v);
        }
    return s;
}

bool HaveSox() { return std::system("sox --version >/dev/null 2>&1") == 0; }

// The arguments pass through the shell, so paths with spaces must come quoted.
bool RunSox(const std::string& arguments) { return std::system(("sox " + arguments + " 2>/dev/null").c_str()) == 0; }

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Walks the chunks from byte 12, after "RIFF", the length and the form type. A 3-byte chunk at 12
// leads to 12 + 8 + 3 + 1 = 24. A length past the end of the file is cut to what is there, and a
// chunk of no bytes looks the same as a missing one.
Bytes RiffChunk(const Bytes& file, const char* id) {
    size_t at = 12;
    while (at + 8 <= file.size()) {
        uint32_t n = file[at + 4] | (file[at + 5] << 8) | (file[at + 6] << 16) | (uint32_t(file[at + 7]) << 24);
        if (std::memcmp(&file[at], id, 4) == 0) {
            size_t end = std::min(file.size(), at + 8 + size_t(n));
            return Bytes(file.begin() + long(at + 8), file.begin() + long(end));
        }
        at += 8 + size_t(n) + (n & 1);
    }
    return {};
}

}  // namespace sound_builder
