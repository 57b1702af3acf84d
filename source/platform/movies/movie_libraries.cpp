/*
 * Opens the FFmpeg shared libraries at run time and binds the functions the player calls into one
 * table of function pointers. Each library goes through the same steps: its versioned name is
 * built from the headers' major number, it is opened, its calls are bound, and its own version
 * call is checked. The first failure ends the load and its reason is kept. The outcome, good or
 * bad, stays in one global record, so later requests get the same answer until a testing hook
 * clears the mark.
 */
#include "platform/movies/movie_libraries.h"

#include "platform/win/system/library.h"

namespace movies {

namespace {

// The outcome of the last load attempt, kept so that a failure is answered again with its reason
// instead of being tried anew.
struct Loaded {
    bool tried = false;
    bool ok = false;
    std::string why;
    // Value-initialised, so every slot is null until a load succeeds.
    MovieLibraries calls{};
};

Loaded gLoaded;
std::string gHiddenLibrary, gHiddenCall;

// A library opened by its versioned name, its calls bound by bind.
template <class Bind>
bool LoadOne(const std::string& soname, std::string* why, Bind bind) {
    // A hidden library is asked for under a name with .hidden added, so the test runs through the
    // same failure path as a library that is really absent.
    const std::string name = soname == gHiddenLibrary ? soname + ".hidden" : soname;
    void* library = win::OpenSystemLibrary(name.c_str(), why);
    if (!library) return false;
    win::CallBinder binder{library, why};
    // The slot is taken by reference with its type deduced, so one lambda serves function pointers
    // of every signature.
    auto find = [&](auto& slot, const char* call) {
        // The temporary string with the altered name lives until the end of this full expression,
        // so its characters stay valid while binder runs.
        binder(slot, call == gHiddenCall ? (gHiddenCall + ".hidden").c_str() : call);
    };
    bind(find);
    // The library's name goes in front here because the reason for a failed call would not
    // otherwise show which library it was looked for in.
    if (!binder.ok) *why = soname + ": " + *why;
    return binder.ok;
}

// Compares the major number only: a library reporting 59.37.100 passes for major 59, and one
// reporting 60.x fails. The reason is written only on a mismatch.
bool VersionMatches(unsigned version, unsigned major, const std::string& soname, std::string* why) {
    if (AV_VERSION_MAJOR(version) == major) return true;
    *why = soname + " is of version " + std::to_string(AV_VERSION_MAJOR(version)) + ", not " + std::to_string(major);
    return false;
}

// For example, libavcodec and 59 give libavcodec.so.59.
std::string SoName(const char* base, int major) { return std::string(base) + ".so." + std::to_string(major); }

// In the order they need each other.
bool LoadAll(MovieLibraries& c, std::string* why) {
    const std::string util = SoName("libavutil", LIBAVUTIL_VERSION_MAJOR);
    // The || matters: avutil_version is called through its slot only after LoadOne has succeeded,
    // since after a failure the slot may still be null. The groups below rely on the same order.
    if (!LoadOne(util, why, [&](auto find) {
            find(c.avutil_version, "avutil_version");
            find(c.av_frame_alloc, "av_frame_alloc");
            find(c.av_frame_free, "av_frame_free");
            find(c.av_rescale_q, "av_rescale_q");
            find(c.av_log_set_level, "av_log_set_level");
            find(c.av_dict_set, "av_dict_set");
            find(c.av_dict_set_int, "av_dict_set_int");
            find(c.av_dict_free, "av_dict_free");
        }) ||
        !VersionMatches(c.avutil_version(), LIBAVUTIL_VERSION_MAJOR, util, why))
        return false;
    const std::string resample = SoName("libswresample", LIBSWRESAMPLE_VERSION_MAJOR);
    if (!LoadOne(resample, why, [&](auto find) {
            find(c.swresample_version, "swresample_version");
            find(c.swr_alloc_set_opts2, "swr_alloc_set_opts2");
            find(c.swr_init, "swr_init");
            find(c.swr_free, "swr_free");
            find(c.swr_get_out_samples, "swr_get_out_samples");
            find(c.swr_convert, "swr_convert");
        }) ||
        !VersionMatches(c.swresample_version(), LIBSWRESAMPLE_VERSION_MAJOR, resample, why))
        return false;
    const std::string scale = SoName("libswscale", LIBSWSCALE_VERSION_MAJOR);
    if (!LoadOne(scale, why, [&](auto find) {
            find(c.swscale_version, "swscale_version");
            find(c.sws_getCachedContext, "sws_getCachedContext");
            find(c.sws_scale, "sws_scale");
            find(c.sws_freeContext, "sws_freeContext");
        }) ||
        !VersionMatches(c.swscale_version(), LIBSWSCALE_VERSION_MAJOR, scale, why))
        return false;
    const std::string codec = SoName("libavcodec", LIBAVCODEC_VERSION_MAJOR);
    if (!LoadOne(codec, why, [&](auto find) {
            find(c.avcodec_version, "avcodec_version");
            find(c.av_packet_alloc, "av_packet_alloc");
            find(c.av_packet_free, "av_packet_free");
            find(c.av_packet_unref, "av_packet_unref");
            find(c.avcodec_find_decoder, "avcodec_find_decoder");
            find(c.avcodec_alloc_context3, "avcodec_alloc_context3");
            find(c.avcodec_parameters_to_context, "avcodec_parameters_to_context");
            find(c.avcodec_open2, "avcodec_open2");
            find(c.avcodec_free_context, "avcodec_free_context");
            find(c.avcodec_send_packet, "avcodec_send_packet");
            find(c.avcodec_receive_frame, "avcodec_receive_frame");
            find(c.avcodec_flush_buffers, "avcodec_flush_buffers");
        }) ||
        !VersionMatches(c.avcodec_version(), LIBAVCODEC_VERSION_MAJOR, codec, why))
        return false;
    // The last library decides the result, so the condition is turned round: && keeps the version
    // call behind a successful load, just as || does above.
    const std::string format = SoName("libavformat", LIBAVFORMAT_VERSION_MAJOR);
    return LoadOne(format, why,
                   [&](auto find) {
                       find(c.avformat_version, "avformat_version");
                       find(c.avformat_open_input, "avformat_open_input");
                       find(c.avformat_find_stream_info, "avformat_find_stream_info");
                       find(c.avformat_close_input, "avformat_close_input");
                       find(c.av_find_best_stream, "av_find_best_stream");
                       find(c.av_read_frame, "av_read_frame");
                       find(c.av_seek_frame, "av_seek_frame");
                   }) &&
           VersionMatches(c.avformat_version(), LIBAVFORMAT_VERSION_MAJOR, format, why);
}

}  // namespace

const MovieLibraries* LoadMovieLibraries(std::string* why) {
    Loaded& l = gLoaded;
    if (!l.tried) {
        // Marked before the outcome is known, so a failed load counts as tried too and is not
        // repeated at each request.
        l.tried = true;
        l.why.clear();
        // Filled apart from the shared table, so a load that fails halfway leaves the table of an
        // earlier success untouched.
        MovieLibraries calls{};
        l.ok = LoadAll(calls, &l.why);
        // A table half bound is never handed out.
        if (l.ok) {
            l.calls = calls;
            // Silences FFmpeg's own messages, which it would otherwise print to standard error.
            l.calls.av_log_set_level(AV_LOG_QUIET);
        }
    }
    if (why) *why = l.why;
    // The pointer leads into the global record, so it stays valid for the whole process and the
    // caller must not free it.
    return l.ok ? &l.calls : nullptr;
}

// Does not load anything: before a successful LoadMovieLibraries the slots are null and must not
// be called.
const MovieLibraries& Av() { return gLoaded.calls; }

namespace testing {

void HideMovieLibrary(const char* soname) {
    const std::string hidden = soname ? soname : "";
    // Only a change of name asks for a new load; setting the same name again keeps the remembered
    // outcome.
    if (hidden != gHiddenLibrary) gLoaded.tried = false;
    gHiddenLibrary = hidden;
}

void HideMovieCall(const char* name) {
    const std::string hidden = name ? name : "";
    if (hidden != gHiddenCall) gLoaded.tried = false;
    gHiddenCall = hidden;
}

}  // namespace testing

}  // namespace movies
