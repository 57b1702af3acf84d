/*
 * Plays a movie file through the FFmpeg libraries, which are reached by a table of functions
 * loaded at run time. Open picks one video and one audio stream and fills in the movie's facts;
 * DecodeTo then moves to a time, keeping the picture due and the one after it, and pushes the
 * sound met on the way to the mixer. The convert methods scale the picture now shown into the
 * caller's buffer, so DecodeTo has to come first. Decoding runs forward only: going back means
 * rewinding to the start and decoding again.
 */
#include "platform/movies/movie_decoder.h"

#include "platform/movies/movie_libraries.h"
#include "platform/soundkit/soundkit.h"

#include <algorithm>
#include <cstring>

namespace movies {

namespace {

// Counts successful opens only: Open raises it as its last step, and the destructor lowers it when
// there is a state to give up.
int gOpenDecoders = 0;

// The alignment of libswscale's vector code, and the most it writes past a
// row's end.
constexpr size_t kScaleAlign = 64;

// The containers a stack's movie may be in.
constexpr const char* kFormats = "mov,mp4,m4a,3gp,3g2,mj2,avi,mpeg,mpegts,matroska,webm,wav,mp3,ogg,flac";

// The library wants the address of a pointer to clear, and the parameter is a copy that can serve
// for that.
struct FrameFree {
    void operator()(AVFrame* f) const { Av().av_frame_free(&f); }
};
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;

}  // namespace

// Owns everything the libraries hand out for one movie, so any early return from Open frees what
// was made so far. Its frames are allocated as it is constructed, so the libraries must be loaded
// before.
struct Decoder::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVRational videoBase{1, 1000}, audioBase{1, 1000};
    SwsContext* scale = nullptr;
    SwrContext* resample = nullptr;
    FramePtr shown{Av().av_frame_alloc()};    // the picture due
    FramePtr pending{Av().av_frame_alloc()};  // the next one, decoded early
    bool hasShown = false, hasPending = false, ended = false;
    int64_t shownMs = -1, pendingMs = 0, audioMs = 0;
    int64_t index = -1;           // the shown picture's number
    int64_t lastVideoMs = -1;     // the time of the last picture decoded
    AVRational frameRate{25, 1};  // for pictures that come without a time
    // The scaled picture: libswscale writes its rows in whole vector blocks,
    // past the width of a row and of the last one, so its rows are padded
    // and the buffer has slack; the callers get exact rows copied from it.
    std::vector<uint8_t> scaled;
    uint8_t* scaledRows = nullptr;
    size_t scaledStride = 0;
    std::vector<int16_t> sound;
    uint32_t stream = 0;  // the mixer's source for the movie's sound

    // Each of these calls accepts a null pointer, so a state that is only partly filled is freed
    // the same way.
    ~State() {
        if (stream) soundkit::CloseStream(stream);
        Av().sws_freeContext(scale);
        Av().swr_free(&resample);
        Av().avcodec_free_context(&video);
        Av().avcodec_free_context(&audio);
        Av().avformat_close_input(&format);
    }

    // Turns a stream's time into milliseconds from the start of the file, whose start time is in
    // microseconds. With a base of 1/90000 and a start of 500000, the start is 45000 ticks, and
    // time 135000 gives 90000 ticks, or 1000 ms. A missing time counts as 0.
    int64_t Ms(int64_t pts, AVRational base) const {
        if (pts == AV_NOPTS_VALUE) return 0;
        int64_t start =
            format->start_time == AV_NOPTS_VALUE ? 0 : Av().av_rescale_q(format->start_time, AV_TIME_BASE_Q, base);
        return Av().av_rescale_q(pts - start, base, AVRational{1, 1000});
    }

    // Goes back to the start of the file and forgets all that was decoded, so that the next
    // DecodeTo begins as after Open.
    void Rewind() {
        Av().av_seek_frame(format, -1, format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time, AVSEEK_FLAG_BACKWARD);
        // Drops pictures still held from before the jump, and makes a decoder that was drained at
        // the end of the file take packets again.
        if (video) Av().avcodec_flush_buffers(video);
        if (audio) Av().avcodec_flush_buffers(audio);
        hasShown = hasPending = ended = false;
        // What was queued before the jump is not heard after it.
        if (stream) soundkit::CloseStream(stream);
        stream = 0;
        shownMs = -1;
        index = -1;
        lastVideoMs = -1;
        audioMs = 0;
    }

    // Resamples one decoded frame, sends it to the mixer, and notes the time at which its sound
    // ends.
    void TakeAudio(AVFrame* f) {
        if (!resample) return;
        // The most frames that can come out, including those the resampler still holds from
        // earlier calls; each takes two samples in the buffer.
        const int room = Av().swr_get_out_samples(resample, f->nb_samples);
        if (room > 0 && room < (1 << 20)) {
            sound.resize(size_t(room) * 2);
            uint8_t* planes[1] = {reinterpret_cast<uint8_t*>(sound.data())};
            const uint8_t** in = const_cast<const uint8_t**>(f->extended_data);
            int n = Av().swr_convert(resample, planes, room, in, f->nb_samples);
            if (n > 0) PushMovieSound(&stream, sound.data(), size_t(n));
        }
        // The frame's start plus its length: 1152 samples at 44100 Hz that start at 2000 ms end at
        // 2026.
        audioMs = Ms(f->best_effort_timestamp, audioBase) + int64_t(f->nb_samples) * 1000 / std::max(1, f->sample_rate);
    }

    // The shown picture scaled to width x height in scaledRows: 32-bit blue,
    // green, red, 0 pixels, top row first.
    bool Scale(int width, int height) {
        if (!hasShown || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide) return false;
        AVFrame* f = shown.get();
        // Gives back the same context while sizes and format stay the same, and otherwise frees it
        // and makes another, so the old pointer must be replaced by the result.
        scale = Av().sws_getCachedContext(scale, f->width, f->height, AVPixelFormat(f->format), width, height,
                                     AV_PIX_FMT_BGR0, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!scale) return false;
        // Rounds the row up to whole blocks and adds one more as slack: a width of 100 needs 400
        // bytes, rounded to 448, so the stride is 512.
        scaledStride = (size_t(width) * 4 + kScaleAlign - 1) / kScaleAlign * kScaleAlign + kScaleAlign;
        scaled.resize(scaledStride * (size_t(height) + 1) + kScaleAlign);
        const uintptr_t at = reinterpret_cast<uintptr_t>(scaled.data());
        // Moves up to the next multiple of 64. An address 16 past one moves by 48, and the outer
        // remainder turns a full 64 into 0. The extra kScaleAlign bytes above leave room for this.
        scaledRows = scaled.data() + (kScaleAlign - at % kScaleAlign) % kScaleAlign;
        uint8_t* planes[4] = {scaledRows, nullptr, nullptr, nullptr};
        int strides[4] = {int(scaledStride), 0, 0, 0};
        return Av().sws_scale(scale, f->data, f->linesize, 0, f->height, planes, strides) == height;
    }

    // The time of the picture just decoded into pending. Those the decoder
    // still held at the end of the file (the B-frames of an AVI) come
    // without one: they follow the one before by a frame's duration.
    void TimePending() {
        // The first picture takes this branch even without a time and then counts as 0. Later ones
        // without a time are placed after the last: at 25 pictures a second, one after 200 ms is
        // put at 240. The step is at least 1 ms, so time moves on even at very high rates.
        if (pending->best_effort_timestamp != AV_NOPTS_VALUE || lastVideoMs < 0)
            pendingMs = Ms(pending->best_effort_timestamp, videoBase);
        else
            pendingMs = lastVideoMs + std::max<int64_t>(1, Av().av_rescale_q(1, av_inv_q(frameRate), AVRational{1, 1000}));
        lastVideoMs = pendingMs;
    }

    // Reads on until a new video picture waits in pending (or, with no
    // video, the sound has passed ms); false at the end of the file.
    bool ReadOn(int64_t ms) {
        AVPacket* packet = Av().av_packet_alloc();
        FramePtr scratchFrame{Av().av_frame_alloc()};
        bool got = false;
        while (!got && !ended) {
            // The decoder is asked before anything is read, since one packet can yield several
            // pictures and a decoder with output waiting may refuse the next packet.
            if (video && Av().avcodec_receive_frame(video, pending.get()) == 0) {
                TimePending();
                hasPending = got = true;
                break;
            }
            if (!video && audioMs > ms) break;
            int r = Av().av_read_frame(format, packet);
            // Sending no packet tells the decoder that the file is over, and it then gives out the
            // pictures it held back. One is taken per call; ended is set only when none comes, so
            // the next calls fetch the rest.
            if (r < 0) {
                // Drain what the decoders still hold.
                if (video) Av().avcodec_send_packet(video, nullptr);
                if (video && Av().avcodec_receive_frame(video, pending.get()) == 0) {
                    TimePending();
                    hasPending = got = true;
                }
                ended = !got;
                break;
            }
            if (packet->stream_index == videoIndex && video) {
                Av().avcodec_send_packet(video, packet);
            } else if (packet->stream_index == audioIndex && audio && Av().avcodec_send_packet(audio, packet) == 0) {
                while (Av().avcodec_receive_frame(audio, scratchFrame.get()) == 0) TakeAudio(scratchFrame.get());
            }
            // The packet is used again for the next read, so what it refers to has to be let go
            // first.
            Av().av_packet_unref(packet);
        }
        Av().av_packet_free(&packet);
        return got;
    }
};

// Works out the nearest palette entry for each of the 32768 colours with 5 bits a channel, so that
// Convert8 needs one lookup for a pixel. Entries equally near go to the lower index, and an empty
// palette leaves a table of zeros.
void PaletteLookup::Build(const std::vector<win::PALETTEENTRY>& palette) {
    entries = palette;
    nearest.assign(32768, 0);
    if (entries.empty()) return;
    for (uint32_t c = 0; c < 32768; ++c) {
        // Spreads 0 to 31 over 0 to 255, so 31 gives 255 and 16 gives 131.
        int r = int((c >> 10) & 31) * 255 / 31, g = int((c >> 5) & 31) * 255 / 31, b = int(c & 31) * 255 / 31;
        int best = 0, bestDistance = 1 << 30;
        for (size_t i = 0; i < entries.size(); ++i) {
            int dr = r - entries[i].peRed, dg = g - entries[i].peGreen, db = b - entries[i].peBlue;
            // At most 3 * 255 * 255 = 195075, well below the starting distance, so the first entry
            // is always taken.
            int d = dr * dr + dg * dg + db * db;
            if (d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
        nearest[c] = uint8_t(best);
    }
}

Decoder::~Decoder() {
    if (s_) --gOpenDecoders;
}

// Opens the file, finds its streams and prepares a decoder for each kind; null when the libraries
// are absent or neither picture nor sound can be decoded. No picture is decoded for the caller
// yet.
std::unique_ptr<Decoder> Decoder::Open(const std::string& hostPath) {
    if (!LoadMovieLibraries()) return nullptr;
    auto s = std::make_unique<State>();
    AVDictionary* options = nullptr;
    // Only plain files may be opened, also when the container itself refers to other data.
    Av().av_dict_set(&options, "protocol_whitelist", "file", 0);
    Av().av_dict_set(&options, "format_whitelist", kFormats, 0);
    // With the prefix, a path that has a colon in it is not taken for the name of a protocol.
    std::string url = "file:" + hostPath;
    int r = Av().avformat_open_input(&s->format, url.c_str(), nullptr, &options);
    // The library leaves the options it did not use in the dictionary, and they are ours to free,
    // whether or not the file opened.
    Av().av_dict_free(&options);
    if (r < 0) return nullptr;
    if (Av().avformat_find_stream_info(s->format, nullptr) < 0) return nullptr;
    std::unique_ptr<Decoder> d(new Decoder());
    MovieInfo& info = d->info_;
    // Makes and opens the decoder of one stream. On failure the output stays null, and the stream
    // is treated as if the file did not have it.
    auto openCodec = [&](int index, AVCodecContext** out) {
        AVStream* st = s->format->streams[index];
        const AVCodec* codec = Av().avcodec_find_decoder(st->codecpar->codec_id);
        if (!codec) return false;
        AVCodecContext* c = Av().avcodec_alloc_context3(codec);
        if (!c || Av().avcodec_parameters_to_context(c, st->codecpar) < 0) {
            Av().avcodec_free_context(&c);
            return false;
        }
        // Several threads could make the decoder hold back extra pictures; one adds no such delay.
        c->thread_count = 1;
        AVDictionary* o = nullptr;
        // Repeats the size limit inside the decoder, as the size given by the coded pictures can
        // differ from the container's.
        Av().av_dict_set_int(&o, "max_pixels", int64_t(kMaxFrameSide) * kMaxFrameSide, 0);
        bool ok = Av().avcodec_open2(c, codec, &o) == 0;
        Av().av_dict_free(&o);
        if (!ok) {
            Av().avcodec_free_context(&c);
            return false;
        }
        *out = c;
        return true;
    };
    int v = Av().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (v >= 0) {
        AVCodecParameters* p = s->format->streams[v]->codecpar;
        if (p->width <= 0 || p->height <= 0 || p->width > kMaxFrameSide || p->height > kMaxFrameSide) return nullptr;
        // A sound file's cover picture is no movie.
        if (s->format->streams[v]->disposition & AV_DISPOSITION_ATTACHED_PIC) v = -1;
    }
    // A video stream without a usable decoder is not fatal, as the sound may still play.
    if (v >= 0 && openCodec(v, &s->video)) {
        s->videoIndex = v;
        s->videoBase = s->format->streams[v]->time_base;
        info.hasVideo = true;
        info.width = s->video->width;
        info.height = s->video->height;
        AVRational rate = s->format->streams[v]->avg_frame_rate;
        // The average rate may be unknown, so the stream's base rate is tried next, and 25 stands
        // in when neither is given.
        if (rate.num <= 0 || rate.den <= 0) rate = s->format->streams[v]->r_frame_rate;
        info.framesPerSecond = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 25.0;
        if (rate.num > 0 && rate.den > 0) s->frameRate = rate;
    }
    int a = Av().av_find_best_stream(s->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (a >= 0 && openCodec(a, &s->audio)) {
        s->audioIndex = a;
        s->audioBase = s->format->streams[a]->time_base;
        info.hasAudio = true;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        // 16-bit stereo at 44100 Hz is what PushMovieSound opens its stream with; the two must
        // change together. If the resampler cannot be made, it is freed to null and TakeAudio
        // drops the sound.
        if (Av().swr_alloc_set_opts2(&s->resample, &stereo, AV_SAMPLE_FMT_S16, 44100, &s->audio->ch_layout,
                                s->audio->sample_fmt, s->audio->sample_rate, 0, nullptr) < 0 ||
            Av().swr_init(s->resample) < 0)
            Av().swr_free(&s->resample);
    }
    if (!info.hasVideo && !info.hasAudio) return nullptr;
    // The container's duration is in microseconds. The video stream's own duration, when known,
    // replaces it below.
    if (s->format->duration != AV_NOPTS_VALUE && s->format->duration > 0) info.durationMs = s->format->duration / 1000;
    if (info.hasVideo) {
        AVStream* st = s->format->streams[v];
        if (st->duration != AV_NOPTS_VALUE && st->duration > 0)
            info.durationMs = Av().av_rescale_q(st->duration, st->time_base, {1, 1000});
        // An estimate, rounded to the nearest: 2500 ms at 25 a second is 62.5, which gives 63. A
        // count given by the container is preferred.
        info.frameCount = int64_t(double(info.durationMs) * info.framesPerSecond / 1000.0 + 0.5);
        if (st->nb_frames > 0) info.frameCount = st->nb_frames;
    }
    d->s_ = std::move(s);
    ++gOpenDecoders;
    return d;
}

// Makes the picture due at ms the shown one and returns its number, counted from 0; -1 without
// video or when no picture could be decoded.
int64_t Decoder::DecodeTo(int64_t ms) {
    State& s = *s_;
    if (!s.video) {
        if (ms < s.audioMs) s.Rewind();
        s.ReadOn(ms);
        return -1;
    }
    // Only a time before the shown picture forces a rewind; a later or equal one carries on from
    // here.
    if (s.hasShown && ms < s.shownMs) s.Rewind();
    // Moves pictures from pending to shown until the next lies after ms. With pictures at 0, 40
    // and 80 and ms at 50, those at 0 and 40 pass through, 80 stays in pending, and the result is
    // 1. A call with 60 then returns 1 again without decoding.
    for (;;) {
        if (!s.hasPending && !s.ReadOn(ms)) break;
        // The first picture shows from the start whatever its time.
        if (s.hasShown && s.pendingMs > ms) break;
        // A swap copies no pixels, and the old picture's frame is used again for the next decode.
        std::swap(s.shown, s.pending);
        // The first picture counts as shown from 0 at the latest. If its own time were 80 and were
        // kept, a call with ms at 10 would rewind each time.
        s.shownMs = s.hasShown ? s.pendingMs : std::min<int64_t>(s.pendingMs, 0);
        s.hasShown = true;
        s.hasPending = false;
        ++s.index;
    }
    return s.hasShown ? s.index : -1;
}

// Writes 32-bit blue, green, red, 0 pixels, top row first. out must hold height times rowBytes;
// bytes past the width of a row are left as they were. A negative width becomes a huge number in
// the check and is refused.
bool Decoder::Convert32(int width, int height, uint8_t* out, size_t rowBytes) {
    State& s = *s_;
    if (rowBytes < size_t(width) * 4 || !s.Scale(width, height)) return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(out + size_t(y) * rowBytes, s.scaledRows + size_t(y) * s.scaledStride, size_t(width) * 4);
    return true;
}

// As Convert32, but with one palette index per pixel. The lookup must have been built before,
// which the table's size shows.
bool Decoder::Convert8(int width, int height, const PaletteLookup& lookup, uint8_t* out, size_t rowBytes) {
    State& s = *s_;
    if (lookup.nearest.size() != 32768 || rowBytes < size_t(std::max(width, 0)) || !s.Scale(width, height))
        return false;
    const uint8_t* table = lookup.nearest.data();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = s.scaledRows + size_t(y) * s.scaledStride;
        uint8_t* to = out + size_t(y) * rowBytes;
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = from + size_t(x) * 4;  // blue, green, red, 0
            // Keeps the top 5 bits of each channel, red highest, as Build numbers its colours. Red
            // 255, green 128 and blue 0 give 31744 + 512 + 0 = 32256.
            to[x] = table[((p[2] & 0xF8) << 7) | ((p[1] & 0xF8) << 2) | (p[0] >> 3)];
        }
    }
    return true;
}

// The shown picture at its own size as a device-independent bitmap in memory: a 40-byte
// BITMAPINFOHEADER and then the pixels.
bool Decoder::PackedFrame(std::vector<uint8_t>* out) {
    State& s = *s_;
    const int w = info_.width, h = info_.height;
    const size_t row = size_t(w) * 4;
    if (!s.Scale(w, h)) return false;
    // Filled with zeros, so the header fields not set below are 0, among them the compression,
    // which means plain pixels.
    out->assign(40 + row * size_t(h), 0);
    // Writes the low n bytes of a number, lowest first, whatever the byte order of the machine.
    auto put = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) (*out)[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    put(0, 40, 4);
    put(4, uint32_t(w), 4);
    put(8, uint32_t(h), 4);
    put(12, 1, 2);
    put(14, 32, 2);
    put(20, uint32_t(row * size_t(h)), 4);
    // A positive height in the header means that the bottom row comes first, so row 0 of the
    // picture goes to the last place.
    for (int y = 0; y < h; ++y)
        std::memcpy(out->data() + 40 + size_t(h - 1 - y) * row, s.scaledRows + size_t(y) * s.scaledStride, row);
    return true;
}

// Opens the stream at the first sound and leaves its number with the caller, who has to close it,
// as State does in Rewind and its destructor. While opening fails the number stays 0 and the next
// call tries again.
void PushMovieSound(uint32_t* stream, const int16_t* frames, size_t frameCount) {
    // 44100 Hz stereo: what the resampler makes. No output: the sound is dropped.
    if (!*stream) *stream = soundkit::OpenStream(44100, 2);
    if (*stream) soundkit::PushStream(*stream, frames, frameCount);
}

namespace testing {
// Lets a test see that each opened decoder was also destroyed.
int OpenDecoderCount() { return gOpenDecoders; }
}  // namespace testing

}  // namespace movies
