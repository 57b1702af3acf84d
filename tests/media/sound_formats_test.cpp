// The sound readers and writers on fixtures built apart from them (the
// sound builder and sox): every layout, placement in place or not, byte
// exact round trips, and each alert with the source left as it was.
#include "media/sound_formats.h"
#include "media/swck_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "host/file_slots.h"
#include "platform/byte_order.h"
#include "string_ids.h"
#include "support/handle_fixture.h"
#include "support/sound_builder.h"
#include "support/temp_folder.h"

namespace sb = sound_builder;
using sb::Bytes;

namespace {

// Alert ids in the order the hook received them. It lives at namespace scope because the hook
// lambda captures nothing. SetUp empties it, and the table tests empty it again before each case
// so that one case's alerts don't count against the next.
std::vector<int> gAlerts;

class SoundFormatsTest : public HandleTest {
protected:
    void SetUp() override {
        HandleTest::SetUp();
        gAlerts.clear();
        // The hook records the id and answers 1, so a refusal can be checked by its string id.
        gSoundAlertHook = [](int id) {
            gAlerts.push_back(id);
            return 1;
        };
        // This rate sets how many frames count as one second when a short sound is padded. With
        // 2000, fixtures of 2100 or 2200 frames are just long enough to come through at their own
        // length. Shortening one below 2000 frames would add silence and upset its size checks.
        gSoundKitRate = 2000;
    }
    // Both globals outlive the fixture, so the hook is removed and the rate put back to 22050
    // before the base class tears down. Otherwise later tests in the same program would run with
    // this fixture's small rate.
    void TearDown() override {
        gSoundAlertHook = nullptr;
        gSoundKitRate = 22050;
        HandleTest::TearDown();
    }
};

// The 44-byte header MakeWav writes, from its table.
Bytes WavHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data) {
    // The header is built around no samples, then its two sizes are patched. The RIFF size at 4
    // counts what follows its own eight bytes, which is the 36 remaining header bytes plus the
    // data. The data size is at 40. For 8100 bytes of samples the fields hold 8136 and 8100.
    Bytes h = sb::BuildWav(1, channels, rate, bits, {});
    PutLE32(&h[4], 36 + data);
    PutLE32(&h[40], data);
    return h;
}

// Exchanges the bytes of each 16-bit sample, turning big-endian into little-endian or back. The
// bound i + 1 < size leaves an odd last byte where it is and also copes with an empty vector.
Bytes Swapped(Bytes b) {
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
}

// The first argument is taken by value, so the caller's vector stays unchanged and calls can be
// nested to join several pieces.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One 'snd ' layout. The counts of data formats and commands move the sound header, and with it
// the samples. inPlace says whether SndToWav must answer the very handle it was given or a new
// one.
struct SndCase {
    const char* name;
    uint16_t format;
    int dataFormats, commands;
    bool extended;
    uint16_t channels, bits;
    bool inPlace;
};

// Takes the alert hook and the small kit rate from the fixture, and the layout from the parameter.
class SndToWavTable : public SoundFormatsTest, public ::testing::WithParamInterface<SndCase> {};

// Converts one layout and checks three things: the SoundInfo filled in, the 44-byte header
// followed by the samples, and what became of the source. The source is either reused as the
// result or left byte for byte as it was.
TEST_P(SndToWavTable, ReadsEveryLayoutIntoAWavInPlaceOnlyAtTheWrittenOffsets) {
    const SndCase& c = GetParam();
    sb::Snd s;
    s.format = c.format;
    s.dataFormats = c.dataFormats;
    s.commands = c.commands;
    s.extended = c.extended;
    s.channels = c.channels;
    s.bits = c.bits;
    s.rate = 11025;
    // 2100 frames in each layout, above the 2000 of the kit rate, so no silence is added. Stereo
    // 16-bit gives 2 * 2 * 2100 = 8400 bytes.
    s.samples = sb::Ramp(size_t(c.channels) * (c.bits / 8) * 2100, 3, 5);
    Bytes source = sb::BuildSnd(s);
    Handle h = Make(source);
    SoundInfo info;
    Handle w = SndToWav(h, &info);
    ASSERT_NE(w, 0u) << c.name;
    EXPECT_EQ(w == h, c.inPlace) << c.name;
    EXPECT_EQ(info.bits, c.bits);
    EXPECT_EQ(info.channels, c.channels);
    EXPECT_EQ(info.rate, 11025u);
    EXPECT_EQ(info.frames, 2100u);
    EXPECT_EQ(info.dataBytes, s.samples.size());
    // Reported as 1 for 8-bit layouts too, where byte order makes no difference to the samples.
    EXPECT_EQ(info.bigEndian, 1u);
    // 16-bit samples are big-endian in the resource and little-endian in a WAV, so they must come
    // out swapped. 8-bit samples are unsigned in both and pass through unchanged.
    Bytes samples = c.bits == 16 ? Swapped(s.samples) : s.samples;
    Bytes wav = HandleBytes(w);
    // At least, not equal: a WAV made in place sits in a handle that keeps the resource's length.
    // This check must also come before the slices below, which would otherwise run past the end.
    ASSERT_GE(wav.size(), 44 + samples.size());
    EXPECT_EQ(Bytes(wav.begin(), wav.begin() + 44), WavHeader(c.channels, 11025, c.bits, uint32_t(samples.size())));
    EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 44 + long(samples.size())), samples) << c.name;
    // In place, the samples move down from 50 (standard header) or 92 (extended) to 44, and the
    // handle isn't shortened, so 6 or 48 bytes remain beyond the WAV's data. When a new handle is
    // made, only that one is released here, since w and h are then different.
    if (c.inPlace) {
        EXPECT_EQ(wav.size(), source.size());
    } else {
        EXPECT_EQ(HandleBytes(h), source) << "the source stays as it was";
        DisposeHandle(w);
    }
    EXPECT_TRUE(gAlerts.empty());
}

// The in-place rows all have one data format and two commands. That puts the sound header at 2 + 2
// + 6 + 2 + 2 * 8 = 28. No data format puts it at 22, two put it at 34, and those rows expect a
// new handle. The row names become part of the test names, so they must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, SndToWavTable,
    ::testing::Values(SndCase{"standard", 1, 1, 2, false, 1, 8, true}, SndCase{"word256", 256, 1, 2, false, 1, 8, true},
                      SndCase{"n0", 1, 0, 2, false, 1, 8, false}, SndCase{"n2", 1, 2, 2, false, 1, 8, false},
                      SndCase{"n2c1", 1, 2, 1, false, 1, 8, false}, SndCase{"format2", 2, 0, 1, false, 1, 8, false},
                      SndCase{"ext8mono", 1, 1, 2, true, 1, 8, true}, SndCase{"ext16mono", 1, 1, 2, true, 1, 16, true},
                      SndCase{"ext8stereo", 1, 1, 2, true, 2, 8, true},
                      SndCase{"ext16stereo", 1, 1, 2, true, 2, 16, true},
                      SndCase{"ext16stereo_format2", 2, 0, 3, true, 2, 16, false}),
    [](const auto& i) { return std::string(i.param.name); });

// Runs SndToWav and then WavToSnd on one handle and compares the whole resource. The fields that
// have no place in a plain WAV header, such as the base note of 72 and the loop from 10 to 900,
// have to survive the trip, and so do the five trailing bytes.
TEST_F(SoundFormatsTest, AWavMadeInPlaceTurnsBackIntoExactlyTheResourceItWas) {
    // Headers MakeSndResource would not write: other base note, loops,
    // command parameters, and bytes after the samples.
    for (bool extended : {false, true}) {
        sb::Snd s;
        s.commands = 2;
        s.extended = extended;
        s.bits = extended ? 16 : 8;
        s.channels = extended ? 2 : 1;
        s.baseNote = 72;
        s.loopStart = 10;
        s.loopEnd = 900;
        s.rate = 22254;
        s.samples = sb::Ramp(size_t(s.channels) * (s.bits / 8) * 2500, 1, 3);
        s.trailing = {1, 2, 3, 4, 5};
        Bytes source = sb::BuildSnd(s);
        Handle h = Make(source);
        // The conversion must be in place here. With a new handle, h would still hold the
        // untouched resource and the comparison below would prove nothing.
        ASSERT_EQ(SndToWav(h, nullptr), h);
        EXPECT_EQ(WavToSnd(h), h);
        EXPECT_EQ(HandleBytes(h), source) << (extended ? "extended" : "standard");
    }
    EXPECT_TRUE(gAlerts.empty());
}

// Converts plain WAVs that did not start as a resource, so the header has to be made up from the
// format alone. The samples need 50 or 92 bytes in front of them but have only 44, which is why a
// new handle is expected.
TEST_F(SoundFormatsTest, MakeSndResourceWritesTheTableHeaders) {
    struct Case {
        uint16_t channels, bits;
    } cases[] = {{1, 8}, {1, 16}, {2, 8}, {2, 16}};
    for (const Case& c : cases) {
        Bytes samples = sb::Ramp(size_t(c.channels) * (c.bits / 8) * 2200);
        // BuildWav is given little-endian samples for 16 bits, while the expected resource holds
        // the same samples big-endian.
        Bytes le = c.bits == 16 ? Swapped(samples) : samples;
        Handle h = Make(sb::BuildWav(1, c.channels, 8000, c.bits, le));
        Handle r = WavToSnd(h);
        ASSERT_NE(r, 0u);
        ASSERT_NE(r, h) << "a 44-byte header leaves no room for either header";
        sb::Snd want;
        want.commands = 2;
        // Only 8-bit mono fits the standard header. Stereo or 16 bits needs the extended one,
        // which has fields for the frame count and the sample size.
        want.extended = !(c.channels == 1 && c.bits == 8);
        want.channels = c.channels;
        want.bits = c.bits;
        want.rate = 8000;
        want.samples = samples;
        Bytes expected = sb::BuildSnd(want);
        // The written header: amplitude 255, no 80-bit rate, zero after the size.
        PutBE16(&expected[22], 255);
        // With the header at 28, these 22 bytes are the 80-bit rate at 54 to 63 and the three
        // four-byte fields at 64 to 75. The sample size at 76 is left as built.
        if (want.extended) std::memset(&expected[54], 0, 22);
        EXPECT_EQ(HandleBytes(r), expected) << c.channels << "x" << c.bits;
        DisposeHandle(r);
        DisposeHandle(h);
    }
}

// Uses a sound one frame shorter than the kit rate. The silence is a full kit rate of frames, not
// just enough to reach it: at 2000, 8-bit mono has 1999 bytes of samples, gains 2000, and the WAV
// is 44 + 3999 = 4043 bytes long. The sound's own rate of 11025 doesn't enter into the amount.
TEST_F(SoundFormatsTest, AShortSoundGainsExactlyOneSecondOfSilenceInANewHandle) {
    struct Case {
        uint16_t channels, bits;
        uint8_t silence;
    } cases[] = {{1, 8, 0x80}, {2, 8, 0x80}, {1, 16, 0}, {2, 16, 0}};
    for (uint32_t kit : {2000u, 22050u})
        for (const Case& c : cases) {
            gSoundKitRate = kit;
            // Bytes in one frame, from 1 for 8-bit mono to 4 for 16-bit stereo. Sample and silence
            // lengths are multiples of it, so no frame is split.
            uint32_t align = c.channels * (c.bits / 8u);
            Bytes samples = sb::Ramp(align * (kit - 1), 9, 1);
            Bytes source = sb::BuildWav(1, c.channels, 11025, c.bits, samples);
            Handle h = Make(source);
            SoundInfo info;
            uint32_t offset = ParseWav(h, &info);
            ASSERT_EQ(offset, 44u);
            Handle w = MakeWav(h, offset, &info, 1);
            ASSERT_NE(w, h);
            Bytes wav = HandleBytes(w);
            ASSERT_EQ(wav.size(), 44 + samples.size() + align * kit);
            EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 44 + long(samples.size())), samples);
            // Silence is the middle of the sample range: 0x80 for unsigned 8-bit samples, and zero
            // for signed 16-bit ones.
            for (size_t i = 44 + samples.size(); i < wav.size(); ++i) ASSERT_EQ(wav[i], c.silence) << i;
            // The size in the header must count the added silence as well, or a player reading the
            // WAV would stop where the original samples end.
            EXPECT_EQ(GetLE32(&wav[40]), samples.size() + align * kit);
            EXPECT_EQ(HandleBytes(h), source);
            DisposeHandle(w);
        }
}

// The rate passed in only chooses the length. Up to 22050 the tail is 2 * 2000 = 4000 bytes, and
// from 22051 it is 3 * 2000 = 6000. The WAV itself is 8-bit mono at 11025 in each case.
TEST_F(SoundFormatsTest, TheSilenceTailHoldsTwoOrThreeKitSecondsOf127) {
    for (uint32_t rate : {11025u, 22050u, 22051u, 44100u}) {
        Handle t = MakeSilenceTail(rate);
        ASSERT_NE(t, 0u);
        SoundInfo info;
        ASSERT_EQ(ParseWav(t, &info), 44u);
        EXPECT_EQ(info.rate, 11025u);
        EXPECT_EQ(info.bits, 8);
        EXPECT_EQ(info.channels, 1);
        EXPECT_EQ(info.dataBytes, (rate < 22051 ? 2u : 3u) * 2000);
        Bytes b = HandleBytes(t);
        // The bytes-per-second field, which for 8-bit mono equals the sample rate.
        EXPECT_EQ(GetLE32(&b[28]), 11025u);
        for (size_t i = 44; i < b.size(); ++i) ASSERT_EQ(b[i], 127);
        DisposeHandle(t);
    }
}

// Puts two extra chunks in front of the data. LIST has three bytes and so needs one pad byte, and
// junk is empty. They take 8 + 4 and 8 bytes, so the samples start at 44 + 20 = 64. A walk that
// forgot the pad byte would look for the next chunk one byte early. NormalizeWav then has to bring
// the samples down to 44 in the same handle.
TEST_F(SoundFormatsTest, WavChunksAreWalkedPastOddChunksAndPadding) {
    Bytes samples = sb::Ramp(8100);
    Bytes file = sb::BuildWav(1, 2, 22050, 16, samples, {{"LIST", {1, 2, 3}}, {"junk", {}}});
    Handle h = Make(file);
    SoundInfo info;
    uint32_t offset = ParseWav(h, &info);
    EXPECT_EQ(offset, file.size() - samples.size());
    // 8100 bytes at 4 bytes a frame, just above the 2000 frames below which silence would be
    // added.
    EXPECT_EQ(info.frames, 2025u);
    EXPECT_EQ(info.bigEndian, 0u);
    Handle n = NormalizeWav(h);
    EXPECT_EQ(n, h);
    Bytes out = HandleBytes(h);
    EXPECT_EQ(out.size(), file.size()) << "the caller's handle keeps its length";
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 44), WavHeader(2, 22050, 16, 8100));
    EXPECT_EQ(Bytes(out.begin() + 44, out.begin() + 44 + 8100), samples);
}

// Each damaged or refused sound shows its alert, answers 0 and leaves the
// source as it was.
struct AlertCase {
    const char* name;
    Bytes bytes;
    int alert;
};

// Selects which parser and converter pair the refusal test runs on a case.
enum Reader { kWav, kSnd, kAiff, kAu };

// Builds a good WAV of 100 mono 8-bit samples and lets the change damage the finished bytes.
// Useful offsets are 0 for the RIFF mark, 16 for the size of the fmt chunk and 40 for the size of
// the data. Setting 40 to 101 claims one byte more than there is.
Bytes WavWith(const std::function<void(Bytes&)>& change) {
    Bytes b = sb::BuildWav(1, 1, 8000, 8, sb::Ramp(100));
    change(b);
    return b;
}

// Encoding 1 is 8-bit mu-law and 3 is 16-bit linear. The rate is fixed at 8000, as the refusals
// don't depend on it.
Bytes AuWith(uint32_t header, uint32_t encoding, uint32_t channels, size_t samples) {
    return sb::BuildAu(header, encoding, 8000, channels, sb::Ramp(samples));
}

// Unlike WavWith, the change edits the description before the resource is built, so the offsets
// follow from it. The cut then drops bytes from the end while the header still claims them. With
// 40 commands the sound header starts at 12 + 320 = 332, and cutting 330 of the 654 bytes leaves
// 324, which ends before the header.
Bytes SndWith(const std::function<void(sb::Snd&)>& change, size_t cut = 0) {
    sb::Snd s;
    s.samples = sb::Ramp(300);
    change(s);
    Bytes b = sb::BuildSnd(s);
    b.resize(b.size() - cut);
    return b;
}

// The change edits the description, as in SndWith. Damage that a field can't express is done on
// the finished bytes in the refusal test.
Bytes AiffWith(const std::function<void(sb::Aiff&)>& change) {
    sb::Aiff a;
    a.samples = sb::Ramp(400);
    change(a);
    return sb::BuildAiff(a);
}

// Runs the parser and then the converter on the same damaged bytes, since each of them must refuse
// by itself.
TEST_F(SoundFormatsTest, EachRefusalShowsItsAlertAndLeavesTheSource) {
    struct Case {
        const char* name;
        Reader reader;
        Bytes bytes;
        int alert;
    };
    // Several rows aim at the arithmetic and not just at the values. One channel of 4 bits gives a
    // frame of 4 / 8 = 0 bytes, which must not be divided by. 65535 channels of 16 bits make a
    // frame of 131070 bytes, more than a 16-bit field can hold.
    std::vector<Case> cases = {
        {"wav format tag 2", kWav, sb::BuildWav(2, 1, 8000, 4, sb::Ramp(64)), kStrSoundFormatUnsupported},
        {"wav no RIFF", kWav, WavWith([](Bytes& b) { b[0] = 'X'; }), kStrSoundUnreadable},
        {"wav data past the end", kWav, WavWith([](Bytes& b) { PutLE32(&b[40], 101); }), kStrSoundUnreadable},
        {"wav fmt past the end", kWav, WavWith([](Bytes& b) { PutLE32(&b[16], 5000); }), kStrSoundUnreadable},
        {"wav frame size 0", kWav, sb::BuildWav(1, 1, 8000, 4, sb::Ramp(64)), kStrSoundUnreadable},
        {"wav no channels", kWav, sb::BuildWav(1, 0, 8000, 8, sb::Ramp(64)), kStrSoundUnreadable},
        {"wav three channels", kWav, sb::BuildWav(1, 3, 8000, 8, sb::Ramp(63)), kStrSoundFormatUnsupported},
        {"wav 24 bits", kWav, sb::BuildWav(1, 1, 8000, 24, sb::Ramp(63)), kStrSoundFormatUnsupported},
        {"wav 65535 channels of 16 bits", kWav, sb::BuildWav(1, 0xFFFF, 8000, 16, sb::Ramp(64)),
         kStrSoundFormatUnsupported},
        {"wav short", kWav, Bytes{'R', 'I', 'F', 'F'}, kStrSoundUnreadable},
        {"snd format 3", kSnd, SndWith([](sb::Snd& s) { s.format = 3; }), kStrSoundUnreadable},
        {"snd samples past the end", kSnd, SndWith([](sb::Snd&) {}, 1), kStrSoundUnreadable},
        {"snd header past the end", kSnd, SndWith([](sb::Snd& s) { s.commands = 40; }, 330), kStrSoundUnreadable},
        {"snd extended frame size 0", kSnd, SndWith([](sb::Snd& s) { s.extended = true, s.bits = 0; }),
         kStrSoundUnreadable},
        {"snd extended frames past the end", kSnd,
         SndWith([](sb::Snd& s) { s.extended = true, s.bits = 16, s.channels = 2; }, 2), kStrSoundUnreadable},
        {"snd extended three channels", kSnd, SndWith([](sb::Snd& s) { s.extended = true, s.channels = 3; }),
         kStrSoundUnreadable},
        {"snd extended 65535 channels of 24 bits", kSnd,
         SndWith([](sb::Snd& s) { s.extended = true, s.channels = 0xFFFF, s.bits = 24; }), kStrSoundUnreadable},
        {"snd negative commands", kSnd, SndWith([](sb::Snd& s) { s.commands = -1; }), kStrSoundUnreadable},
        {"snd tiny", kSnd, Bytes{0, 1, 0}, kStrSoundUnreadable},
        {"aiff no FORM", kAiff, sb::Ramp(64), kStrSoundUnreadable},
        {"aiff wrong type", kAiff, AiffWith([](sb::Aiff&) {}), kStrSoundUnreadable},
        {"aifc compressed", kAiff, AiffWith([](sb::Aiff& a) { a.aifc = true, a.compression = "ima4"; }),
         kStrSoundTypeUnhandled},
        {"aiff three channels", kAiff, AiffWith([](sb::Aiff& a) { a.channels = 3; }), kStrSoundUnreadable},
        {"aiff no channels", kAiff, AiffWith([](sb::Aiff& a) { a.channels = 0; }), kStrSoundUnreadable},
        {"aiff 12 bits", kAiff, AiffWith([](sb::Aiff& a) { a.bits = 12; }), kStrSoundUnreadable},
        {"aiff rate 0", kAiff, AiffWith([](sb::Aiff& a) { a.rate = 0; }), kStrSoundUnreadable},
        {"aiff offset past the end", kAiff, AiffWith([](sb::Aiff& a) { a.samples.clear(); }), kStrSoundUnreadable},
        {"aiff no SSND", kAiff, AiffWith([](sb::Aiff&) {}), kStrSoundUnreadable},
        {"au channels 0", kAu, AuWith(32, 1, 0, 100), kStrSoundUnreadable},
        {"au three channels", kAu, AuWith(32, 1, 3, 100), kStrSoundUnreadable},
        {"au header past the end", kAu, AuWith(32, 1, 1, 100), kStrSoundUnreadable},
        {"au no samples", kAu, AuWith(32, 1, 1, 0), kStrSoundUnreadable},
        {"au linear", kAu, AuWith(32, 3, 1, 100), kStrSoundTypeUnhandled},
        {"au short", kAu, Bytes(20, 0), kStrSoundUnreadable},
    };
    // Damage the fixtures that need more than a field.
    for (Case& c : cases) {
        // The damage is chosen by the case's name, so a name changed in the table must be changed
        // here too. Copying it into a std::string makes the comparisons below compare text and not
        // pointers.
        std::string n = c.name;
        if (n == "aiff wrong type") std::memcpy(&c.bytes[8], "AIFX", 4);
        // Counted from the end: 400 bytes of samples, 8 for the offset and block size, and 8 for
        // the chunk's id and length. 416 bytes back is therefore the SSND id itself.
        if (n == "aiff no SSND") std::memcpy(&c.bytes[c.bytes.size() - 416], "SSNX", 4);
        if (n == "au header past the end") PutBE32(&c.bytes[4], 5000);
        // This case has no samples, so the last eight bytes are the SSND offset and block size. An
        // offset of 64 then points beyond the end.
        if (n == "aiff offset past the end") PutBE32(&c.bytes[c.bytes.size() - 8], 64);
    }
    for (const Case& c : cases) {
        gAlerts.clear();
        Handle h = Make(c.bytes);
        SoundInfo info;
        // Both results start out nonzero, so the zeros checked below must have come from the
        // calls.
        uint32_t r = 1;
        Handle w = 1;
        switch (c.reader) {
        case kWav:
            r = ParseWav(h, &info);
            w = WavToSnd(h);
            break;
        case kSnd:
            r = ParseSndResource(h, &info);
            w = SndToWav(h, &info);
            break;
        case kAiff:
            r = ParseAiff(h, &info);
            w = AiffToWav(h, &info);
            break;
        case kAu:
            r = ParseAu(h, &info);
            w = AuToWav(h, &info);
            break;
        }
        EXPECT_EQ(r, 0u) << c.name;
        EXPECT_EQ(w, 0u) << c.name;
        // One alert from the parser and one from the converter. A converter that parsed and then
        // reported the failure a second time would leave three entries here.
        EXPECT_EQ(gAlerts, std::vector<int>({c.alert, c.alert})) << c.name;
        EXPECT_EQ(HandleBytes(h), c.bytes) << c.name;
        DisposeHandle(h);
    }
}

// These resources are well formed, but their encoding byte isn't one SndToWav expands. It answers
// 0 without an alert, unlike the damaged resources above. Passing no SoundInfo is allowed too.
TEST_F(SoundFormatsTest, CompressedAndOtherEncodedSndFailWithoutAlert) {
    for (uint8_t encoding : {uint8_t(0xFE), uint8_t(1), uint8_t(253)}) {
        Bytes b = SndWith([&](sb::Snd& s) { s.extended = true, s.encoding = encoding; });
        Handle h = Make(b);
        EXPECT_EQ(SndToWav(h, nullptr), 0u);
        EXPECT_EQ(HandleBytes(h), b);
    }
    EXPECT_TRUE(gAlerts.empty());
}

// NAME and ANNO have odd lengths, 3 and 1, so the reader must step over a pad byte after each to
// find the next chunk. The SSND offset moves the first sample further in, and the odd offsets 7
// and 1 show that samples needn't start at an even address.
TEST_F(SoundFormatsTest, AiffSkipsPadBytesAndAppliesTheSsndOffset) {
    struct Case {
        int16_t channels, bits;
        uint32_t offset;
        bool aifc;
    } cases[] = {{1, 8, 0, false}, {2, 16, 4, false}, {1, 16, 7, true}, {2, 8, 1, true}};
    for (const Case& c : cases) {
        sb::Aiff a;
        a.aifc = c.aifc;
        a.channels = c.channels;
        a.bits = c.bits;
        a.rate = 22254.5454L;
        a.ssndOffset = c.offset;
        a.before = {{"NAME", {'a', 'b', 'c'}}, {"ANNO", {'x'}}};
        a.samples = sb::Ramp(size_t(c.channels) * (c.bits / 8) * 2100, 0, 11);
        Handle h = Make(sb::BuildAiff(a));
        SoundInfo info;
        Handle w = AiffToWav(h, &info);
        ASSERT_NE(w, 0u);
        // The fraction is cut off, not rounded: 22254.5454 would round to 22255.
        EXPECT_EQ(info.rate, 22254u);
        EXPECT_EQ(info.frames, 2100u);
        EXPECT_EQ(info.dataBytes, a.samples.size());
        Bytes want = a.samples;
        // 8-bit AIFF samples are signed and WAV ones unsigned, so flipping the top bit converts
        // them: 0x00 becomes 0x80, the middle. 16-bit samples are signed in both formats and only
        // change byte order.
        if (c.bits == 8)
            for (uint8_t& v : want) v ^= 0x80;
        else
            want = Swapped(want);
        Bytes wav = HandleBytes(w);
        EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 44 + long(want.size())), want)
            << c.channels << "x" << c.bits << " offset " << c.offset;
        // This test accepts a result in place or in a new handle, so it must compare the two
        // before releasing them or the same handle could be released twice.
        if (w != h) DisposeHandle(w);
        DisposeHandle(h);
    }
    EXPECT_TRUE(gAlerts.empty());
}

// A header size of 24 or 0 still puts the samples at 32, while 40 is taken as given. The 2500
// samples run through all 256 byte values, so the whole mu-law table is used.
TEST_F(SoundFormatsTest, AuSamplesStartAtTheHeaderSizeOrAt32) {
    struct Case {
        uint32_t header;
        uint32_t start;
    } cases[] = {{24, 32}, {32, 32}, {0, 32}, {40, 40}};
    for (const Case& c : cases) {
        Bytes mu = sb::Ramp(2500, 0, 1);
        Bytes file = sb::BuildAu(c.header, 1, 8000, 1, mu);
        // Checks the fixture before the reader: the built file must really have its samples at the
        // expected start.
        ASSERT_EQ(file.size(), c.start + mu.size());
        Handle h = Make(file);
        SoundInfo info;
        ASSERT_EQ(ParseAu(h, &info), c.start);
        Handle w = AuToWav(h, &info);
        ASSERT_NE(w, 0u);
        ASSERT_NE(w, h);
        Bytes expanded(mu.size());
        ExpandMuLaw(mu.data(), expanded.data(), uint32_t(mu.size()));
        Bytes wav = HandleBytes(w);
        EXPECT_EQ(Bytes(wav.begin() + 44, wav.begin() + 44 + long(mu.size())), expanded);
        EXPECT_EQ(HandleBytes(h), file);
        DisposeHandle(w);
        DisposeHandle(h);
    }
}

// Four codes are pinned exactly, the two loudest and the two zeros. The loop then compares all 256
// with a decoding worked out here. For 0x80 that decoding gives 32124 / 256 + 128 = 253 and
// ExpandMuLaw gives 251, which is the largest difference allowed.
TEST(MuLaw, ExpandsTheMarkedBytesAndStaysWithinTwoOfG711) {
    uint8_t in[4] = {0x80, 0x00, 0xFF, 0x7F}, out[4];
    ExpandMuLaw(in, out, 4);
    EXPECT_EQ(out[0], 251);
    EXPECT_EQ(out[1], 5);
    EXPECT_EQ(out[2], 128);
    EXPECT_EQ(out[3], 128);
    for (int b = 0; b < 256; ++b) {
        // G.711 decoding to 16 bits, then to an unsigned byte.
        int u = ~b & 0xFF;
        // Mu-law bytes are stored inverted. The low four bits of u are the step and the next three
        // the shift, and 0x84 is a bias added before the shift and taken off again in the next
        // line. Code 0x80 gives u = 0x7F, so (120 + 132) << 7 = 32256, and less the bias 32124.
        int t = (((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4);
        int linear = (u & 0x80) ? 0x84 - t : t - 0x84;
        int g711 = linear / 256 + 128;  // truncated toward zero, as ours
        uint8_t in1 = uint8_t(b), ours;
        ExpandMuLaw(&in1, &ours, 1);
        EXPECT_LE(std::abs(ours - g711), 2) << std::hex << b;
    }
}

// Compares both directions with the compiler's own long double, so the host's long double has to
// be the 80-bit x87 type.
TEST(Ext80, ReadsAndWritesAsTheX87LongDouble) {
    const long double values[] = {0.0L,           1.0L,
                                  -1.0L,          0.5L,
                                  8000.0L,        11025.0L,
                                  22050.0L,       22254.5454L,
                                  44100.0L,       3.14159265358979323846L,
                                  1e-300L,        -1e300L,
                                  65535.99L,      0x1p-1000L,
                                  123456789.125L, 0x1.fffffffffffffp+1023L};
    for (long double v : values) {
        Bytes b = sb::Ext80(v);
        // The 80-bit form has a 64-bit mantissa and a double 53, so values such as pi must round
        // exactly as the compiler's conversion does.
        EXPECT_EQ(Ext80ToDouble(b.data()), double(v)) << double(v);
        uint8_t out[10];
        DoubleToExt80(double(v), out);
        // The value is narrowed to double first, because that is all DoubleToExt80 receives.
        // Widening it again is exact, so the ten bytes must match exactly.
        EXPECT_EQ(Bytes(out, out + 10), sb::Ext80((long double)double(v))) << double(v);
    }
    Bytes negativeZero = sb::Ext80(-0.0L);
    // Tested by the sign bit, since minus zero compares equal to zero.
    EXPECT_TRUE(std::signbit(Ext80ToDouble(negativeZero.data())));
    Bytes inf = sb::Ext80(HUGE_VALL);
    EXPECT_TRUE(std::isinf(Ext80ToDouble(inf.data())));
    uint8_t out[10];
    DoubleToExt80(HUGE_VAL, out);
    EXPECT_EQ(Bytes(out, out + 10), inf);
}

// sox's own files: the sample data we hand the kit matches sox's WAV of
// the same sound.
TEST_F(SoundFormatsTest, SoxFilesReadAsSoxConvertsThem) {
    if (!sb::HaveSox()) GTEST_SKIP() << "sox is not installed (tools/setup.sh installs it)";
    swtest::TempFolder dir;
    struct Case {
        const char* ext;
        const char* options;
    } cases[] = {{"aif", "-b 16 -c 2"},    {"aif", "-b 8 -c 1"},     {"aifc", "-b 16 -c 1 -e signed"},
                 {"au", "-e mu-law -c 1"}, {"au", "-e mu-law -c 2"}, {"wav", "-b 16 -c 2"},
                 {"wav", "-b 8 -c 1"}};
    for (const Case& c : cases) {
        std::string file = dir / (std::string("s.") + c.ext);
        std::string wav = dir / "s_ref.wav";
        // 0.3 seconds at 11025 is about 3300 frames, above the 2000 below which silence would be
        // added and the data would no longer match.
        ASSERT_TRUE(sb::RunSox("-n -r 11025 " + std::string(c.options) + " " + file + " synth 0.3 sine 300 sine 500"));
        // For mu-law input sox is told to write signed 16-bit samples, so the reference has a
        // known form to scale down from.
        std::string bits = std::string(c.ext) == "au" ? "-b 16 -e signed" : "";
        ASSERT_TRUE(sb::RunSox(file + " " + bits + " " + wav));
        Bytes source = sb::ReadFile(file);
        Handle h = Make(source);
        SoundInfo info;
        Handle w = 0;
        std::string ext = c.ext;
        if (ext == "wav")
            w = ParseWav(h, &info) ? h : 0;
        else if (ext == "au")
            w = AuToWav(h, &info);
        else
            w = AiffToWav(h, &info);
        ASSERT_NE(w, 0u) << file;
        // Only the data chunks are compared. The headers may differ in extra chunks, and a handle
        // converted in place may be longer than its WAV.
        Bytes data = sb::RiffChunk(sb::ReadFile(wav), "data");
        Bytes ours = sb::RiffChunk(HandleBytes(w), "data");
        if (ext == "au") {
            // Ours are 8-bit: sox's 16-bit words, within two steps.
            ASSERT_EQ(ours.size() * 2, data.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                // Joins two little-endian bytes into a signed word and scales it to an unsigned
                // byte, truncating toward zero. 32124 becomes 125 + 128 = 253. The cast to int16_t
                // matters, as without it negative samples would come out in the upper range.
                int sox8 = int16_t(data[2 * i] | (data[2 * i + 1] << 8)) / 256 + 128;
                ASSERT_LE(std::abs(int(ours[i]) - sox8), 2) << i;
            }
        } else {
            EXPECT_EQ(ours, data) << file;
        }
        if (w != h) DisposeHandle(w);
        DisposeHandle(h);
    }
    EXPECT_TRUE(gAlerts.empty());
}

// The extension decides, whatever its case, and not the content: the same WAV bytes are read from
// a.wav and a.WAV but refused as a.snd. The handle starts at 7, so the zero expected after a
// failure shows that ReadSoundFile cleared it.
TEST_F(SoundFormatsTest, ReadSoundFileChoosesByExtension) {
    InitFileSlots();
    swtest::TempFolder dir;
    Bytes samples = sb::Ramp(3000);
    Bytes wav = sb::BuildWav(1, 1, 8000, 8, samples);
    sb::Aiff a;
    a.bits = 8;
    a.samples = samples;
    struct Case {
        const char* name;
        Bytes bytes;
        int result;
        bool handle;
        std::vector<int> alerts;
    } cases[] = {
        {"a.wav", wav, 1, true, {}},
        {"a.WAV", wav, 1, true, {}},
        {"a.aif", sb::BuildAiff(a), 1, true, {}},
        {"a.au", sb::BuildAu(32, 1, 8000, 1, samples), 1, true, {}},
        {"a.snd", wav, 0, false, {kStrSoundUnreadable}},
        {"empty.wav", {}, 0, false, {kStrSoundUnreadable}},
        {"bad.wav", sb::BuildWav(2, 1, 8000, 4, samples), 0, false, {kStrSoundFormatUnsupported}},
    };
    for (const Case& c : cases) {
        gAlerts.clear();
        std::string host = dir.Write(c.name, std::string(c.bytes.begin(), c.bytes.end()));
        char path[260];
        ASSERT_TRUE(MapFromHostPath(host.c_str(), path, sizeof path));
        Handle h = 7;
        SoundInfo info;
        EXPECT_EQ(ReadSoundFile(path, &h, &info), c.result) << c.name;
        EXPECT_EQ(h != 0, c.handle) << c.name;
        EXPECT_EQ(gAlerts, c.alerts) << c.name;
        if (h) {
            EXPECT_EQ(info.dataBytes, std::string(c.name) == "a.au" ? 3000u : 3000u);
            EXPECT_EQ(sb::RiffChunk(HandleBytes(h), "data").size(), 3000u);
            DisposeHandle(h);
        }
    }
    // A missing file answers 1 like a success, but with no handle and no data bytes. A caller
    // therefore has to test the handle as well as the result. The handle count shows that nothing
    // was allocated and then forgotten.
    uint32_t before = HandleCount();
    Handle h = 7;
    SoundInfo info;
    char missing[260];
    ASSERT_TRUE(MapFromHostPath((dir / "missing.wav").c_str(), missing, sizeof missing));
    EXPECT_EQ(ReadSoundFile(missing, &h, &info), 1) << "the player shows the alert";
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(info.dataBytes, 0u);
    EXPECT_EQ(HandleCount(), before) << "no handle left behind";
}

}  // namespace

namespace {

// A standard 'Snd ' as CompressSound takes it: its header at 28, samples at 50.
Bytes StandardSnd(const Bytes& samples, uint32_t rate = 11025) {
    sb::Snd s;
    s.commands = 2;
    s.rate = rate;
    s.samples = samples;
    Bytes b = sb::BuildSnd(s);
    // The second command's first parameter, which has to be 255 because the round trip test
    // compares whole resources, header included.
    PutBE16(&b[22], 255);
    return b;
}

Bytes Fill(size_t n, uint8_t v) { return Bytes(n, v); }

// Each run is a pair: first the number of silent samples, then the number of kept samples after
// them. A sound that starts loud begins with a silent count of 0.
struct RunCase {
    const char* name;
    Bytes samples;
    std::vector<std::pair<uint32_t, uint32_t>> runs;
};

// Samples from 123 to 133 appear in the cases as silence, and it takes ten in a row to make a
// silent run. Nine stay among the kept samples: 5 + 9 + 5 gives the single run {0, 19}. Once ten
// are found, the next sample is taken in whatever its value, so ten of 128 followed by 0, 128, 0
// make 12 silent and 1 kept. An empty sound still has one run, {0, 0}.
TEST_F(SoundFormatsTest, SwckSplitsTheSamplesIntoSilentAndKeptRuns) {
    Bytes loud30 = sb::Ramp(30, 0, 17), loud15 = sb::Ramp(15, 200, 13), loud9 = sb::Ramp(9, 0, 40);
    std::vector<RunCase> cases = {
        {"all silence", Fill(100, 128), {{100, 0}}},
        {"loud, silence, loud", Concat(Concat(loud30, Fill(20, 128)), loud15), {{0, 30}, {20, 15}}},
        {"starts silent", Concat(Fill(12, 125), loud9), {{12, 9}}},
        {"ten near-silent bytes at the very end", Concat(sb::Ramp(5, 0, 40), Fill(10, 133)), {{0, 5}, {10, 0}}},
        {"nine are not silence", Concat(Concat(sb::Ramp(5, 0, 40), Fill(9, 128)), sb::Ramp(5, 0, 40)), {{0, 19}}},
        {"nine at the end are not silence", Concat(loud9, Fill(9, 123)), {{0, 18}}},
        {"the eleventh byte joins the silence untested",
         Concat(Concat(loud9, Fill(10, 128)), Bytes{0, 128, 0}),
         {{0, 9}, {12, 1}}},
        {"no samples", {}, {{0, 0}}},
    };
    for (const RunCase& c : cases) {
        Handle h = Make(StandardSnd(c.samples, 22050));
        Handle z = CompressSound(h);
        ASSERT_NE(z, 0u) << c.name;
        Bytes b = HandleBytes(z);
        // The sound header is at 28, so its encoding byte is at 48. 0xFE marks a compressed
        // header, which runs to 92 where the standard one stops at 50.
        EXPECT_EQ(b[48], 0xFE);
        EXPECT_EQ(std::string(b.begin() + 68, b.begin() + 72), "SWCK");
        // The rate is a 16.16 fixed-point number, so the whole hertz are in the upper half. It is
        // stored a second time at 54 as an 80-bit float.
        EXPECT_EQ(GetBE32(&b[36]), 22050u << 16);
        EXPECT_EQ(Bytes(b.begin() + 54, b.begin() + 64), sb::Ext80(22050));
        EXPECT_EQ(GetBE16(&b[84]), 0xFFFF);
        EXPECT_EQ(GetBE16(&b[86]), 192);
        EXPECT_EQ(GetBE16(&b[90]), 8);
        // The field at 50 counts the bytes after the 92-byte header. They begin with the sample
        // count at 92, the number of runs at 96, and then eight bytes for each run from 98 on.
        EXPECT_EQ(GetBE32(&b[50]), b.size() - 92);
        EXPECT_EQ(GetBE32(&b[92]), c.samples.size());
        ASSERT_EQ(GetBE16(&b[96]), c.runs.size()) << c.name;
        for (size_t i = 0; i < c.runs.size(); ++i) {
            EXPECT_EQ(GetBE32(&b[98 + 8 * i]), c.runs[i].first) << c.name << " run " << i;
            EXPECT_EQ(GetBE32(&b[102 + 8 * i]), c.runs[i].second) << c.name << " run " << i;
        }
        DisposeHandle(z);
        DisposeHandle(h);
    }
}

// A group of three is packed when its second and third bytes both differ from the first by an
// amount that fits a signed nibble. 10, 12, 5 becomes 10 and 0x2B, for +2 and -5. 0, 100, 200
// stays as three bytes. The flag byte 0x80 marks the first group as packed, highest bit first. The
// seventh input byte fills no group and isn't in the output.
TEST(SwckDeltas, PacksGroupsOfThreeBehindAFlagByteForEveryEight) {
    Bytes in = {10, 12, 5, 0, 100, 200, 7};
    // Packing works within the caller's buffer, and the result can be longer than the input when
    // groups don't pack, so there must be room beyond the samples.
    in.resize(in.size() + 10);
    EXPECT_EQ(PackSoundDeltas(in.data(), 7), 6u);
    EXPECT_EQ(Bytes(in.begin(), in.begin() + 6), (Bytes{0x80, 10, 0x2B, 0, 100, 200}));
    Bytes nine = sb::Ramp(27, 0, 1);  // nine groups, all packable
    nine.resize(40);
    // The first flag byte covers eight packed groups of two bytes each, which takes 17 bytes. The
    // ninth group needs a flag byte of its own, at index 17, with only its top bit set. 27 bytes
    // become 20.
    EXPECT_EQ(PackSoundDeltas(nine.data(), 27), 1u + 16 + 1 + 2);
    EXPECT_EQ(nine[0], 0xFF);
    EXPECT_EQ(nine[17], 0x80);
    uint8_t out[27];
    EXPECT_EQ(UnpackSoundDeltas(nine.data(), 20, out, 27), 27u);
    EXPECT_EQ(Bytes(out, out + 27), sb::Ramp(27, 0, 1));
    // Nibbles are two's complement, so the range is -8 to 7.
    EXPECT_EQ(SignExtendNibble(0x8), -8);
    EXPECT_EQ(SignExtendNibble(0x7), 7);
    EXPECT_EQ(SignExtendNibble(0xF), -1);
}

// SWCK alters near-silent samples and works in groups of three, so the trip is only exact for
// samples chosen to suit it. The kept stretches here are 6000 and 999 bytes long, both multiples
// of three.
TEST_F(SoundFormatsTest, SwckRoundTripsByteForByte) {
    // Kept bytes in whole groups of three; silence exactly 128. The loud
    // stretch of unpackable groups grows by a flag byte per 24 bytes.
    Bytes unpackable;
    // The differences 100 and 200 don't fit a nibble, so all 2000 groups stay raw. With one flag
    // byte for eight groups, the 6000 bytes grow by 250.
    for (int i = 0; i < 2000; ++i) unpackable.insert(unpackable.end(), {0, 100, 200});
    Bytes wavy;
    // The values run from 60 to 76 and mix both kinds of group: 67, 72, 60 differs by +5 and -7
    // and packs, while 60, 65, 70 differs by +5 and +10 and doesn't.
    for (int i = 0; i < 999; ++i) wavy.push_back(uint8_t(60 + i * 5 % 17));  // never near silence
    std::vector<Bytes> cases = {
        unpackable,
        Concat(Concat(Concat(Fill(300, 128), wavy), Fill(50, 128)), unpackable),
        Concat(wavy, Fill(12, 128)),
        Fill(64, 128),
    };
    for (const Bytes& samples : cases) {
        Bytes source = StandardSnd(samples, 8000);
        Handle h = Make(source);
        Handle z = CompressSound(h);
        ASSERT_NE(z, 0u);
        EXPECT_EQ(HandleBytes(h), source);
        Handle back = DecompressSound(z);
        ASSERT_NE(back, 0u);
        EXPECT_EQ(HandleBytes(back), source) << samples.size();
        DisposeHandle(back);
        DisposeHandle(z);
        DisposeHandle(h);
    }
    EXPECT_TRUE(gAlerts.empty());
}

// Damages one good SWCK resource in several ways. Its 65 samples make the runs {0, 30} and {20,
// 15}. A wrong count or a short stream still gives a sound, limited by the stored count and filled
// up with 128. A run table or a count that can't be right is refused with an alert.
TEST_F(SoundFormatsTest, SwckExpansionStopsAtTheStoredCountAndTheStreamsEnd) {
    Bytes samples = Concat(Concat(sb::Ramp(30, 0, 17), Fill(20, 128)), sb::Ramp(15, 200, 13));
    Handle h = Make(StandardSnd(samples));
    Handle z = CompressSound(h);
    Bytes good = HandleBytes(z);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        Bytes expected;  // samples; empty with alert: refused
        int alert;
    } cases[] = {
        {"count below the runs", [](Bytes& b) { PutBE32(&b[92], 40); }, Bytes(samples.begin(), samples.begin() + 40),
         0},
        {"runs beyond the stream",
         [](Bytes& b) {
             // The second run's entry starts at 98 + 8 = 106, so its kept count is at 110. The
             // stored count of 200 is raised out of the way, and the result has 30 + 20 + 40 = 90
             // samples: the original 65, then 25 of 128 where the stream has run out.
             PutBE32(&b[110], 40);  // the second run keeps 40, the stream has 15
             PutBE32(&b[92], 200);
         },
         Concat(Bytes(samples.begin(), samples.end()), Fill(25, 128)), 0},
        {"stream cut", [](Bytes& b) { b.resize(b.size() - 6); }, {}, 0},
        {"run table past the end", [](Bytes& b) { PutBE16(&b[96], 5000); }, {}, kStrSoundUnreadable},
        {"count too big", [](Bytes& b) { PutBE32(&b[92], 0xFFFFFFF0u); }, {}, kStrSoundUnreadable},
    };
    for (const Case& c : cases) {
        gAlerts.clear();
        Bytes b = good;
        c.damage(b);
        Handle d = Make(b);
        Handle out = DecompressSound(d);
        // Expansion must leave its input alone, whether it succeeds or refuses.
        EXPECT_EQ(HandleBytes(d), b) << c.name;
        if (c.alert) {
            EXPECT_EQ(out, 0u) << c.name;
            EXPECT_EQ(gAlerts, std::vector<int>{c.alert}) << c.name;
        } else {
            ASSERT_NE(out, 0u) << c.name;
            Bytes r = HandleBytes(out);
            Bytes got(r.begin() + 50, r.end());
            // The length in the new header must be the number of samples written, not the count
            // claimed by the damaged resource.
            EXPECT_EQ(GetBE32(&r[32]), got.size());
            if (std::string(c.name) == "stream cut") {
                ASSERT_EQ(got.size(), samples.size());
                EXPECT_EQ(Bytes(got.begin(), got.begin() + 50), Bytes(samples.begin(), samples.begin() + 50));
                // The last 15 samples step by 13, so their groups are stored raw. Losing 6 bytes
                // of the stream loses two groups, 9 of the 15 samples are left, and from 50 + 9 on
                // the output is silence.
                for (size_t i = 50 + 9; i < got.size(); ++i) EXPECT_EQ(got[i], 128) << i;
            } else {
                EXPECT_EQ(got, c.expected) << c.name;
            }
            DisposeHandle(out);
        }
        DisposeHandle(d);
    }
    // Only 'SWCK' is expanded, only a standard header compressed, silently.
    gAlerts.clear();
    // Changes the first letter of the format mark at 68, leaving the rest of the resource valid,
    // so the mark alone causes the refusal.
    Bytes other = good;
    other[68] = 'X';
    Handle o = Make(other);
    EXPECT_EQ(DecompressSound(o), 0u);
    sb::Snd ext;
    ext.commands = 2;
    // An extended header is the one thing that sets this sound apart from those CompressSound
    // accepts.
    ext.extended = true;
    ext.samples = sb::Ramp(100);
    Handle e = Make(sb::BuildSnd(ext));
    EXPECT_EQ(CompressSound(e), 0u);
    EXPECT_TRUE(gAlerts.empty());
}

}  // namespace

namespace {

// Takes a file named by a slot all the way to a 'snd ' resource. The three sounds are 8-bit mono,
// so each ends with a standard header and samples at 50. What differs is how the samples are
// changed on the way: not at all for WAV, sign flipped for AIFF, and expanded for mu-law.
TEST_F(SoundFormatsTest, ImportSoundFileMakesASndOfEachKind) {
    InitFileSlots();
    swtest::TempFolder dir;
    Bytes samples = sb::Ramp(3000, 5, 3);
    sb::Aiff a;
    a.bits = 8;
    a.samples = samples;
    Bytes flipped = samples;
    for (uint8_t& v : flipped) v ^= 0x80;
    Bytes mu(3000);
    // The expected bytes come from ExpandMuLaw itself. Its values are checked by the MuLaw test,
    // so this one only shows that the import applies it once and to all samples.
    ExpandMuLaw(samples.data(), mu.data(), 3000);
    struct Case {
        const char* name;
        Bytes bytes;
        Bytes expected;
    } cases[] = {
        {"s.wav", sb::BuildWav(1, 1, 8000, 8, samples), samples},
        {"s.aif", sb::BuildAiff(a), flipped},
        {"s.au", sb::BuildAu(32, 1, 8000, 1, samples), mu},
    };
    // The sounds lie beside the stack, where a stack may name files.
    char stack[260];
    ASSERT_TRUE(MapFromHostPath(dir.Write("s.skx").c_str(), stack, sizeof stack));
    SetSlotPath(1, stack);
    for (const Case& c : cases) {
        std::string host = dir.Write(c.name, std::string(c.bytes.begin(), c.bytes.end()));
        char path[260];
        ASSERT_TRUE(MapFromHostPath(host.c_str(), path, sizeof path));
        // Slot 3 holds the sound and slot 1 the stack. Path and name are both set before the
        // import, which is given only the two slot numbers.
        SetSlotPath(3, path);
        SetSlotName(3, c.name);
        Handle r = ImportSoundFile(3, 1);
        ASSERT_NE(r, 0u) << c.name;
        SoundInfo info;
        uint32_t offset = ParseSndResource(r, &info);
        EXPECT_EQ(offset, 50u) << c.name;
        Bytes b = HandleBytes(r);
        // 3000 frames are above the kit rate of 2000, so the import adds no silence and the count
        // stays as it was in the file.
        EXPECT_EQ(info.dataBytes, 3000u) << c.name;
        // Guards the slice in the next check. The resource may be longer than its samples, so only
        // a lower bound is asked for.
        ASSERT_GE(b.size(), 3050u);
        EXPECT_EQ(Bytes(b.begin() + 50, b.begin() + 3050), c.expected) << c.name;
        DisposeHandle(r);
    }
    EXPECT_TRUE(gAlerts.empty());
}

}  // namespace
