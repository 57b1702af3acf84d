// The mixer: every held sound and streamed source summed into 44100 Hz
// 16-bit stereo, each resampled by holding the nearest earlier frame.
#include <algorithm>

#include "platform/byte_order.h"
#include "platform/soundkit/soundkit.h"
#include "platform/soundkit/soundkit_internal.h"

namespace soundkit {

namespace {

using u128 = unsigned __int128;

// Mix hands MixChunk at most this many frames at a time, so the scratch buffers stay at 2048
// values: 2500 frames go as 1024, 1024 and 452.
constexpr size_t kChunk = 1024;
constexpr int kFullGain = 254;

// The pointer leads into m.voices, so it holds only until a voice is added or erased.
const Voice* FindVoice(const Mixer& m, uint16_t number) {
    for (const Voice& v : m.voices)
        if (v.number == number) return &v;
    return nullptr;
}

// A source frame index and its remainder, stepped one output frame at a
// time without a division per frame.
struct Stepper {
    // After n steps from frame 0, at is floor(n x step / per) and rest the remainder, kept below
    // per, so one subtraction in Next is enough. A 22050 Hz sound has whole 0 and part 22050 of
    // 44100, so at runs 0, 0, 1, 1, 2. The 128-bit product keeps a late first frame from wrapping.
    uint64_t at, rest, whole, part, per;
    Stepper(uint64_t first, uint64_t step, uint64_t perFrames)
        : at(uint64_t(u128(first) * step / perFrames)),
          rest(uint64_t(u128(first) * step % perFrames)),
          whole(step / perFrames),
          part(step % perFrames),
          per(perFrames) {}
    void Next() {
        at += whole;
        rest += part;
        if (rest >= per) {
            rest -= per;
            ++at;
        }
    }
};

template <int Channels>
void MixVoice(const Voice& v, uint64_t first, int32_t* sums, size_t count) {
    // The caller keeps first + count within v.length, which is what keeps s.at inside the samples;
    // there is no check in the loop.
    Stepper s(first, v.step, v.per);
    const int16_t* samples = v.samples.data();
    const int gl = v.left, gr = v.right;
    for (size_t i = 0; i < count; ++i, s.Next()) {
        const int l = samples[s.at * Channels];
        const int r = Channels == 2 ? samples[s.at * Channels + 1] : l;
        sums[2 * i] += l * gl / kFullGain;
        sums[2 * i + 1] += r * gr / kFullGain;
    }
}

// Adds the stream to sums until count or the queue runs out; frames after that are left as they
// are, which is silence. head and fraction carry over to the next call, so chunk borders do not
// shift the sound.
void MixStream(Stream& st, int32_t* sums, size_t count) {
    const size_t frames = st.queue.size() / size_t(st.channels);
    for (size_t i = 0; i < count && st.head < frames; ++i) {
        const int l = st.queue[st.head * size_t(st.channels)];
        const int r = st.channels == 2 ? st.queue[st.head * 2 + 1] : l;
        sums[2 * i] += l;
        sums[2 * i + 1] += r;
        st.fraction += st.rate;
        st.head += size_t(st.fraction / kOutputRate);
        st.fraction %= kOutputRate;
    }
    // What has played goes once it is a good part of the queue.
    if (st.head > 4096 && st.head * 2 > frames) {
        // Above 44100 Hz head can step past the last queued frame, so the drop is capped at what
        // the queue holds. The excess stays in head and is taken from the next push.
        const size_t drop = std::min(st.head, frames) * size_t(st.channels);
        st.queue.erase(st.queue.begin(), st.queue.begin() + long(drop));
        st.head -= drop / size_t(st.channels);
    }
}

void MixChunk(Mixer& m, uint64_t from, int16_t* out, size_t count) {
    m.sums.assign(count * 2, 0);
    int32_t* sums = m.sums.data();
    const uint64_t to = from + count;
    for (Voice& v : m.voices) {
        // A late voice is pinned to this chunk's first frame, so it is heard from its beginning
        // instead of being joined midway.
        if (!v.follows && !v.begun && v.start < from) v.start = from;
        const uint64_t start = StartOf(m, v);
        // The part of the voice inside this chunk. A voice with start 500 and length 2000 fills
        // frames 500 to 1024 of the first chunk, then goes on at its own output frame 524 in the
        // second.
        const uint64_t a = std::max(start, from), b = std::min(start + v.length, to);
        if (a >= b) continue;
        v.begun = true;
        if (v.channels == 2)
            MixVoice<2>(v, a - start, sums + 2 * (a - from), size_t(b - a));
        else
            MixVoice<1>(v, a - start, sums + 2 * (a - from), size_t(b - a));
    }
    for (Stream& st : m.streams) MixStream(st, sums, count);
    for (const Live& live : m.lives) {
        // The buffer is shared by the live sources and not cleared between them, so each render
        // has to overwrite all of it.
        m.liveFrames.resize(count * 2);
        live.render(live.context, m.liveFrames.data(), count);
        for (size_t i = 0; i < count * 2; ++i) sums[i] += m.liveFrames[i];
    }
    for (size_t i = 0; i < count * 2; ++i) out[i] = int16_t(std::clamp(sums[i], -32768, 32767));
}

}  // namespace

// Walks back to the sound that waits for none and adds the lengths on the way: if that one starts
// at 1000 and lasts 500, and the next lasts 200, the third starts at 1700.
uint64_t StartOf(const Mixer& m, const Voice& v) {
    // Chains are short (a sound and its tail); a depth bound keeps a
    // damaged one finite.
    const Voice* at = &v;
    uint64_t offset = 0;
    for (int depth = 0; at->follows && depth < kMaxSounds; ++depth) {
        const Voice* before = FindVoice(m, at->follows);
        if (!before) break;
        at = before;
        offset += at->length;
    }
    uint64_t start = at->start;
    if (!at->follows && !at->begun && start < m.position) start = m.position;
    return start + offset;
}

void Mix(Mixer& m, int16_t* out, size_t count) {
    for (size_t done = 0; done < count;) {
        const size_t n = std::min(kChunk, count - done);
        MixChunk(m, m.position + done, out + 2 * done, n);
        done += n;
    }
}

bool LoadVoice(const uint8_t* dwd, size_t size, uint32_t rateClass, uint16_t pitch, bool pitched, Voice* v) {
    if (!dwd || size < kDwdHeaderSize) return false;
    const uint32_t rate = GetLE32(dwd);
    const int channels = GetLE16(dwd + 4);
    const int bits = GetLE16(dwd + 6);
    const uint32_t frames = GetLE32(dwd + 8);
    if (rate == 0 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16)) return false;
    if (pitched && pitch == 0) return false;
    const uint64_t frameBytes = uint64_t(channels) * uint64_t(bits / 8);
    // Counted in 64 bits, so a huge frame count cannot wrap and pass. Nothing is written to v
    // before this last check, so a refused sound leaves it untouched.
    if (uint64_t(frames) * frameBytes > size - kDwdHeaderSize) return false;
    v->channels = channels;
    v->frames = frames;
    const uint8_t* p = dwd + kDwdHeaderSize;
    const size_t n = size_t(frames) * size_t(channels);
    v->samples.resize(n);
    if (bits == 8)
        for (size_t i = 0; i < n; ++i) v->samples[i] = int16_t((int(p[i]) - 128) * 256);
    else
        for (size_t i = 0; i < n; ++i) v->samples[i] = int16_t(GetLE16(p + 2 * i));
    // The checks above keep per from being 0, and step too at a sound's own rate. At class 22050
    // and pitch 512 the ratio is a quarter source frame per output frame. The length rounds up: 3
    // frames at 88200 Hz last 2 output frames, not 1.5.
    v->step = pitched ? uint64_t(rateClass) * 256 : rate;
    v->per = pitched ? uint64_t(pitch) * kOutputRate : uint64_t(kOutputRate);
    // The first output frame whose source frame is past the last.
    v->length = uint64_t((u128(frames) * v->per + v->step - 1) / v->step);
    return true;
}

// The followers are released before the erase, while the number they wait for is still held.
// Voices after i move down by one, which a caller looping over indices must allow for.
void ForgetVoice(Mixer& m, size_t i, uint64_t at) {
    const uint16_t number = m.voices[i].number;
    for (Voice& w : m.voices)
        if (w.follows == number) {
            w.follows = 0;
            w.start = at;
        }
    m.voices.erase(m.voices.begin() + long(i));
}

void Pull(int16_t* out, size_t count) {
    Mixer& m = TheMixer();
    // The lock covers both the mixing and the move of position, so no other holder sees frames
    // mixed but not counted. It is not recursive: a live source's render must not take it again.
    std::lock_guard<std::mutex> hold(m.lock);
    Mix(m, out, count);
    m.position += count;
}

}  // namespace soundkit
