/*
 * Reads WAV, AIFF, AU and 'Snd ' sounds and turns them into WAVs or 'Snd ' resources held in
 * handles. A parser checks the source, fills a SoundInfo and answers the offset of the samples,
 * with 0 for failure; MakeWav or MakeSndResource then moves or copies the samples behind a new
 * header. A conversion may answer the handle it was given or a new one, so callers compare the two
 * before disposing of the source. SndToWav and WavToSnd share gInPlaceSnd, which lets a sound
 * converted in place get its first bytes back. ReadSoundFile and ImportSoundFile choose the
 * conversion by file type.
 */
#include "media/sound_formats.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_kinds.h"
#include "host/file_slots.h"
#include "host/string_table.h"
#include "platform/byte_order.h"
#include "string_ids.h"

// Sets the length of the silence that MakeWav and MakeSilenceTail produce; it does not resample
// anything.
uint32_t gSoundKitRate = 22050;
// When set, receives each alert of this code in place of AlertById.
int (*gSoundAlertHook)(int id) = nullptr;

int SoundAlert(int id) { return gSoundAlertHook ? gSoundAlertHook(id) : AlertById(id); }

namespace {

// The answers of GetFileTypeIndex that ReadSoundFile and ImportSoundFile act on.
constexpr int kTypeWav = 9;
constexpr int kTypeAiff = 17;
constexpr int kTypeAu = 18;

// The 0 serves both as "no offset" for the parsers and as "no handle" for the makers, so one call
// raises the alert and gives the answer.
uint32_t Fail(int id) {
    SoundAlert(id);
    return 0;
}

// Compares four bytes without a bounds check; the caller has to know they are there.
bool Tag(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Whether [offset, offset + length) lies inside size bytes.
bool Inside(uint64_t offset, uint64_t length, uint64_t size) { return offset <= size && length <= size - offset; }

// Running it twice restores the data, which WavToSnd relies on to undo a failed conversion. A last
// odd byte stays as it is.
void SwapWords(uint8_t* p, uint32_t bytes) {
    for (uint32_t i = 0; i + 1 < bytes; i += 2) std::swap(p[i], p[i + 1]);
}

// Turns signed 8-bit samples into unsigned ones and back: 0 becomes 128, and -128 (0x80) becomes
// 0.
void FlipSignBits(uint8_t* p, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) p[i] ^= 0x80;
}

// Bytes in one frame: 2 channels of 16 bits give 4. Fewer than 8 bits or no channels give 0, which
// callers must refuse before dividing by it.
uint32_t BlockAlign(const SoundInfo& info) { return uint32_t(info.channels) * (info.bits / 8u); }

// The one 'Snd ' that SndToWav last turned into a WAV in its own handle:
// the bytes that stood before its samples, so that WavToSnd puts them back.
struct InPlaceSnd {
    // Handle, size and header together identify the sound, since a handle alone could have been
    // given new contents in the meantime.
    Handle h = 0;
    uint32_t size = 0;
    uint8_t wavHeader[kWavHeaderSize] = {};
    std::vector<uint8_t> prefix;
};
InPlaceSnd gInPlaceSnd;

// A bounded walk over the chunks of a RIFF form: each chunk's header and
// data must lie inside the form and the buffer; odd chunks are padded.
// Answers the offset of the chunk's data, 0 when it is not there.
uint32_t FindRiffChunk(const uint8_t* p, uint32_t size, const char* id, uint32_t* chunkSize) {
    // Needs at least 12 bytes, which ParseWav checks. The walk ends at the nearer of buffer end
    // and form end: with 100 bytes and a form length of 80 it stops at 88. Comparing form with end
    // - 8 avoids the overflow that 8 + form could have.
    uint32_t end = size;
    uint32_t form = GetLE32(p + 4);
    if (form < end - 8) end = 8 + form;
    uint64_t at = 12;
    while (at + 8 <= end) {
        uint32_t length = GetLE32(p + at + 4);
        if (Tag(p + at, id)) {
            if (!Inside(at + 8, length, end)) return 0;
            *chunkSize = length;
            return uint32_t(at + 8);
        }
        // A chunk of 5 bytes takes 8 + 5 + 1 = 14. The 64-bit position cannot wrap on a huge
        // length; it just ends the loop.
        at += 8 + uint64_t(length) + (length & 1);
    }
    return 0;
}

}  // namespace

// Writes one synthesizer entry and two commands, so by ParseSndResource's sum the sound header
// starts at 6 + 16 + 6 = 28, the offset stored at 16. lengthOrChannels is the byte count for
// encoding 0 and the channel count for 0xFF.
void PutSndHead(uint8_t* p, int stereo, uint32_t lengthOrChannels, uint32_t rate, uint8_t encoding) {
    std::memset(p, 0, kSndStandardPrefix);
    PutBE16(p + 0, 1);
    PutBE16(p + 2, 1);
    PutBE16(p + 4, 5);
    PutBE32(p + 6, stereo ? 0xC0 : 0x80);
    PutBE16(p + 10, 2);
    PutBE16(p + 12, 0x8051);
    PutBE32(p + 16, 28);
    PutBE16(p + 20, 43);
    PutBE16(p + 22, 255);
    PutBE32(p + 32, lengthOrChannels);
    // The rate is 16.16 fixed point, whole part in the upper half; ParseSndResource shifts it back
    // down.
    PutBE32(p + 36, rate << 16);
    p[48] = encoding;
    p[49] = 60;
}

// Answers the offset of the samples, or 0 after an alert. The info is optional and is written only
// on success.
uint32_t ParseWav(Handle h, SoundInfo* info) {
    HandleLock lock(h);
    if (!lock) return Fail(kStrSoundUnreadable);
    const uint8_t* p = lock.get();
    uint32_t size = GetHandlSize(h);
    if (size < 12 || !Tag(p, "RIFF") || !Tag(p + 8, "WAVE")) return Fail(kStrSoundUnreadable);
    uint32_t fmtSize = 0, dataSize = 0;
    uint32_t fmt = FindRiffChunk(p, size, "fmt ", &fmtSize);
    if (!fmt || fmtSize < 16) return Fail(kStrSoundUnreadable);
    // Format 1 is plain PCM; compressed WAVs are refused.
    if (GetLE16(p + fmt) != 1) return Fail(kStrSoundFormatUnsupported);
    SoundInfo s;
    s.channels = GetLE16(p + fmt + 2);
    s.rate = GetLE32(p + fmt + 4);
    s.bits = GetLE16(p + fmt + 14);
    uint32_t data = FindRiffChunk(p, size, "data", &dataSize);
    if (!data || BlockAlign(s) == 0) return Fail(kStrSoundUnreadable);
    // The kit plays one or two channels of 8 or 16 bits; anything wider would
    // only buy a second of silence the size of its frames (gigabytes for a
    // header claiming 65,535 channels).
    if (s.channels > 2 || (s.bits != 8 && s.bits != 16)) return Fail(kStrSoundFormatUnsupported);
    s.dataBytes = dataSize;
    // Rounds down to whole frames: 10 bytes of 4-byte frames count as 2, while dataBytes stays 10.
    s.frames = dataSize / BlockAlign(s);
    s.bigEndian = 0;
    if (info) *info = s;
    return data;
}

// Finds the sound header behind the lists that precede it and answers the offset of the samples.
// Counts are read as signed, so a negative one is refused before it can enter the offset
// arithmetic.
uint32_t ParseSndResource(Handle h, SoundInfo* info) {
    HandleLock lock(h);
    if (!lock) return Fail(kStrSoundUnreadable);
    const uint8_t* p = lock.get();
    uint32_t size = GetHandlSize(h);
    if (size < 6) return Fail(kStrSoundUnreadable);
    uint16_t format = GetBE16(p);
    uint64_t header;
    if (format == 1 || format == 256) {
        int16_t n = GetBE16s(p + 2);
        if (n < 0 || !Inside(4 + 6 * uint64_t(n), 2, size)) return Fail(kStrSoundUnreadable);
        int16_t c = GetBE16s(p + 4 + 6 * n);
        if (c < 0) return Fail(kStrSoundUnreadable);
        // Each of the n entries takes 6 bytes and each of the c commands 8; the other 6 are the
        // format and the two counts. One entry and two commands give 28.
        header = 6 * uint64_t(n) + 8 * uint64_t(c) + 6;
    } else if (format == 2) {
        int16_t c = GetBE16s(p + 4);
        if (c < 0) return Fail(kStrSoundUnreadable);
        header = 8 * uint64_t(c) + 6;
    } else {
        return Fail(kStrSoundUnreadable);
    }
    if (!Inside(header, 22, size)) return Fail(kStrSoundUnreadable);
    const uint8_t* hd = p + header;
    uint8_t encoding = hd[20];
    // These encodings answer 0 without an alert, unlike the other failures here.
    if (encoding >= 1 && encoding <= 0xFE) return 0;
    SoundInfo s;
    s.rate = GetBE32(hd + 8) >> 16;
    s.bigEndian = 1;
    uint64_t samples, bytes;
    // Encoding 0 is the short header: mono, 8 bits, a byte count at 4 and samples from 22.
    // Encoding 0xFF is the long one, with the channel count at 4, frames at 22, bits at 48 and
    // samples from 64.
    if (encoding == 0) {
        s.channels = 1;
        s.bits = 8;
        bytes = GetBE32(hd + 4);
        s.frames = uint32_t(bytes);
        samples = header + 22;
    } else {
        if (!Inside(header, 64, size)) return Fail(kStrSoundUnreadable);
        uint32_t channels = GetBE32(hd + 4);
        s.bits = GetBE16(hd + 48);
        s.frames = GetBE32(hd + 22);
        // A sound description holds one or two channels of 8 or 16 bits; a
        // wider header would have the one-second pad run to gigabytes.
        if (channels < 1 || channels > 2 || (s.bits != 8 && s.bits != 16)) return Fail(kStrSoundUnreadable);
        s.channels = uint16_t(channels);
        if (BlockAlign(s) == 0) return Fail(kStrSoundUnreadable);
        // Computed in 64 bits, as 2^32 - 1 frames of 4 bytes do not fit in 32. The check below
        // refuses such a size before it is narrowed.
        bytes = uint64_t(s.frames) * BlockAlign(s);
        samples = header + 64;
    }
    if (!Inside(samples, bytes, size)) return Fail(kStrSoundUnreadable);
    s.dataBytes = uint32_t(bytes);
    if (info) *info = s;
    return uint32_t(samples);
}

// Accepts AIFF and uncompressed AIFF-C. COMM and SSND may come in either order, but both must be
// there; a repeated chunk replaces what the earlier one set.
uint32_t ParseAiff(Handle h, SoundInfo* info) {
    HandleLock lock(h);
    if (!lock) return Fail(kStrSoundUnreadable);
    const uint8_t* p = lock.get();
    uint32_t size = GetHandlSize(h);
    uint32_t form = 0;
    bool found = false;
    // The form need not start at byte 0; bytes in front of it are skipped one by one.
    for (; size >= 4 && form <= size - 4; ++form)
        if (Tag(p + form, "FORM")) {
            found = true;
            break;
        }
    if (!found || !Inside(form, 12, size)) return Fail(kStrSoundUnreadable);
    bool aifc = Tag(p + form + 8, "AIFC");
    if (!aifc && !Tag(p + form + 8, "AIFF")) return Fail(kStrSoundUnreadable);
    SoundInfo s;
    uint32_t samples = 0;
    bool comm = false, ssnd = false;
    uint64_t at = uint64_t(form) + 12;
    while (at + 8 <= size) {
        const uint8_t* c = p + at;
        uint32_t length = GetBE32(c + 4);
        if (Tag(c, "SSND")) {
            if (length < 8 || !Inside(at, 16, size)) return Fail(kStrSoundUnreadable);
            uint64_t start = at + 16 + GetBE32(c + 8);
            if (start >= size) return Fail(kStrSoundUnreadable);
            // The chunk length includes 8 bytes of offset and block size, and the offset skips
            // more. A length of 108 with an offset of 4 leaves 96 bytes of samples; an offset
            // beyond the chunk leaves 0.
            uint64_t bytes = uint64_t(length) - 8 - std::min<uint64_t>(GetBE32(c + 8), length - 8);
            // A file cut short keeps the samples it still has.
            if (bytes > size - start) bytes = size - start;
            samples = uint32_t(start);
            s.dataBytes = uint32_t(bytes);
            ssnd = true;
        } else if (Tag(c, "COMM")) {
            if (!Inside(at, aifc ? 30 : 26, size)) return Fail(kStrSoundUnreadable);
            if (aifc && !Tag(c + 26, "NONE")) return Fail(kStrSoundTypeUnhandled);
            int16_t channels = GetBE16s(c + 8);
            int16_t bits = GetBE16s(c + 14);
            double rate = Ext80ToDouble(c + 16);
            // Written as !(rate >= 1) so that a NaN would fail as well. The upper bound keeps the
            // conversion to uint32_t defined, and also stops the infinity that Ext80ToDouble can
            // give.
            if (channels < 1 || channels > 2 || (bits != 8 && bits != 16) || !(rate >= 1) || rate >= 4294967296.0)
                return Fail(kStrSoundUnreadable);
            s.channels = uint16_t(channels);
            s.bits = uint16_t(bits);
            // Taken from COMM without comparing it to the size of SSND, so frames can exceed the
            // bytes present. MakeWav therefore limits its byte swap to the data.
            s.frames = GetBE32(c + 10);
            s.rate = uint32_t(rate);
            comm = true;
        }
        at += 8 + uint64_t(length) + (length & 1);
    }
    if (!comm || !ssnd) return Fail(kStrSoundUnreadable);
    s.bigEndian = 1;
    if (info) *info = s;
    return samples;
}

// Takes mu-law sounds only, encoding 1. The info describes the samples as they will be after
// ExpandMuLaw, one unsigned byte for each source byte.
uint32_t ParseAu(Handle h, SoundInfo* info) {
    HandleLock lock(h);
    if (!lock) return Fail(kStrSoundUnreadable);
    const uint8_t* p = lock.get();
    uint32_t size = GetHandlSize(h);
    if (size < 24) return Fail(kStrSoundUnreadable);
    if (GetBE32(p + 12) != 1) return Fail(kStrSoundTypeUnhandled);
    uint32_t header = GetBE32(p + 4);
    uint32_t start = header <= 32 ? 32 : header;
    uint32_t channels = GetBE32(p + 20);
    if (channels < 1 || channels > 2 || start >= size) return Fail(kStrSoundUnreadable);
    SoundInfo s;
    s.bits = 8;
    s.channels = uint16_t(channels);
    s.rate = GetBE32(p + 16);
    // Everything from start to the end of the handle counts as samples; the length field of the
    // header is not consulted.
    s.dataBytes = size - start;
    s.frames = s.dataBytes / channels;
    s.bigEndian = 1;
    if (info) *info = s;
    return start;
}

namespace {

// Mu-law bytes are stored inverted, so a high exponent field means a quiet sample. 0xFF gives 32 +
// 0 - 32 = 0 and so 128, the middle; 0x80 gives 4096 + 3840 - 32 = 7904, times 4 over 256 is 123,
// so 251. Byte 0 is its negative, 5.
uint8_t MuLawSample(int b) {
    int e = (b >> 4) & 7, m = b & 15;
    int v = (1 << (12 - e)) + ((15 - m) << (8 - e)) - 32;
    if (!(b & 0x80)) v = v ? -v : -1;
    return uint8_t(int16_t(v * 4) / 256 + 128);
}

}  // namespace

void ExpandMuLaw(const uint8_t* source, uint8_t* destination, uint32_t count) {
    // Built on the first call and then kept, so each sample costs one lookup.
    static const auto table = [] {
        std::array<uint8_t, 256> t;
        for (int b = 0; b < 256; ++b) t[b] = MuLawSample(b);
        return t;
    }();
    for (uint32_t i = 0; i < count; ++i) destination[i] = table[source[i]];
}

// Answers h itself when the WAV was built in place, otherwise a new handle with h left unchanged
// and still the caller's. All failures come before the first write to h, so a caller can undo its
// own preparations.
Handle MakeWav(Handle h, uint32_t sampleOffset, const SoundInfo* info, int inPlaceAllowed) {
    uint32_t size = GetHandlSize(h);
    uint32_t align = BlockAlign(*info);
    if (!IsHandleValid(h) || align == 0 || !Inside(sampleOffset, info->dataBytes, size))
        return Fail(kStrSoundUnreadable);
    uint32_t data = info->dataBytes;
    uint64_t second = uint64_t(align) * gSoundKitRate;
    // A sound shorter than one second at the kit's rate gets a whole second of silence added, not
    // just the missing part. For 16-bit mono at 22050 a second is 44100 bytes: 10000 bytes grow to
    // 54100, while 50000 stay as they are.
    uint64_t extra = data < second ? second : 0;
    uint64_t total = kWavHeaderSize + uint64_t(data) + extra;
    // Keeps the total below 2^31, so the casts to uint32_t further down lose nothing.
    if (total > 0x7FFFFFF0u) return Fail(kStrSoundNoMemory);
    uint64_t swap = std::min<uint64_t>(uint64_t(info->frames) * align, data);
    Handle out = h;
    // In place only when the result fits the old handle without added silence. The handle is not
    // shrunk; the lengths in the header tell where the sound ends.
    if (total > size || extra || !inPlaceAllowed) {
        out = NewHandle(uint32_t(total));
        if (!out) return Fail(kStrSoundNoMemory);
        HandleLock d(out), s(h);
        if (!d || !s) {
            DisposeHandle(out);
            return Fail(kStrSoundNoMemory);
        }
        std::memcpy(d.get() + kWavHeaderSize, s.get() + sampleOffset, data);
        // Silence is the middle value 0x80 for unsigned 8-bit samples and 0 for signed 16-bit
        // ones.
        std::memset(d.get() + kWavHeaderSize + data, info->bits <= 8 ? 0x80 : 0, size_t(extra));
    } else {
        HandleLock d(h);
        // The ranges can overlap, hence memmove. The header is written only afterwards, since it
        // could cover samples not yet moved.
        std::memmove(d.get() + kWavHeaderSize, d.get() + sampleOffset, data);
    }
    HandleLock d(out);
    uint8_t* p = d.get();
    uint32_t dataLength = uint32_t(data + extra);
    std::memcpy(p, "RIFF", 4);
    // The 36 are the header bytes after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the
    // data chunk's header.
    PutLE32(p + 4, dataLength + 36);
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutLE32(p + 16, 16);
    PutLE16(p + 20, 1);
    PutLE16(p + 22, info->channels);
    PutLE32(p + 24, info->rate);
    PutLE32(p + 28, info->rate * align);
    PutLE16(p + 32, uint16_t(align));
    PutLE16(p + 34, info->bits);
    std::memcpy(p + 36, "data", 4);
    PutLE32(p + 40, dataLength);
    // WAV samples are little-endian. Only the whole frames that are really present get swapped;
    // the added silence is zeros and needs none.
    if (info->bits >= 16 && info->bigEndian) SwapWords(p + kWavHeaderSize, uint32_t(swap));
    return out;
}

// Does not swap bytes: 16-bit samples must already be big-endian, as WavToSnd arranges and AIFF
// has them. As in MakeWav, the answer is h or a new handle, and h is unchanged on failure.
Handle MakeSndResource(Handle h, uint32_t sampleOffset, const SoundInfo* info) {
    uint32_t size = GetHandlSize(h);
    uint32_t align = BlockAlign(*info);
    if (!IsHandleValid(h) || align == 0 || !Inside(sampleOffset, info->dataBytes, size))
        return Fail(kStrSoundUnreadable);
    // Only 8-bit mono fits the short header; anything else needs the long one with encoding 0xFF.
    bool standard = info->channels == 1 && info->bits == 8;
    uint32_t prefix = standard ? kSndStandardPrefix : kSndExtendedPrefix;
    uint32_t data = info->dataBytes;
    uint64_t total = uint64_t(prefix) + data;
    Handle out = h;
    if (total > size) {
        if (total > 0x7FFFFFF0u || !(out = NewHandle(uint32_t(total)))) return Fail(kStrSoundNoMemory);
        HandleLock d(out), s(h);
        if (!d || !s) {
            DisposeHandle(out);
            return Fail(kStrSoundNoMemory);
        }
        std::memcpy(d.get() + prefix, s.get() + sampleOffset, data);
    } else {
        HandleLock d(h);
        std::memmove(d.get() + prefix, d.get() + sampleOffset, data);
    }
    HandleLock d(out);
    uint8_t* p = d.get();
    PutSndHead(p, info->channels == 2, standard ? data : info->channels, info->rate, standard ? 0 : 0xFF);
    if (!standard) {
        // The long header goes on from 28 + 22 = 50, so the frame count lands where
        // ParseSndResource reads it, and the bits at 28 + 48 = 76. For 1000 bytes of 8-bit stereo
        // the count is 500.
        std::memset(p + 50, 0, 42);
        PutBE32(p + 50, data / align);
        PutBE16(p + 76, info->bits);
    }
    return out;
}

Handle SndToWav(Handle h, SoundInfo* info) {
    SoundInfo s;
    uint32_t offset = ParseSndResource(h, &s);
    if (!offset) return 0;
    InPlaceSnd saved;
    // Only sounds whose samples start at one of the two standard offsets may be converted in
    // place. Their first bytes must be copied now, before MakeWav writes over them.
    int inPlace = offset == kSndStandardPrefix || offset == kSndExtendedPrefix;
    if (inPlace) {
        HandleLock l(h);
        saved.prefix.assign(l.get(), l.get() + offset);
    }
    Handle out = MakeWav(h, offset, &s, inPlace);
    if (!out) return 0;
    // The record is replaced only after a conversion that really happened in place, so a failed
    // one or a new handle leaves the earlier record valid.
    if (out == h) {
        saved.h = h;
        saved.size = GetHandlSize(h);
        HandleLock l(h);
        std::memcpy(saved.wavHeader, l.get(), kWavHeaderSize);
        gInPlaceSnd = std::move(saved);
    }
    if (info) *info = s;
    return out;
}

Handle WavToSnd(Handle h) {
    SoundInfo s;
    uint32_t offset = ParseWav(h, &s);
    if (!offset) return 0;
    uint32_t size = GetHandlSize(h);
    HandleLock l(h);
    uint8_t* p = l.get();
    // Swapped in the source itself, ahead of both ways out below. If a new handle is returned, h
    // is left with big-endian samples and is no longer a usable WAV.
    if (s.bits == 16) SwapWords(p + offset, s.dataBytes);
    InPlaceSnd& saved = gInPlaceSnd;
    // The saved bytes go back only if handle, size and all header bytes still match, so a WAV
    // altered since then takes the general way.
    if (saved.h == h && saved.size == size && std::memcmp(saved.wavHeader, p, kWavHeaderSize) == 0 &&
        offset == kWavHeaderSize && Inside(saved.prefix.size(), s.dataBytes, size)) {
        // Samples first, prefix second: a 50-byte prefix written first would cover the samples
        // that begin at 44. The record is then cleared, as it holds for one return trip.
        std::memmove(p + saved.prefix.size(), p + offset, s.dataBytes);
        std::memcpy(p, saved.prefix.data(), saved.prefix.size());
        saved = InPlaceSnd();
        return h;
    }
    s.bigEndian = 1;
    Handle out = MakeSndResource(h, offset, &s);
    if (!out && s.bits == 16) SwapWords(p + offset, s.dataBytes);
    return out;
}

namespace {

// AIFF keeps 8-bit samples signed; the kit and 'Snd ' want them unsigned.
template <typename Make>
Handle FromAiff(Handle h, SoundInfo* info, Make make) {
    SoundInfo s;
    uint32_t offset = ParseAiff(h, &s);
    if (!offset) return 0;
    // The flip is done in the source, so it is undone below when make fails. After success with a
    // new handle, h keeps the flipped samples.
    if (s.bits == 8) {
        HandleLock l(h);
        FlipSignBits(l.get() + offset, s.dataBytes);
    }
    Handle out = make(h, offset, s);
    if (!out && s.bits == 8) {
        HandleLock l(h);
        FlipSignBits(l.get() + offset, s.dataBytes);
    }
    if (out && info) *info = s;
    return out;
}

// The mu-law samples expanded into a new handle of the source's length, at
// the same offset.
template <typename Make>
Handle FromAu(Handle h, SoundInfo* info, Make make) {
    SoundInfo s;
    uint32_t offset = ParseAu(h, &s);
    if (!offset) return 0;
    uint32_t size = GetHandlSize(h);
    // A copy is expanded, so h keeps its mu-law bytes whatever happens.
    Handle expanded = NewHandle(size);
    if (!expanded) return Fail(kStrSoundNoMemory);
    {
        HandleLock d(expanded), src(h);
        ExpandMuLaw(src.get() + offset, d.get() + offset, s.dataBytes);
    }
    s.bigEndian = 0;
    Handle out = make(expanded, offset, s);
    // Make may answer the expanded handle itself, another one or 0; in the last two cases the copy
    // has no further owner.
    if (out != expanded) DisposeHandle(expanded);
    if (out && info) *info = s;
    return out;
}

}  // namespace

Handle AiffToWav(Handle h, SoundInfo* info) {
    return FromAiff(h, info, [](Handle x, uint32_t o, const SoundInfo& s) { return MakeWav(x, o, &s, 1); });
}

Handle AiffToSnd(Handle h) {
    return FromAiff(h, nullptr, [](Handle x, uint32_t o, const SoundInfo& s) { return MakeSndResource(x, o, &s); });
}

Handle AuToWav(Handle h, SoundInfo* info) {
    return FromAu(h, info, [](Handle x, uint32_t o, const SoundInfo& s) { return MakeWav(x, o, &s, 1); });
}

Handle AuToSnd(Handle h) {
    return FromAu(h, nullptr, [](Handle x, uint32_t o, const SoundInfo& s) { return MakeSndResource(x, o, &s); });
}

// Rebuilds the sound behind a plain header, with silence added if it is short, and keeps it in the
// same handle. If MakeWav had to make a new one, its contents replace those of h, so the caller's
// handle stays valid.
Handle NormalizeWav(Handle h) {
    SoundInfo s;
    uint32_t offset = ParseWav(h, &s);
    if (!offset) return 0;
    Handle out = MakeWav(h, offset, &s, 1);
    if (!out) return 0;
    if (out != h) {
        int r = ReplaceHandleRange(h, out, 0, GetHandlSize(h));
        DisposeHandle(out);
        if (r != 0) return Fail(kStrSoundNoMemory);
    }
    return h;
}

// A mono 8-bit WAV at 11025 with one constant value, which sounds as silence. At a kit rate of
// 22050, an output rate of 44100 gives 3 * 22050 = 66150 bytes, or 6 seconds; 22050 gives 4
// seconds.
Handle MakeSilenceTail(uint32_t outputRate) {
    uint32_t k = outputRate < 22051 ? 2 : 3;
    uint64_t data = uint64_t(k) * std::max<uint32_t>(gSoundKitRate, 2000);
    Handle h = NewHandle(uint32_t(kWavHeaderSize + data));
    if (!h) return Fail(kStrSoundNoMemory);
    HandleLock l(h);
    uint8_t* p = l.get();
    std::memset(p + kWavHeaderSize, 127, size_t(data));
    std::memcpy(p, "RIFF", 4);
    PutLE32(p + 4, uint32_t(data + 36));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    PutLE32(p + 16, 16);
    PutLE16(p + 20, 1);
    PutLE16(p + 22, 1);
    PutLE32(p + 24, 11025);
    PutLE32(p + 28, 11025);
    PutLE16(p + 32, 1);
    PutLE16(p + 34, 8);
    std::memcpy(p + 36, "data", 4);
    PutLE32(p + 40, uint32_t(data));
    return h;
}

// Callers must look at *out as well: the answer is also 1, with *out 0 and no alert raised here,
// when the path is too long or the file does not open. A 0 follows an alert. On success the caller
// owns *out.
int ReadSoundFile(const char* path, Handle* out, SoundInfo* info) {
    *out = 0;
    *info = SoundInfo();
    FileSlot slot{};
    if (std::strlen(path) >= sizeof slot.path) return 1;
    std::strcpy(slot.path, path);
    win::HFILE file;
    if (OpenFileSlot(&slot, 0, &file) != 0) return 1;
    int32_t length = GetFileLength(file);
    if (length <= 0) {
        CloseFile(file);
        return int(Fail(kStrSoundUnreadable));
    }
    Handle h = NewHandle(uint32_t(length));
    int32_t count = length;
    int read = -1;
    if (h) {
        HandleLock l(h);
        read = ReadFileBytes(file, &count, l.get());
    }
    CloseFile(file);
    // The count comes back from the read, so a short read fails like an error.
    if (!h || read != 0 || count != length) {
        if (h) DisposeHandle(h);
        return int(Fail(h ? kStrSoundUnreadable : kStrSoundNoMemory));
    }
    Handle result = 0;
    switch (GetFileTypeIndex(path)) {
    // A WAV is only checked and handed over as read, without the added silence that the other two
    // types may get from MakeWav.
    case kTypeWav: result = ParseWav(h, info) ? h : 0; break;
    case kTypeAiff: result = AiffToWav(h, info); break;
    case kTypeAu: result = AuToWav(h, info); break;
    default: SoundAlert(kStrSoundUnreadable); break;
    }
    // Covers a failed conversion as well as one that made a new handle; only a result in place
    // keeps h.
    if (result != h) DisposeHandle(h);
    *out = result;
    return result ? 1 : 0;
}

Handle ImportSoundFile(int slot, int reportErrors) {
    CopyFileSlot(slot, 0);
    // The dialog filter is two strings in a row ended by an extra zero. Each takes at most 31
    // bytes with its terminator, so the zeroed buffer of 64 always supplies that last zero.
    char filter[64] = {};
    GetIndString(kStrSoundFilesFilter, filter, 30);
    size_t n = std::strlen(filter) + 1;
    GetIndString(kStrSoundFilesPattern, filter + n, 30);
    FileDialogRequest request;
    request.promptId = kStrFindTheSound;
    request.filter = filter;
    request.slot = int16_t(slot);
    if (!FindMissingFile(&request, slot, 1)) return 0;
    Handle h = 0;
    int code = ReadSlotFile(slot, &h, 0);
    // reportErrors governs only failures to read the file; the conversions below raise their own
    // alerts regardless.
    if (code != 0 || !h) {
        if (reportErrors) ReportFileError(code);
        return 0;
    }
    Handle result = 0;
    switch (GetFileTypeIndex(gFileSlots[slot].path)) {
    case kTypeWav: result = WavToSnd(h); break;
    case kTypeAiff: result = AiffToSnd(h); break;
    case kTypeAu: result = AuToSnd(h); break;
    default: break;
    }
    if (result != h) DisposeHandle(h);
    return result;
}

// The value is a sign, a 15-bit exponent biased by 16383 and a 64-bit mantissa with an explicit
// integer bit. Bytes 40 0D AC 44 and six zeros have exponent 14, and 0xAC440000 * 2^(14 - 31) =
// 22050. An exponent of 0x7FFF gives infinity, even for a NaN.
double Ext80ToDouble(const uint8_t* p) {
    bool negative = p[0] & 0x80;
    int e = GetBE16(p) & 0x7FFF;
    uint32_t hi = GetBE32(p + 2), lo = GetBE32(p + 6);
    double v;
    if (e == 0 && hi == 0 && lo == 0)
        v = 0;
    else if (e == 0x7FFF)
        v = HUGE_VAL;
    else
        v = std::ldexp(double(hi), e - 16383 - 31) + std::ldexp(double(lo), e - 16383 - 63);
    return negative ? -v : v;
}

void DoubleToExt80(double value, uint8_t* p) {
    std::memset(p, 0, 10);
    // Taken with signbit, so that -0.0 keeps its sign.
    int sign = std::signbit(value) ? 0x8000 : 0;
    double a = std::fabs(value);
    int e = 0;
    uint64_t mantissa = 0;
    if (std::isnan(a)) {
        e = 0x7FFF;
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(a)) {
        e = 0x7FFF;
        mantissa = 0x8000000000000000ull;  // infinity keeps the explicit integer bit
    } else if (a != 0) {
        int x;
        double f = std::frexp(a, &x);  // a = f * 2^x, f in [0.5, 1)
        // frexp puts the fraction in [0.5, 1), one place below the 1.x form, hence the - 1. For
        // 22050 x is 15 and e is 16397 (0x400D). Scaling by 2^64 then sets the top bit, the
        // explicit integer bit.
        e = x - 1 + 16383;
        mantissa = uint64_t(std::ldexp(f, 64));
        if (e >= 0x7FFF) {
            e = 0x7FFF;
            mantissa = 0x8000000000000000ull;
        } else if (e <= 0) {
            mantissa = 1 - e < 64 ? mantissa >> (1 - e) : 0;
            e = 0;
        }
    }
    PutBE16(p, uint16_t(sign | e));
    PutBE32(p + 2, uint32_t(mantissa >> 32));
    PutBE32(p + 6, uint32_t(mantissa));
}
