// FFmpeg's libraries, which only stacks with movies (and capture) need:
// loaded by their versioned names at the first movie, not at start-up, each
// call the player makes found by name and each library's version checked
// against the headers it was built with before any call is made.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace movies {

// The calls, each slot named as its function.
struct MovieLibraries {
    // libavutil
    decltype(&::avutil_version) avutil_version;
    decltype(&::av_frame_alloc) av_frame_alloc;
    decltype(&::av_frame_free) av_frame_free;
    decltype(&::av_rescale_q) av_rescale_q;
    decltype(&::av_log_set_level) av_log_set_level;
    decltype(&::av_dict_set) av_dict_set;
    decltype(&::av_dict_set_int) av_dict_set_int;
    decltype(&::av_dict_free) av_dict_free;
    // libswresample
    decltype(&::swresample_version) swresample_version;
    decltype(&::swr_alloc_set_opts2) swr_alloc_set_opts2;
    decltype(&::swr_init) swr_init;
    decltype(&::swr_free) swr_free;
    decltype(&::swr_get_out_samples) swr_get_out_samples;
    decltype(&::swr_convert) swr_convert;
    // libswscale
    decltype(&::swscale_version) swscale_version;
    decltype(&::sws_getCachedContext) sws_getCachedContext;
    decltype(&::sws_scale) sws_scale;
    decltype(&::sws_freeContext) sws_freeContext;
    // libavcodec
    decltype(&::avcodec_version) avcodec_version;
    decltype(&::av_packet_alloc) av_packet_alloc;
    decltype(&::av_packet_free) av_packet_free;
    decltype(&::av_packet_unref) av_packet_unref;
    decltype(&::avcodec_find_decoder) avcodec_find_decoder;
    decltype(&::avcodec_alloc_context3) avcodec_alloc_context3;
    decltype(&::avcodec_parameters_to_context) avcodec_parameters_to_context;
    decltype(&::avcodec_open2) avcodec_open2;
    decltype(&::avcodec_free_context) avcodec_free_context;
    decltype(&::avcodec_send_packet) avcodec_send_packet;
    decltype(&::avcodec_receive_frame) avcodec_receive_frame;
    decltype(&::avcodec_flush_buffers) avcodec_flush_buffers;
    // libavformat
    decltype(&::avformat_version) avformat_version;
    decltype(&::avformat_open_input) avformat_open_input;
    decltype(&::avformat_find_stream_info) avformat_find_stream_info;
    decltype(&::avformat_close_input) avformat_close_input;
    decltype(&::av_find_best_stream) av_find_best_stream;
    decltype(&::av_read_frame) av_read_frame;
    decltype(&::av_seek_frame) av_seek_frame;
};

// The calls, the libraries loaded at the first call of the process; null
// when a library, one of its calls or its version is missing, with why
// saying which (for instance "libavcodec.so.59: cannot open shared object
// file: No such file or directory").
const MovieLibraries* LoadMovieLibraries(std::string* why = nullptr);
// The calls once LoadMovieLibraries has answered them.
const MovieLibraries& Av();

namespace testing {
// Until cleared (null), the library of that versioned name, or the call of
// that name, is looked for under another name and so found missing; the
// next load tries again.
void HideMovieLibrary(const char* soname);
void HideMovieCall(const char* name);
}  // namespace testing

}  // namespace movies
