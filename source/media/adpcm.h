// The Microsoft ADPCM wave format (tag 2, 4 bits a sample, one or two
// channels, the seven standard coefficient pairs): a block decoder to 8- or
// 16-bit PCM, a block encoder from PCM, the format tests and a matching
// format for either side.
#pragma once

#include <cstdint>

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatAdpcm = 2;
constexpr int kAdpcmCoefCount = 7;

struct AdpcmCoefPair {
    int16_t coef1 = 0;
    int16_t coef2 = 0;
};

// A wave format record: the PCM fields, then the ADPCM extension (extra
// size 32: samples per block, the coefficient count and the pairs).
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    uint16_t samplesPerBlock = 0;
    uint16_t coefCount = 0;
    AdpcmCoefPair coefs[kAdpcmCoefCount];
};

extern const int16_t kAdpcmAdaptation[16];
extern const AdpcmCoefPair kAdpcmStandardCoefs[kAdpcmCoefCount];

// Bytes written to destination (at most destinationSize); 0 for a bad
// format or block.
uint32_t AdpcmDecode(const WaveFormat* adpcm, const uint8_t* source, const WaveFormat* pcm, uint8_t* destination,
                     uint32_t sourceLength, uint32_t destinationSize);
// Whole frames of sourceLength bytes in, whole blocks out (the last padded
// with silence); bytes written, 0 for a bad format or too small a
// destination.
uint32_t AdpcmEncode(const WaveFormat* pcm, const uint8_t* source, const WaveFormat* adpcm, uint8_t* destination,
                     uint32_t sourceLength, uint32_t destinationSize);
// The starting delta of a trial: the prediction errors of the samples 2 to
// 4 of one channel, summed and divided by 12, at least 16; the encoder
// picks the pair with the least.
int AdpcmBlockError(int coef1, int coef2, const int16_t* samples, int count);
bool IsAdpcmFormat(const WaveFormat* format);
bool IsPcmFormat(const WaveFormat* format);
bool SuggestAdpcmFormat(const WaveFormat* source, WaveFormat* destination);
// The bytes AdpcmEncode needs for sourceLength bytes of PCM.
uint32_t AdpcmEncodedSize(const WaveFormat* pcm, const WaveFormat* adpcm, uint32_t sourceLength);
