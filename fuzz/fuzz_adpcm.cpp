// Any bytes as ADPCM blocks under a format taken from the first bytes: the
// decoder must keep to its destination; the encoder's blocks must decode.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/adpcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8) return 0;
    WaveFormat pcm;
    pcm.formatTag = kWaveFormatPcm;
    pcm.channels = uint16_t(1 + (data[0] & 1));
    pcm.bitsPerSample = (data[0] & 2) ? 16 : 8;
    pcm.samplesPerSec = 8000u + 1000u * data[1];
    pcm.blockAlign = uint16_t(pcm.channels * pcm.bitsPerSample / 8);
    WaveFormat f;
    if (!SuggestAdpcmFormat(&pcm, &f)) __builtin_trap();
    // Bytes 2-5 bend the layout: block align and samples per block.
    f.blockAlign = uint16_t(data[2] | (data[3] << 8));
    f.samplesPerBlock = uint16_t(data[4] | (data[5] << 8));
    uint32_t room = uint32_t(data[6] | (data[7] << 8)) * 4;
    data += 8;
    size -= 8;
    std::vector<uint8_t> out(room + 1, 0xA5);
    uint32_t n = AdpcmDecode(&f, data, &pcm, out.data(), uint32_t(size), room);
    if (n > room || out[room] != 0xA5) __builtin_trap();

    WaveFormat good;
    SuggestAdpcmFormat(&pcm, &good);
    uint32_t encoded = AdpcmEncodedSize(&pcm, &good, uint32_t(size));
    std::vector<uint8_t> blocks(encoded);
    if (AdpcmEncode(&pcm, data, &good, blocks.data(), uint32_t(size), encoded) != encoded) __builtin_trap();
    uint32_t frames = uint32_t(size) / pcm.blockAlign;
    std::vector<uint8_t> back(size_t(frames) * pcm.blockAlign + good.samplesPerBlock * pcm.blockAlign);
    if (encoded &&
        AdpcmDecode(&good, blocks.data(), &pcm, back.data(), encoded, uint32_t(back.size())) < frames * pcm.blockAlign)
        __builtin_trap();
    return 0;
}
