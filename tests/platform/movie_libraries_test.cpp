// FFmpeg's libraries, loaded at the first movie: every call is found, and a
// library or call that is missing (here hidden under another name) leaves
// the player without movies and says which; once it is back, movies open.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "platform/movies/movie_decoder.h"
#include "platform/movies/movie_libraries.h"
#include "support/temp_folder.h"

namespace {

// A second of colour, made once by ffmpeg; empty when it could not be.
const std::string& Clip() {
    static swtest::TempFolder folder;
    static const std::string path = [] {
        std::string p = folder / "clip.avi";
        std::string command = "ffmpeg -v error -y -f lavfi -i color=c=red:size=32x24:rate=10:duration=1 -c:v mjpeg " +
                              p + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? p : std::string();
    }();
    return path;
}

TEST(MovieLibraries, EveryCallIsFoundAndTheVersionsAreTheHeaders) {
    std::string why = "unchanged";
    const movies::MovieLibraries* calls = movies::LoadMovieLibraries(&why);
    ASSERT_NE(calls, nullptr) << why;
    EXPECT_EQ(why, "");
    EXPECT_EQ(AV_VERSION_MAJOR(calls->avcodec_version()), LIBAVCODEC_VERSION_MAJOR);
    EXPECT_EQ(AV_VERSION_MAJOR(calls->avformat_version()), LIBAVFORMAT_VERSION_MAJOR);
    // The table is one slot per call: none of them is left empty.
    for (size_t i = 0; i < sizeof *calls / sizeof(void*); ++i) {
        void* slot = nullptr;
        std::memcpy(&slot, reinterpret_cast<const char*>(calls) + i * sizeof slot, sizeof slot);
        EXPECT_NE(slot, nullptr) << "slot " << i;
    }
    EXPECT_EQ(&movies::Av(), calls);
}

TEST(MovieLibraries, AMissingLibraryIsNamedAndNoMovieOpensUntilItIsBack) {
    if (Clip().empty()) GTEST_SKIP() << "ffmpeg made no clip";
    const std::string names[] = {"libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
                                 "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
                                 "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR),
                                 "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
                                 "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR)};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        movies::testing::HideMovieLibrary(name.c_str());
        std::string why;
        EXPECT_EQ(movies::LoadMovieLibraries(&why), nullptr);
        EXPECT_NE(why.find(name), std::string::npos) << why;
        EXPECT_EQ(movies::Decoder::Open(Clip()), nullptr);
        movies::testing::HideMovieLibrary(nullptr);
        EXPECT_NE(movies::LoadMovieLibraries(&why), nullptr) << why;
        std::unique_ptr<movies::Decoder> d = movies::Decoder::Open(Clip());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DecodeTo(0), 0);
    }
}

TEST(MovieLibraries, AMissingCallCountsAsAMissingLibrary) {
    for (const char* call : {"av_frame_alloc", "swr_convert", "sws_scale", "avcodec_open2", "av_seek_frame"}) {
        SCOPED_TRACE(call);
        movies::testing::HideMovieCall(call);
        std::string why;
        EXPECT_EQ(movies::LoadMovieLibraries(&why), nullptr);
        EXPECT_NE(why.find(call), std::string::npos) << why;
        EXPECT_NE(why.find(".so."), std::string::npos) << why;
    }
    movies::testing::HideMovieCall(nullptr);
    EXPECT_NE(movies::LoadMovieLibraries(), nullptr);
}

}  // namespace
