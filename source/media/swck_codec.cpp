/*
 * Shrinks 8-bit sounds in two stages and expands them again. SplitRuns divides the samples into
 * stretches of near silence, kept only as lengths in a table, and stretches of kept bytes. The
 * kept bytes are joined into one stream, which PackSoundDeltas shortens. DecompressSound unpacks
 * that stream and deals it out again by the table, with silence as plain 128, so the result is
 * close to the source but not identical.
 */
#include "media/swck_codec.h"

#include <cstring>
#include <vector>

#include "media/sound_formats.h"
#include "platform/byte_order.h"
#include "string_ids.h"

namespace {

// The table follows the sample count at 92 and the two-byte run count at 96.
constexpr uint32_t kRunTable = 98;
constexpr uint32_t kSilenceRun = 10;
// A stored count beyond this is damage, not a sound anyone could play.
constexpr uint32_t kMaxExpandedBytes = 64u << 20;

struct Run {
    uint32_t silent = 0;
    uint32_t kept = 0;
};

// Within 5 of 128, the level DecompressSound writes for silence.
bool NearSilence(uint8_t b) { return b >= 123 && b <= 133; }

// Ten near-silent bytes from p; bytes past the end count as loud.
bool SilenceAt(const uint8_t* s, uint32_t n, uint32_t p) {
    // p is compared first because n - p is unsigned and would wrap.
    if (p > n || n - p < kSilenceRun) return false;
    for (uint32_t i = 0; i < kSilenceRun; ++i)
        if (!NearSilence(s[p + i])) return false;
    return true;
}

// The lengths of all runs add up to n. Only the first run may have no silence and only the last
// may have no kept bytes. Twelve bytes of 128 and then 18 loud ones give one run of 12 and 18; an
// empty sound gives one run of 0 and 0.
std::vector<Run> SplitRuns(const uint8_t* s, uint32_t n) {
    std::vector<Run> runs;
    runs.reserve(1000);
    Run run;
    bool silent = SilenceAt(s, n, 0);
    uint32_t p = 0, silenceStart = 0, keptStart = 0;
    while (p < n) {
        if (silent) {
            if (!NearSilence(s[p])) {
                run.silent = p - silenceStart;
                keptStart = p;
                silent = false;
            } else {
                ++p;
            }
        } else if (SilenceAt(s, n, p)) {
            run.kept = p - keptStart;
            runs.push_back(run);
            run = Run();
            silenceStart = p;
            // This may carry p past n, so the last run is measured from n: with n 15 and silence
            // from 5, p becomes 16 and the silence is 10.
            p += kSilenceRun + 1;
            silent = true;
        } else {
            ++p;
        }
    }
    if (silent) {
        run.silent = n - silenceStart;
        run.kept = 0;
    } else {
        run.kept = n - keptStart;
    }
    runs.push_back(run);
    return runs;
}

}  // namespace

// 7 stays 7, 8 becomes -8 and 15 becomes -1. Higher bits are ignored, so a whole byte may be
// passed for its low nibble.
int SignExtendNibble(int nibble) { return (nibble & 8) ? (nibble & 15) - 16 : (nibble & 15); }

// Packs in place and returns the new length. Data that do not shrink grow by a flag byte per eight
// groups, 24 bytes to 25, so the buffer needs that room. One or two bytes left over after the last
// group of three are not stored.
uint32_t PackSoundDeltas(uint8_t* data, uint32_t length) {
    uint32_t groups = length / 3;
    std::vector<uint8_t> out;
    out.reserve(length + length / 24 + 1);
    size_t flag = 0;
    for (uint32_t g = 0; g < groups; ++g) {
        int k = int(g % 8);
        if (k == 0) {
            flag = out.size();
            out.push_back(0);
        }
        const uint8_t* b = data + 3 * g;
        int d1 = int(b[1]) - int(b[0]), d2 = int(b[2]) - int(b[0]);
        out.push_back(b[0]);
        if (d1 >= -8 && d1 <= 7 && d2 >= -8 && d2 <= 7) {
            // Both differences are from the first byte: 130, 133, 127 gives 3 and -3, stored as
            // 130 and 0x3D.
            out.push_back(uint8_t((d1 << 4) | (d2 & 15)));
            out[flag] |= uint8_t(0x80 >> k);
        } else {
            out.push_back(b[1]);
            out.push_back(b[2]);
        }
    }
    std::memcpy(data, out.data(), out.size());
    return uint32_t(out.size());
}

// Stops at a cut-off group or a full destination and returns what was written so far.
uint32_t UnpackSoundDeltas(const uint8_t* source, uint32_t length, uint8_t* destination, uint32_t capacity) {
    uint32_t in = 0, out = 0;
    while (in < length) {
        uint8_t flag = source[in++];
        for (int k = 0; k < 8 && in < length; ++k) {
            bool packed = flag & (0x80 >> k);
            if (length - in < (packed ? 2u : 3u) || capacity - out < 3) return out;
            uint8_t b0 = source[in];
            destination[out] = b0;
            if (packed) {
                uint8_t d = source[in + 1];
                destination[out + 1] = uint8_t(b0 + SignExtendNibble(d >> 4));
                destination[out + 2] = uint8_t(b0 + SignExtendNibble(d));
                in += 2;
            } else {
                destination[out + 1] = source[in + 1];
                destination[out + 2] = source[in + 2];
                in += 3;
            }
            out += 3;
        }
    }
    return out;
}

Handle CompressSound(Handle h) {
    uint32_t size = GetHandlSize(h);
    HandleLock src(h);
    if (!src || size < kSndStandardPrefix || src.get()[48] != 0) return 0;
    const uint8_t* s = src.get() + kSndStandardPrefix;
    uint32_t n = size - kSndStandardPrefix;
    uint32_t rate = GetBE32(src.get() + 36) >> 16;
    std::vector<Run> runs = SplitRuns(s, n);
    // The header holds the number of runs in 16 bits.
    if (runs.size() > 0xFFFF) return 0;
    uint32_t table = uint32_t(runs.size()) * 8;
    // Packing adds a flag byte for every eight groups of three kept bytes.
    uint64_t reserve = uint64_t(size) + table + 100 + n / 24 + 1;
    if (reserve > 0x7FFFFFF0u) return 0;
    Handle out = NewHandle(uint32_t(reserve));
    if (!out) {
        SoundAlert(kStrSoundNoMemory);
        return 0;
    }
    uint32_t total;
    {
        // The lock ends with this block, before SetHandleSize resizes the handle.
        HandleLock dst(out);
        uint8_t* p = dst.get();
        PutSndHead(p, 0, 1, rate, 0xFE);
        DoubleToExt80(double(rate), p + 54);
        std::memcpy(p + 68, "SWCK", 4);
        PutBE16(p + 84, 0xFFFF);
        PutBE16(p + 86, 192);
        PutBE16(p + 90, 8);
        PutBE32(p + 92, n);
        PutBE16(p + 96, uint16_t(runs.size()));
        uint32_t at = 0, kept = kRunTable + table;
        uint8_t* stream = p + kept;
        uint32_t keptBytes = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            PutBE32(p + kRunTable + 8 * i, runs[i].silent);
            PutBE32(p + kRunTable + 8 * i + 4, runs[i].kept);
            // The source position passes over the silence, while the stream position counts kept
            // bytes only.
            at += runs[i].silent;
            std::memcpy(stream + keptBytes, s + at, runs[i].kept);
            at += runs[i].kept;
            keptBytes += runs[i].kept;
        }
        total = kept + PackSoundDeltas(stream, keptBytes);
        PutBE32(p + 50, total - 92);
    }
    // The size must be exact: DecompressSound takes everything after the table as packed data.
    SetHandleSize(out, total);
    return out;
}

// Sounds in another format give 0 without an alert; damage and lack of memory raise one. The
// source handle is not disposed.
Handle DecompressSound(Handle h) {
    uint32_t size = GetHandlSize(h);
    HandleLock src(h);
    if (!src || size < kRunTable) return 0;
    const uint8_t* p = src.get();
    if (p[48] != 0xFE || std::memcmp(p + 68, "SWCK", 4) != 0) return 0;
    uint32_t count = GetBE32(p + 92);
    uint32_t runCount = GetBE16(p + 96);
    uint64_t streamStart = kRunTable + 8ull * runCount;
    if (streamStart > size || count > kMaxExpandedBytes) {
        SoundAlert(kStrSoundUnreadable);
        return 0;
    }
    uint32_t rate = GetBE32(p + 36) >> 16;
    uint32_t packedLength = size - uint32_t(streamStart);
    // Two packed bytes give at most three, so this capacity never cuts off a whole group.
    std::vector<uint8_t> unpacked(size_t(packedLength) * 2 + 3);
    uint32_t unpackedLength =
        UnpackSoundDeltas(p + streamStart, packedLength, unpacked.data(), uint32_t(unpacked.size()));
    Handle out = NewHandle(count + 100);
    if (!out) {
        SoundAlert(kStrSoundNoMemory);
        return 0;
    }
    uint32_t written = 0, from = 0;
    {
        HandleLock dst(out);
        uint8_t* d = dst.get() + kSndStandardPrefix;
        for (uint32_t i = 0; i < runCount && written < count; ++i) {
            // Each length is cut to the room left, so a damaged table cannot write past count.
            uint32_t silent = std::min(GetBE32(p + kRunTable + 8 * i), count - written);
            std::memset(d + written, 128, silent);
            written += silent;
            uint32_t kept = std::min(GetBE32(p + kRunTable + 8 * i + 4), count - written);
            uint32_t have = from < unpackedLength ? std::min(kept, unpackedLength - from) : 0;
            std::memcpy(d + written, unpacked.data() + from, have);
            // Kept bytes missing from the stream, such as the leftovers packing drops, become
            // silence so that the length holds.
            std::memset(d + written + have, 128, kept - have);
            from += have;
            written += kept;
        }
        // Written last because it carries the length reached, which is below count when the runs
        // add up to less.
        PutSndHead(dst.get(), 0, written, rate, 0);
    }
    SetHandleSize(out, kSndStandardPrefix + written);
    return out;
}
