/*
 * Opens video capture inputs through FFmpeg and turns their frames into bottom-up 24-bit pictures.
 * Library() loads and checks libavdevice once, and the listing and opening calls go through it
 * first, so nothing else here touches FFmpeg before it is loaded. Device::Open builds a State
 * holding the input, the decoder and the buffers. ReadFrame then pulls packets through the decoder
 * into the State's single frame, and ConvertBGR scales whatever that frame holds, so a read has to
 * succeed before a conversion can.
 */
#include "platform/capture/capture_device.h"

extern "C" {
#include <libavdevice/avdevice.h>
#include <libavdevice/version_major.h>
}

#include <cstdlib>
#include <cstring>

#include "platform/movies/movie_libraries.h"
#include "platform/win/system/library.h"
#include "platform/win/system/profile.h"

namespace capture {

namespace {

using movies::Av;

// Counted up at the end of a successful Open and down in the destructor.
int gOpenDevices = 0;

// libavdevice's calls, found in the library loaded at first use. Its input
// formats join libavformat's own list once registered.
struct AvDevice {
    bool tried = false, loaded = false;
    std::string why;
    decltype(&avdevice_version) version = nullptr;
    decltype(&avdevice_register_all) registerAll = nullptr;
    decltype(&av_input_video_device_next) nextVideoInput = nullptr;
    decltype(&avdevice_list_input_sources) listSources = nullptr;
    decltype(&avdevice_free_list_devices) freeList = nullptr;
};

AvDevice& Library() {
    static AvDevice lib;
    if (lib.tried) return lib;
    // Set before the attempt, so a failed load is not tried again; why keeps its reason for later
    // callers.
    lib.tried = true;
    // libavdevice works on libavformat and libavcodec, which the movie
    // player loads.
    if (!movies::LoadMovieLibraries(&lib.why)) return lib;
    const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
    void* handle = win::OpenSystemLibrary(name.c_str(), &lib.why);
    if (!handle) return lib;
    win::CallBinder bind{handle, &lib.why};
    bind(lib.version, "avdevice_version");
    bind(lib.registerAll, "avdevice_register_all");
    bind(lib.nextVideoInput, "av_input_video_device_next");
    bind(lib.listSources, "avdevice_list_input_sources");
    bind(lib.freeList, "avdevice_free_list_devices");
    if (!bind.ok) {
        lib.why = name + ": " + lib.why;
        return lib;
    }
    // The headers' structures are laid out for one major version, so a library that reports
    // another is refused before any of its other calls runs.
    if (AV_VERSION_MAJOR(lib.version()) != LIBAVDEVICE_VERSION_MAJOR) {
        lib.why = name + " is of another version";
        return lib;
    }
    lib.registerAll();
    lib.loaded = true;
    return lib;
}

// A capture input of libavdevice by its name; null for any other format,
// so that a setting cannot open a file or a network stream.
const AVInputFormat* CaptureInput(const std::string& name) {
    AvDevice& lib = Library();
    if (!lib.loaded) return nullptr;
    for (const AVInputFormat* f = lib.nextVideoInput(nullptr); f; f = lib.nextVideoInput(f))
        if (name == f->name) return f;
    return nullptr;
}

std::string Setting(const char* key, const char* variable) {
    // A variable that is set but empty does not count, and the file's value is used instead.
    if (const char* v = std::getenv(variable); v && *v) return v;
    char value[1024];
    win::GetPrivateProfileString("videocapture", key, "", value, sizeof value, "SYSTEM.INI");
    return value;
}

}  // namespace

// Owns the FFmpeg objects that last as long as the device, so an early return in Open frees what
// was made so far. The frame and packet are allocated through Av() as the State is made, so the
// libraries must be loaded by then.
struct Device::State {
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    AVFrame* frame = Av().av_frame_alloc();
    AVPacket* packet = Av().av_packet_alloc();
    SwsContext* scale = nullptr;

    ~State() {
        Av().sws_freeContext(scale);
        Av().av_packet_free(&packet);
        Av().av_frame_free(&frame);
        Av().avcodec_free_context(&codec);
        Av().avformat_close_input(&format);
    }
};

bool DevicesLoaded(std::string* why) {
    AvDevice& lib = Library();
    if (why) *why = lib.why;
    return lib.loaded;
}

std::vector<Driver> ListDrivers() {
    std::vector<Driver> drivers;
    AvDevice& lib = Library();
    if (!lib.loaded) return drivers;
    const std::string format = Setting("Format", "SW_CAPTURE_FORMAT");
    const std::string input = Setting("Input", "SW_CAPTURE_INPUT");
    // Both halves are needed, as neither opens anything alone. Format lavfi with input testsrc is
    // listed as "lavfi: testsrc". Whether it opens is first found out in Open.
    if (!format.empty() && !input.empty()) drivers.push_back({format, input, format + ": " + input});
    if (const AVInputFormat* v4l2 = CaptureInput("v4l2")) {
        AVDeviceInfoList* list = nullptr;
        if (lib.listSources(v4l2, nullptr, nullptr, &list) >= 0 && list) {
            for (int i = 0; i < list->nb_devices; ++i) {
                const AVDeviceInfo* d = list->devices[i];
                if (!d || !d->device_name) continue;
                drivers.push_back({"v4l2", d->device_name, d->device_description ? d->device_description : ""});
            }
        }
        lib.freeList(&list);
    }
    return drivers;
}

Device::~Device() {
    if (s_) --gOpenDevices;
}

std::unique_ptr<Device> Device::Open(const Driver& driver, std::string* why) {
    const AVInputFormat* input = CaptureInput(driver.format);
    if (!input) {
        *why = DevicesLoaded() ? driver.format + " is not a capture input" : Library().why;
        return nullptr;
    }
    auto s = std::make_unique<State>();
    if (!s->frame || !s->packet) return nullptr;
    if (Av().avformat_open_input(&s->format, driver.input.c_str(), input, nullptr) < 0) {
        *why = driver.input + " does not open";
        return nullptr;
    }
    int v = Av().av_find_best_stream(s->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    AVCodecParameters* p = v >= 0 ? s->format->streams[v]->codecpar : nullptr;
    // Probing reads packets from the device, so it is done only when opening alone did not give
    // the size.
    if (p && (p->width <= 0 || p->height <= 0) && Av().avformat_find_stream_info(s->format, nullptr) >= 0)
        p = s->format->streams[v]->codecpar;
    if (!p || p->width <= 0 || p->height <= 0 || p->width > kMaxFrameSide || p->height > kMaxFrameSide) {
        *why = driver.input + " gives no video of a size the player shows";
        return nullptr;
    }
    const AVCodec* codec = Av().avcodec_find_decoder(p->codec_id);
    s->codec = codec ? Av().avcodec_alloc_context3(codec) : nullptr;
    if (!s->codec || Av().avcodec_parameters_to_context(s->codec, p) < 0) return nullptr;
    // Several decoding threads could hold frames back, which would delay a live picture.
    s->codec->thread_count = 1;
    AVDictionary* o = nullptr;
    // The announced size was checked above; this makes the decoder refuse later frames above 4096
    // x 4096 = 16,777,216 pixels too.
    Av().av_dict_set_int(&o, "max_pixels", int64_t(kMaxFrameSide) * kMaxFrameSide, 0);
    const bool opened = Av().avcodec_open2(s->codec, codec, &o) == 0;
    Av().av_dict_free(&o);
    if (!opened) {
        *why = driver.input + " gives frames the player cannot decode";
        return nullptr;
    }
    s->stream = v;
    std::unique_ptr<Device> d(new Device());
    d->width_ = p->width;
    d->height_ = p->height;
    d->s_ = std::move(s);
    ++gOpenDevices;
    return d;
}

bool Device::ReadFrame() {
    State& s = *s_;
    // A device that sends something else for ever is not waited on for ever.
    for (int packets = 0; packets < 64; ++packets) {
        // Frames the decoder already holds are taken before another packet is read, since one
        // packet can give several. When it has none, a packet is fed and the next pass asks again,
        // so both discarded frames and foreign packets use up the 64 passes.
        if (Av().avcodec_receive_frame(s.codec, s.frame) == 0) {
            // A frame of another size than announced is not shown.
            if (s.frame->width != width_ || s.frame->height != height_) continue;
            hasFrame_ = true;
            return true;
        }
        if (Av().av_read_frame(s.format, s.packet) < 0) return false;
        if (s.packet->stream_index == s.stream) Av().avcodec_send_packet(s.codec, s.packet);
        Av().av_packet_unref(s.packet);
    }
    return false;
}

bool Device::ConvertBGR(int width, int height, uint8_t* out, size_t rowBytes) {
    State& s = *s_;
    if (!hasFrame_ || width <= 0 || height <= 0 || width > kMaxFrameSide || height > kMaxFrameSide || !out ||
        rowBytes < size_t(width) * 3)
        return false;
    AVFrame* f = s.frame;
    // The scaler is kept between calls and remade only when a size or the pixel format changes;
    // the returned pointer replaces the old one, which may have been freed.
    s.scale = Av().sws_getCachedContext(s.scale, f->width, f->height, AVPixelFormat(f->format), width, height,
                                   AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!s.scale) return false;
    // Bottom-up: the first row written is the last in memory.
    uint8_t* planes[4] = {out + size_t(height - 1) * rowBytes, nullptr, nullptr, nullptr};
    // With 3 rows of 12 bytes the start is out + 24 and the stride -12, so rows land at offsets
    // 24, 12 and 0.
    int strides[4] = {-int(rowBytes), 0, 0, 0};
    return Av().sws_scale(s.scale, f->data, f->linesize, 0, f->height, planes, strides) == height;
}

namespace testing {
int OpenDeviceCount() { return gOpenDevices; }
}  // namespace testing

}  // namespace capture
