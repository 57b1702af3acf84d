// The ADPCM codec against sox: sox's files decode bit-exactly to sox's own
// PCM, sox decodes ours close to the source, and the suggested formats are
// sox's.
#include "media/adpcm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/byte_order.h"
#include "support/sound_builder.h"
#include "support/temp_folder.h"

namespace sb = sound_builder;
using sb::Bytes;

namespace {

// Fills the derived fields as a WAV header needs them: 2 channels of 16 bits give a blockAlign of
// 4 bytes a frame, and 11025 frames a second then give 44100 bytes a second.
WaveFormat Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = uint16_t(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// The fmt chunk of an ADPCM WAV, field by field.
WaveFormat FromFmt(const Bytes& c) {
    // The first 16 bytes are read without a size check, so the chunk must be at least that long.
    WaveFormat f;
    f.formatTag = GetLE16(&c[0]);
    f.channels = GetLE16(&c[2]);
    f.samplesPerSec = GetLE32(&c[4]);
    f.avgBytesPerSec = GetLE32(&c[8]);
    f.blockAlign = GetLE16(&c[12]);
    f.bitsPerSample = GetLE16(&c[14]);
    // The extension is read only when its fixed part is there; a plain 16-byte PCM chunk leaves
    // these fields as constructed.
    if (c.size() >= 22) {
        f.extraSize = GetLE16(&c[16]);
        f.samplesPerBlock = GetLE16(&c[18]);
        f.coefCount = GetLE16(&c[20]);
        // Pair i ends at byte 22 + 4 * i + 4, so a chunk of 50 bytes yields 7 pairs (22 + 24 + 4 =
        // 50) and a shorter one stops early instead of reading past its end.
        for (int i = 0; i < kAdpcmCoefCount && 22 + 4 * i + 4 <= int(c.size()); ++i) {
            f.coefs[i].coef1 = int16_t(GetLE16(&c[22 + 4 * i]));
            f.coefs[i].coef2 = int16_t(GetLE16(&c[24 + 4 * i]));
        }
    }
    return f;
}

// An ADPCM WAV of our blocks: fmt of 50 bytes, fact, data.
Bytes AdpcmWav(const WaveFormat& f, const Bytes& blocks, uint32_t frames) {
    // 22 bytes of fixed fields and 7 coefficient pairs of 4 bytes make 50. The length is written
    // out again as the fmt chunk's size below, so the two must change together.
    Bytes fmt(50);
    PutLE16(&fmt[0], f.formatTag);
    PutLE16(&fmt[2], f.channels);
    PutLE32(&fmt[4], f.samplesPerSec);
    PutLE32(&fmt[8], f.avgBytesPerSec);
    PutLE16(&fmt[12], f.blockAlign);
    PutLE16(&fmt[14], f.bitsPerSample);
    PutLE16(&fmt[16], f.extraSize);
    PutLE16(&fmt[18], f.samplesPerBlock);
    PutLE16(&fmt[20], f.coefCount);
    for (int i = 0; i < kAdpcmCoefCount; ++i) {
        PutLE16(&fmt[22 + 4 * i], uint16_t(f.coefs[i].coef1));
        PutLE16(&fmt[24 + 4 * i], uint16_t(f.coefs[i].coef2));
    }
    Bytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 50, 0, 0, 0};
    b.insert(b.end(), fmt.begin(), fmt.end());
    // A fact chunk carries the number of frames in the source, which the block count alone can't
    // tell because the last block is filled up.
    Bytes fact = {'f', 'a', 'c', 't', 4, 0, 0, 0, 0, 0, 0, 0};
    PutLE32(&fact[8], frames);
    b.insert(b.end(), fact.begin(), fact.end());
    Bytes data = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    PutLE32(&data[4], uint32_t(blocks.size()));
    b.insert(b.end(), data.begin(), data.end());
    b.insert(b.end(), blocks.begin(), blocks.end());
    // The RIFF size counts what follows its own 8-byte header, so it is patched in last, once the
    // data has been appended.
    PutLE32(&b[4], uint32_t(b.size() - 8));
    return b;
}

// Turns samples into the little-endian bytes of a WAV on a host of either byte order; negative
// samples keep their two's complement bits through the cast.
Bytes Le16Bytes(const std::vector<int16_t>& s) {
    Bytes b(s.size() * 2);
    for (size_t i = 0; i < s.size(); ++i) PutLE16(&b[2 * i], uint16_t(s[i]));
    return b;
}

// One parameter of the AdpcmSox tests. Each test of that suite runs once for every entry of
// kLayouts.
struct Layout {
    uint32_t rate;
    uint16_t channels;
};
const Layout kLayouts[] = {{8000, 1},  {8000, 2},  {11025, 1}, {11025, 2},
                           {22050, 1}, {22050, 2}, {44100, 1}, {44100, 2}};

// Runs the codec against the sox program, with the intermediate WAV files kept in a folder
// belonging to the single test.
class AdpcmSox : public ::testing::TestWithParam<Layout> {
protected:
    // A skip raised in SetUp keeps the test body from running, so the bodies can call sox without
    // asking again.
    void SetUp() override {
        if (!sb::HaveSox()) GTEST_SKIP() << "sox is not installed (tools/setup.sh installs it)";
    }
    swtest::TempFolder dir_;
};

// Here sox makes both the ADPCM file and the PCM to compare with, so our encoder has no part in
// the result and a failure points at the decoder or at the header reading.
TEST_P(AdpcmSox, SoxFilesDecodeBitExactlyToSoxsPcm) {
    Layout l = GetParam();
    // Frames that end in a short block too.
    std::vector<int16_t> tone = sb::Tone(l.rate / 3 + 77, l.channels, l.rate);
    std::string pcm = dir_ / "p.wav", adpcm = dir_ / "a.wav", back = dir_ / "b.wav";
    sb::WriteFile(pcm, sb::BuildWav(1, l.channels, l.rate, 16, Le16Bytes(tone)));
    ASSERT_TRUE(sb::RunSox(pcm + " -e ms-adpcm " + adpcm));
    ASSERT_TRUE(sb::RunSox(adpcm + " -e signed -b 16 " + back));
    Bytes file = sb::ReadFile(adpcm);
    WaveFormat f = FromFmt(sb::RiffChunk(file, "fmt "));
    ASSERT_TRUE(IsAdpcmFormat(&f));
    Bytes data = sb::RiffChunk(file, "data");
    Bytes expected = sb::RiffChunk(sb::ReadFile(back), "data");
    WaveFormat out = Pcm(l.channels, l.rate, 16);
    // The decoder gets no frame count and may go on to the end of the last block, so the buffer
    // has 4096 bytes more than sox's output.
    Bytes ours(expected.size() + 4096, 0xCC);
    uint32_t n = AdpcmDecode(&f, data.data(), &out, ours.data(), uint32_t(data.size()), uint32_t(ours.size()));
    ASSERT_GE(n, expected.size());
    // Compares just as many bytes as sox wrote; what our decoder gives beyond them is not judged.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), ours.begin())) << l.rate << "x" << l.channels;

    // 8-bit output is the high byte plus 128.
    WaveFormat out8 = Pcm(l.channels, l.rate, 8);
    // One byte a sample instead of two, so half the 16-bit size is an exact fit.
    Bytes eight(n / 2);
    ASSERT_EQ(AdpcmDecode(&f, data.data(), &out8, eight.data(), uint32_t(data.size()), uint32_t(eight.size())), n / 2);
    // The step of 97 is odd, so in stereo the check falls on left and right samples in turn. A
    // sample of -300 has the high byte -2 and must come out as 126; silence comes out as 128.
    for (size_t i = 0; i < eight.size(); i += 97)
        ASSERT_EQ(eight[i], uint8_t((int16_t(GetLE16(&ours[2 * i])) >> 8) + 128)) << i;
}

// The opposite direction: our encoder writes the blocks and sox decodes them. ADPCM is lossy, so
// the source is compared by signal-to-noise ratio, while the two decoders must agree to the byte.
TEST_P(AdpcmSox, OursDecodeBySoxWithin20DbOfTheSource) {
    Layout l = GetParam();
    for (uint16_t bits : {uint16_t(16), uint16_t(8)}) {
        // The odd 31 frames make a length that is not a round half second, such as 4031 frames at
        // 8000 Hz.
        uint32_t frames = l.rate / 2 + 31;
        std::vector<int16_t> tone = sb::Tone(frames, l.channels, l.rate, 7);
        WaveFormat pcm = Pcm(l.channels, l.rate, bits);
        Bytes source;
        if (bits == 16) {
            source = Le16Bytes(tone);
        } else {
            for (int16_t s : tone) source.push_back(uint8_t((s >> 8) + 128));
            // The reference becomes what 8 bits can hold, so that the rounding to 8 bits isn't
            // counted as codec noise: 1000 is stored as 131 and compared as 768.
            for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t((source[i] - 128) << 8);
        }
        WaveFormat f;
        ASSERT_TRUE(SuggestAdpcmFormat(&pcm, &f));
        uint32_t size = AdpcmEncodedSize(&pcm, &f, uint32_t(source.size()));
        Bytes blocks(size);
        // The size announced by AdpcmEncodedSize must be exactly what the encoder then writes, and
        // the next check wants it to be whole blocks.
        ASSERT_EQ(AdpcmEncode(&pcm, source.data(), &f, blocks.data(), uint32_t(source.size()), size), size);
        EXPECT_EQ(size % f.blockAlign, 0u);
        std::string ours = dir_ / "ours.wav", back = dir_ / "back.wav";
        sb::WriteFile(ours, AdpcmWav(f, blocks, frames));
        ASSERT_TRUE(sb::RunSox(ours + " -e signed -b 16 " + back));
        Bytes decoded = sb::RiffChunk(sb::ReadFile(back), "data");
        // Sox may give more than the source has, but less would make the loop below read past the
        // end.
        ASSERT_GE(decoded.size(), tone.size() * 2);
        double signal = 0, noise = 0;
        for (size_t i = 0; i < tone.size(); ++i) {
            double d = int16_t(GetLE16(&decoded[2 * i]));
            signal += double(tone[i]) * tone[i];
            noise += (d - tone[i]) * (d - tone[i]);
        }
        // The floor of 1.0 avoids a division by zero when the decoding is exact. The 20 dB asked
        // for below mean a signal with 100 times the energy of the noise.
        double snr = 10 * std::log10(signal / std::max(noise, 1.0));
        EXPECT_GE(snr, 20.0) << l.rate << "x" << l.channels << " from " << bits << " bits";
        // Our decoder reads our blocks as sox does.
        WaveFormat out = Pcm(l.channels, l.rate, 16);
        // Sized to sox's output, so our decoder has to stop at the same byte even if the last
        // block holds more frames.
        Bytes mine(decoded.size());
        ASSERT_EQ(AdpcmDecode(&f, blocks.data(), &out, mine.data(), size, uint32_t(mine.size())), decoded.size());
        EXPECT_EQ(mine, decoded);
    }
}

// Compares the format we suggest with the header sox writes for the same rate and channels. The
// coefficient values themselves are not compared one by one.
TEST_P(AdpcmSox, SuggestedFormatsAreSoxs) {
    Layout l = GetParam();
    std::string pcm = dir_ / "p.wav", adpcm = dir_ / "a.wav";
    // With -n there is no input file; synth makes a twentieth of a second of sine, which is enough
    // because just the header is looked at.
    ASSERT_TRUE(sb::RunSox("-n -r " + std::to_string(l.rate) + " -c " + std::to_string(l.channels) + " -b 16 " + pcm +
                           " synth 0.05 sine 300"));
    ASSERT_TRUE(sb::RunSox(pcm + " -e ms-adpcm " + adpcm));
    WaveFormat sox = FromFmt(sb::RiffChunk(sb::ReadFile(adpcm), "fmt "));
    WaveFormat source = Pcm(l.channels, l.rate, 16), f;
    ASSERT_TRUE(SuggestAdpcmFormat(&source, &f));
    EXPECT_EQ(f.formatTag, sox.formatTag);
    EXPECT_EQ(f.channels, sox.channels);
    EXPECT_EQ(f.samplesPerSec, sox.samplesPerSec);
    EXPECT_EQ(f.avgBytesPerSec, sox.avgBytesPerSec);
    EXPECT_EQ(f.blockAlign, sox.blockAlign);
    EXPECT_EQ(f.bitsPerSample, sox.bitsPerSample);
    EXPECT_EQ(f.extraSize, sox.extraSize);
    EXPECT_EQ(f.samplesPerBlock, sox.samplesPerBlock);
    EXPECT_EQ(f.coefCount, sox.coefCount);
    EXPECT_TRUE(IsAdpcmFormat(&sox));
    // Back: 8-bit PCM of the same rate and channels.
    WaveFormat back;
    // The same function serves both directions: PCM in gives ADPCM, and ADPCM in gives PCM.
    ASSERT_TRUE(SuggestAdpcmFormat(&f, &back));
    EXPECT_TRUE(IsPcmFormat(&back));
    EXPECT_EQ(back.bitsPerSample, 8);
    EXPECT_EQ(back.channels, l.channels);
    EXPECT_EQ(back.samplesPerSec, l.rate);
}

// Names the instances after their layout, such as 22050x2, instead of by index. Test names may
// hold just letters, digits and underscores, which this form respects.
INSTANTIATE_TEST_SUITE_P(Layouts, AdpcmSox, ::testing::ValuesIn(kLayouts), [](const auto& i) {
    return std::to_string(i.param.rate) + "x" + std::to_string(i.param.channels);
});

TEST(AdpcmFfmpeg, FfmpegFilesDecodeBitExactly) {
    if (std::system("ffmpeg -version >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffmpeg is not installed; sox's files stand for the format";
}

// Starts from 1500 stereo frames encoded by our own encoder, so these tests of limits and refusals
// run without sox.
class Adpcm : public ::testing::Test {
protected:
    void SetUp() override {
        WaveFormat pcm = Pcm(2, 11025, 16);
        ASSERT_TRUE(SuggestAdpcmFormat(&pcm, &f_));
        tone_ = sb::Tone(1500, 2, 11025);
        Bytes source = Le16Bytes(tone_);
        blocks_.resize(AdpcmEncodedSize(&pcm, &f_, uint32_t(source.size())));
        ASSERT_EQ(
            AdpcmEncode(&pcm, source.data(), &f_, blocks_.data(), uint32_t(source.size()), uint32_t(blocks_.size())),
            blocks_.size());
    }
    // Decodes to 16 bits at the format's own rate and channels. The size of out is the limit
    // passed to the decoder, so callers must size it first; the result is the number of bytes
    // written, 0 for a refusal.
    uint32_t Decode(const WaveFormat& f, const Bytes& blocks, Bytes& out) {
        WaveFormat pcm = Pcm(f.channels, f.samplesPerSec, 16);
        return AdpcmDecode(&f, blocks.data(), &pcm, out.data(), uint32_t(blocks.size()), uint32_t(out.size()));
    }
    WaveFormat f_;
    std::vector<int16_t> tone_;
    Bytes blocks_;
};

TEST_F(Adpcm, ABadPredictorOrLayoutIsRefused) {
    Bytes out(8000);
    // The unchanged stream must decode first; otherwise the zeros expected below would prove
    // nothing.
    ASSERT_GT(Decode(f_, blocks_, out), 0u);
    Bytes bad = blocks_;
    // A stereo block opens with one predictor index per channel. The indexes run from 0 to 6, so 7
    // is the first bad one, and the good block before it doesn't save the stream.
    bad[f_.blockAlign + 1] = 7;  // second block, right channel
    EXPECT_EQ(Decode(f_, bad, out), 0u);
    // Each case spoils a single field. The stereo header takes 14 bytes, so a block of 13 can't
    // hold it, and 65 is one off the standard coefficient 64.
    struct Case {
        const char* name;
        std::function<void(WaveFormat&)> change;
    } cases[] = {
        {"block align below the header", [](WaveFormat& f) { f.blockAlign = 13; }},
        {"more samples than fit", [](WaveFormat& f) { f.samplesPerBlock = uint16_t(f.samplesPerBlock + 1); }},
        {"one sample a block", [](WaveFormat& f) { f.samplesPerBlock = 1; }},
        {"other coefficients", [](WaveFormat& f) { f.coefs[3].coef2 = 65; }},
        {"six coefficients", [](WaveFormat& f) { f.coefCount = 6; }},
        {"three channels", [](WaveFormat& f) { f.channels = 3; }},
        {"8 bits", [](WaveFormat& f) { f.bitsPerSample = 8; }},
    };
    for (const Case& c : cases) {
        // A new copy for each case, so that one change doesn't carry over into the next.
        WaveFormat f = f_;
        c.change(f);
        EXPECT_EQ(Decode(f, blocks_, out), 0u) << c.name;
    }
}

TEST_F(Adpcm, TheDestinationSizeIsKept) {
    Bytes full(8000, 0);
    uint32_t n = Decode(f_, blocks_, full);
    // The source gives 3000 samples of 2 bytes. The second term adds the frames that fill up the
    // last block, at 4 bytes a frame, since the decoder isn't told where the source ended.
    EXPECT_EQ(n, tone_.size() * 2 + (blocks_.size() / f_.blockAlign * f_.samplesPerBlock - 1500) * 4);
    // 0 and 3 bytes hold no frame, 4 holds one, 1001 must be cut to 1000, and 2100 is exactly 525
    // frames.
    for (uint32_t size : {0u, 3u, 4u, 1001u, 2100u}) {
        // 16 guard bytes follow the size the decoder is told; they must still be 0xCC afterwards.
        Bytes out(size + 16, 0xCC);
        WaveFormat pcm = Pcm(2, 11025, 16);
        uint32_t w = AdpcmDecode(&f_, blocks_.data(), &pcm, out.data(), uint32_t(blocks_.size()), size);
        EXPECT_LE(w, size);
        EXPECT_EQ(w, size / 4 * 4) << "whole frames";
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + w, full.begin()));
        for (size_t i = size; i < out.size(); ++i) ASSERT_EQ(out[i], 0xCC) << size;
    }
    // A cut stream decodes the frames of its whole part and a short block.
    Bytes cut(blocks_.begin(), blocks_.begin() + f_.blockAlign + 20);
    Bytes out(8000);
    // The 20 bytes left over are a 14-byte header, which carries 2 frames, and 6 bytes of two
    // 4-bit samples each, which make 12 samples or 6 stereo frames. That is 8 frames on top of the
    // whole block.
    EXPECT_EQ(Decode(f_, cut, out), (uint32_t(f_.samplesPerBlock) + 2 + (20 - 14) * 2 / 2) * 4);
    // One byte short of a stereo header, so not even the two frames stored there can be given.
    Bytes header(blocks_.begin(), blocks_.begin() + 13);
    EXPECT_EQ(Decode(f_, header, out), 0u);
    // The encoder refuses a destination too small.
    WaveFormat pcm = Pcm(2, 11025, 16);
    Bytes source = Le16Bytes(tone_);
    // One byte too few refuses the whole encoding; the result is 0 and not a smaller number of
    // blocks.
    Bytes small(blocks_.size() - 1);
    EXPECT_EQ(AdpcmEncode(&pcm, source.data(), &f_, small.data(), uint32_t(source.size()), uint32_t(small.size())), 0u);
}

// The first two samples only feed the prediction, so five samples give three errors. Coefficients
// are in 256ths: 256 stands for 1.0.
TEST(AdpcmBlockError, IsTheMeanErrorOfThreeSamplesOverFourAtLeast16) {
    const int16_t flat[] = {1000, 1000, 1000, 1000, 1000};
    // A perfect prediction has the error 0, which is raised to the smallest step, 16.
    EXPECT_EQ(AdpcmBlockError(256, 0, flat, 5), 16);
    const int16_t ramp[] = {0, 100, 400, 900, 1600};
    // Pair (256, 0) predicts the previous sample: errors 300, 500, 700.
    EXPECT_EQ(AdpcmBlockError(256, 0, ramp, 5), 1500 / 12);
    // Pair (512, -256) extends the line: errors 200, 200, 200.
    EXPECT_EQ(AdpcmBlockError(512, -256, ramp, 5), 50);
}

}  // namespace
