// The sound kit's calls: loading, its records, the timing of its sounds on
// the platform clock, end notices, and where the mix goes (the recorder
// headless, the device on the desktop).
#include "platform/soundkit/soundkit.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_order.h"
#include "platform/soundkit/soundkit_internal.h"
#include "platform/win/backend.h"
#include "platform/win/system/clock.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/messages.h"

namespace soundkit {

namespace {

constexpr uint32_t kDetectedRate = 22050;
constexpr size_t kMaxStreams = 8;
// A headless run whose clock jumps far ahead records no more than this;
// the time still passes for the sounds.
constexpr uint64_t kMaxRecordedFrames = uint64_t(kOutputRate) * 600;

// One record for the whole process, put back to these defaults by ResetSoundKit. error keeps the
// last failure: a call that succeeds leaves it alone, except dws_Init, which clears it.
struct Kit {
    bool missing = false, initFails = false, playRefused = false;
    bool loaded = false;
    int loads = 0;
    bool started = false;
    int error = kErrNone;
    uint32_t rateClass = 22050;
    uint16_t lastNumber = 0;
    // Streams and live sources draw their ids from this one counter.
    uint32_t lastStream = 0;
    // The clock from the kit's first use on, in milliseconds, never going
    // back (a test may set the clock back).
    bool timing = false;
    win::DWORD lastTick = 0;
    uint64_t elapsedMs = 0;
    uint64_t recorded = 0;
};

void FeedRecorder();

// The kit's state lives as long as its library; when that goes, the
// device stops pulling before the mixer goes, and the recorder forgets it.
struct World {
    Kit kit;
    Mixer mixer;
    ~World() {
        device::Close();
        if (win::headless::RecorderFeed() == FeedRecorder) win::headless::SetRecorderFeed(nullptr);
    }
};

World& TheWorld() {
    static World w;
    return w;
}

Kit& K() { return TheWorld().kit; }

// The desktop is told by its audio output function differing from the headless one.
bool OnDesktop() { return win::backend::Current().audioOut != win::backend::Headless().audioOut; }

// Each call moves the kit's clock on as well as reading it. Frames are reckoned from the total of
// milliseconds, so rounding doesn't add up over many calls.
uint64_t NowFrame() {
    Kit& k = K();
    const win::DWORD tick = win::GetTickCount();
    // Unsigned subtraction stays right when the 32-bit tick wraps. A clock set back from 1000 to
    // 400 gives a huge delta, which adds nothing; lastTick still becomes 400, so time runs on from
    // there.
    const win::DWORD delta = tick - k.lastTick;
    if (delta < 0x80000000u) k.elapsedMs += delta;
    k.lastTick = tick;
    return k.elapsedMs * uint64_t(kOutputRate) / 1000;
}

// With the lock held: headless, the recorder gets every frame up to now;
// on the desktop without a device the time passes unheard.
void CatchUp(Mixer& m) {
    const uint64_t now = NowFrame();
    if (now <= m.position) return;
    if (OnDesktop()) {
        // With a device open the position is left alone here, since the device does the pulling.
        if (!device::IsOpen()) m.position = now;
        return;
    }
    int16_t block[2 * 2048];
    while (m.position < now && K().recorded < kMaxRecordedFrames) {
        // A block is the least of three: the frames still due, the buffer's 2048, and what the
        // recording limit leaves.
        const size_t n = size_t(std::min<uint64_t>({now - m.position, 2048, kMaxRecordedFrames - K().recorded}));
        Mix(m, block, n);
        win::backend::Current().audioOut(block, n);
        m.position += n;
        K().recorded += n;
    }
    // Matters when the recording limit ended the loop early: the rest of the time is skipped
    // unmixed.
    m.position = now;
}

void FeedRecorder() {
    Mixer& m = TheMixer();
    // Takes the lock itself, so it must not be called by code already holding it; std::mutex can't
    // be locked twice by one thread.
    std::lock_guard<std::mutex> hold(m.lock);
    if (K().timing) CatchUp(m);
}

// The recorder's time begins at the kit's first use (detection, as a rule).
void BeginTiming() {
    Kit& k = K();
    if (k.timing) return;
    k.timing = true;
    // Starting from the present tick keeps the time before the first use out of elapsedMs.
    k.lastTick = win::GetTickCount();
    k.elapsedMs = 0;
    k.recorded = 0;
    TheMixer().position = 0;
    win::headless::SetRecorderFeed(FeedRecorder);
}

// Holds copies of the voice's fields, because the voice is forgotten before its notice is posted.
struct Notice {
    win::HWND window;
    win::UINT message;
    uint16_t number;
};

// Brings the mix up to now and forgets the sounds whose last frame is due
// and mixed; their notices go after the lock is left.
std::vector<Notice> Settle() {
    std::vector<Notice> notices;
    if (!K().timing) return notices;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    CatchUp(m);
    const uint64_t now = NowFrame();
    for (size_t i = 0; i < m.voices.size();) {
        const Voice& v = m.voices[i];
        const uint64_t end = StartOf(m, v) + v.length;
        // The clock and the mix can stand at different frames, so both must have passed the end.
        // Otherwise a sound would be dropped with frames still unmixed, or its notice sent early.
        if (end > now || end > m.position) {
            ++i;
            continue;
        }
        if (v.notify) notices.push_back({v.window, v.message, v.number});
        ForgetVoice(m, i, end);
        // Starting over lets a follower that has also run out by now go in the same pass, so one
        // long clock jump can end a whole chain.
        i = 0;  // a follower's start just changed
    }
    return notices;
}

void Post(const std::vector<Notice>& notices) {
    for (const Notice& n : notices) win::PostMessage(n.window, n.message, n.number, 1);
}

// Every call begins here: false while the library cannot be loaded.
bool Enter() {
    // Settling takes the mixer's lock, so callers take it only after Enter. They then find
    // finished sounds gone and their notices posted. After dws_Kill the next call counts as a new
    // load.
    Kit& k = K();
    if (k.missing) return false;
    if (!k.loaded) {
        k.loaded = true;
        ++k.loads;
    }
    Post(Settle());
    return true;
}

// Answers 0 so that a call can record its error and return in one statement.
int Fail(int error) {
    K().error = error;
    return 0;
}

// Locks the mixer unless the kit is started, so the lock must be free when this or ReleaseOutput
// is called.
bool OutputWanted() {
    if (K().started) return true;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    return !m.streams.empty() || !m.lives.empty();
}

// The desktop's device runs while the kit is started or a source is open.
bool EnsureOutput() { return !OnDesktop() || device::IsOpen() || device::Open(); }
void ReleaseOutput() {
    if (device::IsOpen() && !OutputWanted()) device::Close();
}

// Steps on from the last number given, skipping those still held. After 65535 the counter wraps to
// 0, which is passed over because dws_DGetInfo writes 0 for a sound that is gone. The caller holds
// the lock.
uint16_t NewNumber(const Mixer& m) {
    Kit& k = K();
    for (;;) {
        k.lastNumber = uint16_t(k.lastNumber + 1);
        if (!k.lastNumber) continue;
        bool used = false;
        for (const Voice& v : m.voices) used |= v.number == k.lastNumber;
        if (!used) return k.lastNumber;
    }
}

// The pointer holds only while the lock is kept and the list of voices isn't changed.
Voice* FindVoice(Mixer& m, uint16_t number) {
    for (Voice& v : m.voices)
        if (v.number == number) return &v;
    return nullptr;
}

// The wanted rate class in the settings' size factor.
uint32_t RateClass(uint32_t sizeFactor) { return sizeFactor >= 256 ? 44100 : sizeFactor >= 16 ? 22050 : 11025; }

// The fmt and data of a PCM WAV, its chunks walked within length.
struct Wave {
    uint32_t rate = 0;
    uint16_t channels = 0, bits = 0;
    // Points into the caller's WAV, so the Wave is of use only as long as that buffer.
    const uint8_t* data = nullptr;
    uint32_t frames = 0;
};

bool ReadWave(const uint8_t* wav, uint32_t length, Wave* w) {
    if (!wav || length < 12 || std::memcmp(wav, "RIFF", 4) != 0 || std::memcmp(wav + 8, "WAVE", 4) != 0) return false;
    // The end is the nearer of the buffer's and the one the RIFF header gives: a size field of 36
    // means 44 bytes. The sum is made in 64 bits so that a huge field can't wrap.
    const uint32_t end = std::min<uint64_t>(length, uint64_t(GetLE32(wav + 4)) + 8);
    bool haveFormat = false;
    uint32_t blockAlign = 0;
    for (uint64_t at = 12; at + 8 <= end;) {
        const uint8_t* chunk = wav + at;
        const uint64_t size = GetLE32(chunk + 4);
        const uint64_t body = at + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > end) return false;
            if (GetLE16(chunk + 8) != 1) return false;
            w->channels = GetLE16(chunk + 10);
            w->rate = GetLE32(chunk + 12);
            w->bits = GetLE16(chunk + 22);
            if ((w->channels != 1 && w->channels != 2) || (w->bits != 8 && w->bits != 16) || w->rate == 0) return false;
            // Reckoned from the checked fields, not taken from the file: 16-bit stereo gives 4. It
            // can't be zero, which the division under "data" needs.
            blockAlign = uint32_t(w->channels) * w->bits / 8;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) return false;
            // A data chunk longer than the file keeps the frames it has.
            const uint64_t bytes = std::min<uint64_t>(size, end - body);
            w->data = wav + body;
            // A last, incomplete frame is dropped: 1003 bytes at 4 a frame give 250 frames.
            w->frames = uint32_t(bytes / blockAlign);
            return true;
        }
        // Chunks are padded to an even length. A body of 5 bytes at 20 puts the next chunk at 26.
        at = body + size + (size & 1);
    }
    return false;
}

}  // namespace

Mixer& TheMixer() { return TheWorld().mixer; }

// Answers the new stream's id, or 0 for a bad format, a full list or no output. The list is tested
// before the output, so a stream refused for want of room doesn't open the device.
uint32_t OpenStream(uint32_t rate, int channels) {
    if (rate == 0 || (channels != 1 && channels != 2)) return 0;
    BeginTiming();
    Post(Settle());
    Mixer& m = TheMixer();
    {
        std::lock_guard<std::mutex> hold(m.lock);
        if (m.streams.size() >= kMaxStreams) return 0;
    }
    if (!EnsureOutput()) return 0;
    std::lock_guard<std::mutex> hold(m.lock);
    Stream s;
    // Skips 0 when the counter wraps, since 0 is the answer for failure.
    do s.id = ++K().lastStream;
    while (!s.id);
    s.channels = channels;
    s.rate = rate;
    m.streams.push_back(std::move(s));
    return m.streams.back().id;
}

bool PushStream(uint32_t id, const int16_t* frames, size_t count) {
    if (count && !frames) return false;
    // Headless, the time up to now is mixed before the new frames are queued, so they can't sound
    // in a stretch already past.
    Post(Settle());
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    for (Stream& s : m.streams)
        if (s.id == id) {
            // count is in frames, while the queue holds single samples, two to a frame in stereo.
            s.queue.insert(s.queue.end(), frames, frames + count * size_t(s.channels));
            return true;
        }
    return false;
}

size_t QueuedStreamFrames(uint32_t id) {
    Post(Settle());
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    for (const Stream& s : m.streams)
        if (s.id == id) {
            const size_t frames = s.queue.size() / size_t(s.channels);
            // head is a frame count too; the test keeps the unsigned difference from wrapping.
            return frames > s.head ? frames - s.head : 0;
        }
    return 0;
}

void CloseStream(uint32_t id) {
    Post(Settle());
    Mixer& m = TheMixer();
    {
        // The inner block lets go of the lock before ReleaseOutput, which may take it again.
        // Frames still queued go with the stream, and an unknown id removes nothing.
        std::lock_guard<std::mutex> hold(m.lock);
        m.streams.erase(std::remove_if(m.streams.begin(), m.streams.end(), [&](const Stream& s) { return s.id == id; }),
                        m.streams.end());
    }
    ReleaseOutput();
}

uint32_t AddLiveSource(LiveRender render, void* context) {
    if (!render) return 0;
    BeginTiming();
    Post(Settle());
    if (!EnsureOutput()) return 0;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    Live live;
    do live.id = ++K().lastStream;
    while (!live.id);
    // render and context are kept as given, so the context must stay usable until the source is
    // removed.
    live.render = render;
    live.context = context;
    m.lives.push_back(live);
    return live.id;
}

void SyncLiveSources() { Post(Settle()); }

void RemoveLiveSource(uint32_t id) {
    // Headless, the mix reaches the present with the source still in the list, so its sound up to
    // now isn't lost.
    Post(Settle());
    Mixer& m = TheMixer();
    {
        std::lock_guard<std::mutex> hold(m.lock);
        m.lives.erase(std::remove_if(m.lives.begin(), m.lives.end(), [&](const Live& l) { return l.id == id; }),
                      m.lives.end());
    }
    ReleaseOutput();
}

namespace testing {

void ResetSoundKit() {
    device::Close();
    Mixer& m = TheMixer();
    {
        std::lock_guard<std::mutex> hold(m.lock);
        m.voices.clear();
        m.streams.clear();
        m.lives.clear();
        m.position = 0;
    }
    // Clears the test switches and the timing too, so the next use starts the clock from zero
    // again.
    K() = Kit();
    if (win::headless::RecorderFeed() == FeedRecorder) win::headless::SetRecorderFeed(nullptr);
}

void SetKitMissing(bool missing) { K().missing = missing; }
void SetInitFails(bool fails) { K().initFails = fails; }
void SetPlayRefused(bool refused) { K().playRefused = refused; }
int LoadCount() { return K().loads; }
bool Loaded() { return K().loaded; }

int SoundsHeld() {
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    return int(m.voices.size());
}

void MixNext(int16_t* out, size_t count) { Pull(out, count); }

}  // namespace testing

}  // namespace soundkit

using namespace soundkit;

extern "C" {

int dws_DetectHardWare(uint8_t* detect) {
    if (!Enter()) return 0;
    if (!detect) return Fail(kErrBadRecord);
    // The device is probed only when it isn't already open.
    if (OnDesktop() && !device::IsOpen() && !device::Works()) return Fail(kErrNoDevice);
    BeginTiming();
    PutLE32(detect + 8, kDetectedRate);
    return 1;
}

int dws_Init(const uint8_t* detect, const uint8_t* settings) {
    if (!Enter()) return 0;
    Kit& k = K();
    if (!detect || !settings) return Fail(kErrBadRecord);
    if (k.started) return Fail(kErrAlreadyStarted);
    if (k.initFails) return Fail(kErrNoDevice);
    BeginTiming();
    // The output is had before started is set, so a failed opening leaves the kit stopped and
    // dws_Init can be tried again.
    if (!EnsureOutput()) return Fail(kErrNoDevice);
    // The size factor picks the class by thresholds: 256 and up gives 44100, 16 to 255 gives
    // 22050, less gives 11025.
    k.rateClass = RateClass(GetLE32(settings + 8));
    k.started = true;
    k.error = kErrNone;
    return 1;
}

int dws_Kill() {
    if (!Enter()) return 0;
    Kit& k = K();
    {
        Mixer& m = TheMixer();
        std::lock_guard<std::mutex> hold(m.lock);
        // Sounds cut off here send no notice; those already finished had theirs posted by Enter.
        // Streams and live sources stay.
        m.voices.clear();
    }
    // Must come before ReleaseOutput, which keeps the device open while the kit is started.
    k.started = false;
    ReleaseOutput();
    k.loaded = false;
    return 1;
}

// On entry *length is the WAV's size, on success the converted size. With a null out only that
// size is answered. The caller then sets *length back to the WAV's size and calls again with a
// buffer that large.
int dws_WAV2DWD(const uint8_t* wav, uint32_t* length, uint8_t* out) {
    if (!Enter()) return 0;
    Wave w;
    if (!length || !ReadWave(wav, *length, &w)) return Fail(kErrBadWave);
    const uint64_t bytes = uint64_t(w.frames) * w.channels * (w.bits / 8);
    if (bytes + kDwdHeaderSize > 0xFFFFFFFFu) return Fail(kErrBadWave);
    *length = uint32_t(bytes + kDwdHeaderSize);
    if (!out) return 1;
    PutLE32(out, w.rate);
    PutLE16(out + 4, w.channels);
    PutLE16(out + 6, w.bits);
    PutLE32(out + 8, w.frames);
    std::memcpy(out + kDwdHeaderSize, w.data, size_t(bytes));
    return 1;
}

// Builds the voice from the play record and its sound block, then queues it under the lock and
// writes its number back into the record. A failure leaves the record unchanged.
int dws_DPlay(uint8_t* play) {
    if (!Enter()) return 0;
    Kit& k = K();
    if (!play) return Fail(kErrBadRecord);
    if (!k.started) return Fail(kErrNotStarted);
    if (k.playRefused) return Fail(kErrBadSound);
    const uint32_t flags = GetLE32(play + kPlayFlags);
    if (!(flags & kFlagSound)) return Fail(kErrBadRecord);
    Voice v;
    {
        const win::HGLOBAL block = GetLE32(play + kPlaySound);
        const uint8_t* dwd = static_cast<const uint8_t*>(win::GlobalLock(block));
        // The size is asked for only when the lock succeeded.
        const bool ok = LoadVoice(dwd, dwd ? win::GlobalSize(block) : 0, k.rateClass, GetLE16(play + kPlayPitch),
                                  (flags & kFlagPitch) != 0, &v);
        if (dwd) win::GlobalUnlock(block);
        if (!ok) return Fail(kErrBadSound);
    }
    if (flags & kFlagVolumes) {
        // Volumes above 254 are cut: 300 becomes 254.
        v.left = std::min<int>(GetLE16(play + kPlayLeft), 254);
        v.right = std::min<int>(GetLE16(play + kPlayRight), 254);
    }
    if (flags & kFlagNotify) {
        v.notify = true;
        v.window = GetLE32(play + kPlayWindow);
        v.message = GetLE32(play + kPlayMessage);
    }
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    if (m.voices.size() >= size_t(kMaxSounds)) return Fail(kErrTooManySounds);
    // Frames before the mix position have already gone out, so a sound can't start earlier than
    // that, even if the clock is behind it.
    v.start = std::max(NowFrame(), m.position);
    if (flags & kFlagAfter) {
        const uint16_t after = GetLE16(play + kPlayAfter);
        // If the sound to follow is already gone, follows stays unset and the new one keeps the
        // start reckoned above.
        if (FindVoice(m, after)) v.follows = after;
    }
    v.number = NewNumber(m);
    PutLE16(play + kPlayNumber, v.number);
    m.voices.push_back(std::move(v));
    return 1;
}

int dws_DGetInfo(uint8_t* play, uint8_t*) {
    if (!Enter()) return 0;
    if (!play) return Fail(kErrBadRecord);
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    // The number is the whole answer: unchanged while the sound is held, 0 once it has ended or
    // been discarded.
    if (!FindVoice(m, GetLE16(play + kPlayNumber))) PutLE16(play + kPlayNumber, 0);
    return 1;
}

int dws_DSetInfo(uint8_t* play, uint8_t*) {
    if (!Enter()) return 0;
    if (!play) return Fail(kErrBadRecord);
    const uint32_t flags = GetLE32(play + kPlayFlags);
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    Voice* v = FindVoice(m, GetLE16(play + kPlayNumber));
    if (!v) return Fail(kErrNoSuchSound);
    // Only the volumes of a held sound can be changed here; other flags have no effect.
    if (flags & kFlagVolumes) {
        v->left = std::min<int>(GetLE16(play + kPlayLeft), 254);
        v->right = std::min<int>(GetLE16(play + kPlayRight), 254);
    }
    return 1;
}

int dws_DDiscard(uint16_t sound) {
    if (!Enter()) return 0;
    Mixer& m = TheMixer();
    std::lock_guard<std::mutex> hold(m.lock);
    for (size_t i = 0; i < m.voices.size(); ++i)
        if (m.voices[i].number == sound) {
            const uint64_t start = StartOf(m, m.voices[i]);
            // The moment the sound ends, kept within its own span. With start 1000 and length 500,
            // a discard at 1200 ends it at 1200, and one at 800, before it has begun, at 1000.
            const uint64_t at = std::clamp(std::max(NowFrame(), m.position), start, start + m.voices[i].length);
            ForgetVoice(m, i, at);
            return 1;
        }
    return Fail(kErrNoSuchSound);
}

// Does no more than Enter: mixes what is due, drops finished sounds and posts their notices.
int dws_Update() { return Enter() ? 1 : 0; }

// Reading the error doesn't clear it.
int dws_ErrNo() { return Enter() ? K().error : 0; }

}  // extern "C"

#ifndef SW_DESKTOP
namespace soundkit::device {
// Without desktop support no device opens. Headless runs don't need one, as EnsureOutput answers
// true for them before it asks.
bool Works() { return false; }
bool Open() { return false; }
void Close() {}
bool IsOpen() { return false; }
}  // namespace soundkit::device
#endif
