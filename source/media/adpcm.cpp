/*
 * Turns 8- or 16-bit PCM into blocks of 4-bit samples and back. A block stands alone: its header
 * gives each channel a coefficient pair, a step size and two full samples, and every later sample
 * is a prediction from the two before it plus a nibble times the step. Decoder and encoder both
 * move their ChannelState through Step, so the encoder predicts from the very samples the decoder
 * will rebuild. The format tests and BlockFits run before any block is touched, and no state
 * outlives a call.
 */
#include "media/adpcm.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/byte_order.h"

// Factors in 256ths, indexed by the raw nibble, so entries 8 to 15 serve -8 to -1. Small nibbles
// shrink the delta (230/256), large ones grow it: delta 100 after nibble 7 becomes 614 * 100 >> 8
// = 239.
const int16_t kAdpcmAdaptation[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
// Weights in 256ths for the last sample and the one before: {256, 0} repeats the last sample,
// {512, -256} continues the line through both.
const AdpcmCoefPair kAdpcmStandardCoefs[kAdpcmCoefCount] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                                            {240, 0}, {460, -208}, {392, -232}};

namespace {

// The running state of one channel within one block; sample1 is the newest sample, sample2 the one
// before it.
struct ChannelState {
    int coef1 = 0, coef2 = 0;
    int delta = 16;
    int sample1 = 0, sample2 = 0;
};

// The largest delta that can be multiplied by 768, the biggest adaptation factor, without
// overflowing an int.
constexpr int kMaxDelta = 0x7FFFFFFF / 768;

// With the pair {512, -256}, sample1 = 100 and sample2 = 80, this gives (51200 - 20480) >> 8 =
// 120.
int Predict(const ChannelState& c) { return (c.sample1 * c.coef1 + c.sample2 * c.coef2) >> 8; }

// One nibble through the decoding step; answers the new sample.
int Step(ChannelState& c, int nibble) {
    // The nibble is a 4-bit two's complement number: 7 stays 7, 8 becomes -8 and 15 becomes -1.
    int signedNibble = (nibble & 8) ? nibble - 16 : nibble;
    // The sample uses the old delta, which is adapted only afterwards for the next nibble.
    // Prediction 120, delta 16 and nibble 3 give 168.
    int sample = int(std::clamp<int64_t>(int64_t(signedNibble) * c.delta + Predict(c), -32768, 32767));
    // A damaged stream can grow the delta without end; past this bound every
    // step already saturates.
    c.delta = std::clamp((kAdpcmAdaptation[nibble] * c.delta) >> 8, 16, kMaxDelta);
    c.sample2 = c.sample1;
    c.sample1 = sample;
    return sample;
}

// 8-bit PCM is unsigned around 128, so -32768 becomes 0, 0 becomes 128 and 32767 becomes 255; the
// low byte is dropped.
void PutSample(uint8_t* p, int bits, int sample) {
    if (bits == 8)
        *p = uint8_t((sample >> 8) + 128);
    else
        PutLE16(p, uint16_t(sample));
}

int GetSample(const uint8_t* p, int bits) { return bits == 8 ? (int(*p) - 128) << 8 : int16_t(GetLE16(p)); }

// The frames a block of this many bytes holds, at most the format's own.
uint32_t FramesInBlock(uint32_t bytes, int channels, uint32_t perBlock) {
    // Per channel: one byte of pair index, then two each for the delta, sample1 and sample2.
    uint32_t header = 7u * channels;
    if (bytes < header) return 0;
    // Two frames come from the header and each further byte holds two nibbles: 256 mono bytes give
    // 2 + 249 * 2 = 500 frames.
    return std::min<uint32_t>(perBlock, 2 + (bytes - header) * 2 / channels);
}

// Block align room for the header and the format's samples per block.
bool BlockFits(const WaveFormat* f) {
    uint32_t ch = f->channels;
    if (f->blockAlign < 7 * ch || f->samplesPerBlock < 2) return false;
    return f->samplesPerBlock <= 2 + (f->blockAlign - 7 * ch) * 2 / ch;
}

}  // namespace

// Block size and samples per block are not judged here; the codec calls BlockFits for those.
bool IsAdpcmFormat(const WaveFormat* f) {
    if (!f || f->formatTag != kWaveFormatAdpcm || f->bitsPerSample != 4 || f->channels < 1 || f->channels > 2 ||
        f->coefCount != kAdpcmCoefCount)
        return false;
    // Pairs must match in order too, since a block names its pair by index.
    for (int i = 0; i < kAdpcmCoefCount; ++i)
        if (f->coefs[i].coef1 != kAdpcmStandardCoefs[i].coef1 || f->coefs[i].coef2 != kAdpcmStandardCoefs[i].coef2)
            return false;
    return true;
}

bool IsPcmFormat(const WaveFormat* f) {
    return f && f->formatTag == kWaveFormatPcm && (f->bitsPerSample == 8 || f->bitsPerSample == 16) &&
           f->channels >= 1 && f->channels <= 2;
}

bool SuggestAdpcmFormat(const WaveFormat* source, WaveFormat* destination) {
    // Built apart and copied last, so the destination is untouched when the answer is false.
    WaveFormat d;
    if (IsAdpcmFormat(source)) {
        d.formatTag = kWaveFormatPcm;
        d.channels = source->channels;
        d.samplesPerSec = source->samplesPerSec;
        d.bitsPerSample = 8;
        d.blockAlign = d.channels;
        d.avgBytesPerSec = d.samplesPerSec * d.blockAlign;
    } else if (IsPcmFormat(source)) {
        d.formatTag = kWaveFormatAdpcm;
        d.channels = source->channels;
        d.samplesPerSec = source->samplesPerSec;
        d.bitsPerSample = 4;
        // 256 bytes a channel up to 11025 Hz, then a whole multiple: 44100 / 11000 = 4 gives 1024
        // for mono, and (1024 - 7) * 8 / 4 + 2 = 2036 samples.
        uint32_t align = 256u * d.channels;
        if (d.samplesPerSec > 11025) align *= d.samplesPerSec / 11000;
        if (align > 0xFFFF) return false;
        d.blockAlign = uint16_t(align);
        d.samplesPerBlock = uint16_t((align - 7u * d.channels) * 8 / (4u * d.channels) + 2);
        // Rounded to the nearest byte, as other writers of the format do.
        d.avgBytesPerSec = uint32_t((uint64_t(d.samplesPerSec) * align + d.samplesPerBlock / 2) / d.samplesPerBlock);
        d.extraSize = 32;
        d.coefCount = kAdpcmCoefCount;
        std::copy(kAdpcmStandardCoefs, kAdpcmStandardCoefs + kAdpcmCoefCount, d.coefs);
    } else {
        return false;
    }
    *destination = d;
    return true;
}

uint32_t AdpcmDecode(const WaveFormat* adpcm, const uint8_t* source, const WaveFormat* pcm, uint8_t* destination,
                     uint32_t sourceLength, uint32_t destinationSize) {
    if (!IsAdpcmFormat(adpcm) || !IsPcmFormat(pcm) || pcm->channels != adpcm->channels || !BlockFits(adpcm)) return 0;
    const int ch = adpcm->channels;
    const int bits = pcm->bitsPerSample;
    const uint32_t frameBytes = uint32_t(ch) * (bits / 8);
    uint32_t written = 0;
    for (uint32_t at = 0; at < sourceLength;) {
        uint32_t bytes = std::min<uint32_t>(adpcm->blockAlign, sourceLength - at);
        uint32_t frames = FramesInBlock(bytes, ch, adpcm->samplesPerBlock);
        if (frames == 0) break;
        // Only whole frames are written; once the destination is full this becomes 0 and ends the
        // loop.
        frames = std::min(frames, (destinationSize - written) / frameBytes);
        if (frames == 0) break;
        const uint8_t* b = source + at;
        ChannelState state[2];
        for (int c = 0; c < ch; ++c) {
            // A bad pair index gives up the whole call with 0, even if earlier blocks have already
            // been written out.
            if (b[c] >= adpcm->coefCount) return 0;
            state[c].coef1 = adpcm->coefs[b[c]].coef1;
            state[c].coef2 = adpcm->coefs[b[c]].coef2;
            // The header is grouped by field, not by channel. In stereo the indexes are at 0, the
            // deltas at 2, sample1 at 6, sample2 at 10 and the nibbles start at 14.
            state[c].delta = int16_t(GetLE16(b + ch + 2 * c));
            state[c].sample1 = int16_t(GetLE16(b + 3 * ch + 2 * c));
            state[c].sample2 = int16_t(GetLE16(b + 5 * ch + 2 * c));
        }
        uint8_t* out = destination + written;
        // sample2 is the older of the two, so it is played first.
        for (int c = 0; c < ch; ++c) PutSample(out + c * (bits / 8), bits, state[c].sample2);
        if (frames > 1)
            for (int c = 0; c < ch; ++c) PutSample(out + frameBytes + c * (bits / 8), bits, state[c].sample1);
        const uint8_t* nibbles = b + 7 * ch;
        uint32_t n = 0;
        for (uint32_t f = 2; f < frames; ++f)
            for (int c = 0; c < ch; ++c, ++n) {
                // The high nibble comes first. n counts across channels, so a stereo byte holds
                // one frame and a mono byte two.
                int nibble = (n & 1) ? nibbles[n / 2] & 15 : nibbles[n / 2] >> 4;
                PutSample(out + f * frameBytes + c * (bits / 8), bits, Step(state[c], nibble));
            }
        written += frames * frameBytes;
        at += bytes;
    }
    return written;
}

// Dividing three errors by 12 gives a quarter of their average: errors of 200 each give 600 / 12 =
// 50, so such an error starts near nibble 4, inside -8 to 7.
int AdpcmBlockError(int coef1, int coef2, const int16_t* samples, int count) {
    int total = 0;
    for (int i = 2; i < std::min(count, 5); ++i)
        total += std::abs(samples[i] - ((samples[i - 1] * coef1 + samples[i - 2] * coef2) >> 8));
    return std::max(16, total / 12);
}

uint32_t AdpcmEncodedSize(const WaveFormat* pcm, const WaveFormat* adpcm, uint32_t sourceLength) {
    if (!IsPcmFormat(pcm) || !IsAdpcmFormat(adpcm) || !BlockFits(adpcm)) return 0;
    uint32_t frames = sourceLength / (pcm->channels * (pcm->bitsPerSample / 8u));
    // Rounded up to whole blocks: 501 frames at 500 a block need 2.
    uint64_t blocks = (uint64_t(frames) + adpcm->samplesPerBlock - 1) / adpcm->samplesPerBlock;
    return uint32_t(std::min<uint64_t>(blocks * adpcm->blockAlign, 0xFFFFFFFFu));
}

uint32_t AdpcmEncode(const WaveFormat* pcm, const uint8_t* source, const WaveFormat* adpcm, uint8_t* destination,
                     uint32_t sourceLength, uint32_t destinationSize) {
    if (!IsPcmFormat(pcm) || !IsAdpcmFormat(adpcm) || pcm->channels != adpcm->channels || !BlockFits(adpcm)) return 0;
    const int ch = pcm->channels;
    const int bits = pcm->bitsPerSample;
    const uint32_t frameBytes = uint32_t(ch) * (bits / 8);
    const uint32_t frames = sourceLength / frameBytes;
    const uint32_t perBlock = adpcm->samplesPerBlock;
    const uint32_t align = adpcm->blockAlign;
    // Checked once for all blocks, so nothing is written when the room is short.
    if (AdpcmEncodedSize(pcm, adpcm, sourceLength) > destinationSize) return 0;
    std::vector<int16_t> block(size_t(perBlock) * 2);
    uint32_t written = 0;
    for (uint32_t first = 0; first < frames; first += perBlock) {
        uint8_t* b = destination + written;
        // The nibbles are ORed in below, so the block must start as zeros.
        std::fill(b, b + align, 0);
        ChannelState state[2];
        for (int c = 0; c < ch; ++c) {
            int16_t* s = block.data() + c * perBlock;
            for (uint32_t f = 0; f < perBlock; ++f)
                s[f] = first + f < frames ? int16_t(GetSample(source + (first + f) * frameBytes + c * (bits / 8), bits))
                                          : 0;
            int best = 0, bestError = 0;
            for (int k = 0; k < kAdpcmCoefCount; ++k) {
                int e = AdpcmBlockError(adpcm->coefs[k].coef1, adpcm->coefs[k].coef2, s, int(perBlock));
                // The first pair always sets the mark, and on a tie the lower index stays.
                if (k == 0 || e < bestError) best = k, bestError = e;
            }
            state[c].coef1 = adpcm->coefs[best].coef1;
            state[c].coef2 = adpcm->coefs[best].coef2;
            // Fits the signed 16-bit header field: with the standard pairs an error is at most
            // 131070, and 3 * 131070 / 12 = 32767.
            state[c].delta = bestError;
            state[c].sample2 = s[0];
            state[c].sample1 = s[1];
            b[c] = uint8_t(best);
            PutLE16(b + ch + 2 * c, uint16_t(state[c].delta));
            PutLE16(b + 3 * ch + 2 * c, uint16_t(state[c].sample1));
            PutLE16(b + 5 * ch + 2 * c, uint16_t(state[c].sample2));
        }
        uint8_t* nibbles = b + 7 * ch;
        uint32_t n = 0;
        for (uint32_t f = 2; f < perBlock; ++f)
            for (int c = 0; c < ch; ++c, ++n) {
                ChannelState& st = state[c];
                // Measured against the rebuilt samples, not the originals, so rounding errors do
                // not pile up along the block.
                int error = block[c * perBlock + f] - Predict(st);
                // Rounds to the nearest step, halves away from zero: with delta 16, error 40 gives
                // 3 and -40 gives -3. The delta is at least 16, so it can divide.
                int q = error >= 0 ? (error + st.delta / 2) / st.delta : (error - st.delta / 2) / st.delta;
                int nibble = std::clamp(q, -8, 7) & 15;
                // Run with the nibble as stored, after clamping, to keep the state equal to the
                // decoder's.
                Step(st, nibble);
                nibbles[n / 2] |= uint8_t((n & 1) ? nibble : nibble << 4);
            }
        written += align;
    }
    return written;
}
