// The movie decoder on clips ffmpeg makes here. Pictures of every width
// from 150 to 200 are converted into rows of exactly their width that end
// at a page the process may not touch, so a write past them stops the run;
// every pixel of each row must be the clip's colour. Movies with B-frames
// show the picture ffprobe gives the time, also for the frames drained
// from the decoder at the end.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/movies/movie_decoder.h"
#include "support/temp_folder.h"

namespace {

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

bool HaveFfmpeg() {
    static const bool have = Shell("ffmpeg -version") && Shell("ffprobe -version");
    return have;
}

// n bytes that end where a page no one may touch begins.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t n) : size_(n) {
        page_ = size_t(sysconf(_SC_PAGESIZE));
        const size_t pages = (n + page_ - 1) / page_;
        total_ = (pages + 1) * page_;
        void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(p);
        if (mprotect(base_ + pages * page_, page_, PROT_NONE) != 0) return;
        data_ = base_ + pages * page_ - n;
    }
    ~GuardedBytes() {
        if (base_) munmap(base_, total_);
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;
    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    size_t size_ = 0, page_ = 0, total_ = 0;
    uint8_t* base_ = nullptr;
    uint8_t* data_ = nullptr;
};

// The colour of the sweep's clips, as ffmpeg's yuv420p gives it back.
constexpr uint32_t kSweepColour = 0x3070C0;
constexpr int kSweepHeight = 24;

bool Near(uint32_t a, uint32_t b, int tolerance = 12) {
    for (int shift : {16, 8, 0})
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    return true;
}

// One yuv420p clip per width of a codec, from one run of ffmpeg, made when
// first asked for.
class WidthSweep : public ::testing::TestWithParam<const char*> {
protected:
    static void TearDownTestSuite() {
        delete folder_;
        folder_ = nullptr;
    }
    static bool Made(const std::string& codec) {
        if (!HaveFfmpeg()) return false;
        if (!folder_) folder_ = new swtest::TempFolder;
        std::string command = "ffmpeg -v error -y -f lavfi -i color=c=0x3070C0:s=200x24:r=10:d=0.3";
        for (int w = 150; w <= 200; ++w) {
            // Four-two-zero pictures of an odd width are not what every
            // encoder takes: only ffv1 makes those.
            if ((w % 2) && codec != "ffv1") continue;
            command += " -vf scale=" + std::to_string(w) + ":" + std::to_string(kSweepHeight) +
                       " -pix_fmt yuv420p -c:v " + (codec == "h264" ? "libx264" : codec) + " " + Path(codec, w);
        }
        return Shell(command);
    }
    static std::string Path(const std::string& codec, int w) {
        return *folder_ / (codec + "_" + std::to_string(w) + (codec == "h264" ? ".mp4" : ".avi"));
    }
    static inline swtest::TempFolder* folder_ = nullptr;
};

TEST_P(WidthSweep, EveryWidthFillsExactlyItsRows) {
    const std::string codec = GetParam();
    if (!Made(codec)) GTEST_SKIP() << "ffmpeg made no " << codec << " clips";
    for (int w = 150; w <= 200; ++w) {
        if ((w % 2) && codec != "ffv1") continue;
        SCOPED_TRACE(testing::Message() << codec << " width " << w);
        std::unique_ptr<movies::Decoder> d = movies::Decoder::Open(Path(codec, w));
        ASSERT_TRUE(d);
        ASSERT_EQ(d->Info().width, w);
        ASSERT_EQ(d->DecodeTo(0), 0);
        // At its own size (the unscaled path) and scaled to other widths.
        for (int to : {w, w - 1, w + 3}) {
            const size_t row = size_t(to) * 4;
            GuardedBytes out(row * kSweepHeight);
            ASSERT_TRUE(out.data());
            std::fill(out.data(), out.data() + out.size(), uint8_t(0xA5));
            ASSERT_TRUE(d->Convert32(to, kSweepHeight, out.data(), row)) << "to " << to;
            int wrong = 0;
            for (int y = 0; y < kSweepHeight; ++y)
                for (int x = 0; x < to; ++x) {
                    const uint8_t* p = out.data() + size_t(y) * row + size_t(x) * 4;
                    wrong += !Near(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], kSweepColour);
                }
            EXPECT_EQ(wrong, 0) << "to " << to;
            // The 8-bit form: rows of one byte a pixel, as exact.
            movies::PaletteLookup lookup;
            lookup.Build({{0, 0, 0, 0}, {0x30, 0x70, 0xC0, 0}, {255, 255, 255, 0}});
            GuardedBytes eight(size_t(to) * kSweepHeight);
            ASSERT_TRUE(d->Convert8(to, kSweepHeight, lookup, eight.data(), size_t(to)));
            EXPECT_EQ(size_t(std::count(eight.data(), eight.data() + eight.size(), uint8_t(1))), eight.size())
                << "8-bit, to " << to;
        }
        // The packed frame at the movie's own size: every pixel its colour.
        std::vector<uint8_t> dib;
        ASSERT_TRUE(d->PackedFrame(&dib));
        ASSERT_EQ(dib.size(), 40 + size_t(w) * 4 * kSweepHeight);
        int wrong = 0;
        for (size_t i = 40; i + 4 <= dib.size(); i += 4)
            wrong += !Near(uint32_t(dib[i + 2]) << 16 | uint32_t(dib[i + 1]) << 8 | dib[i], kSweepColour);
        EXPECT_EQ(wrong, 0) << "packed frame";
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, WidthSweep, ::testing::Values("mpeg4", "ffv1", "h264"));

// Movies whose decoder holds B-frames back: the picture shown at a time is
// the last one whose time has come, the times as ffprobe reads them; a
// picture ffprobe gives no time (the ones drained at the end) follows the
// one before by a frame's duration (a tenth of a second here).
struct BFrameClip {
    const char* name;
    const char* options;
};

void PrintTo(const BFrameClip& c, std::ostream* os) { *os << c.name; }

class BFrames : public ::testing::TestWithParam<BFrameClip> {};

// What ffprobe says of the clip (its entries, one a line): times in ms, -1
// for none.
std::vector<int64_t> Probe(const std::string& path, const std::string& entries) {
    const std::string out = path + ".probe";
    std::vector<int64_t> times;
    if (!Shell("(ffprobe -v error -select_streams v -show_entries " + entries + " -of csv=p=0 '" + path + "' > '" +
               out + "')"))
        return times;
    std::istringstream lines(swtest::TempFolder::Read(out));
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        times.push_back(line.rfind("N/A", 0) == 0 ? -1 : std::llround(std::stod(line) * 1000));
    }
    return times;
}

TEST_P(BFrames, DrainedFramesFollowTheFramesBeforeThem) {
    if (!HaveFfmpeg()) GTEST_SKIP() << "no ffmpeg";
    swtest::TempFolder folder;
    const std::string path = folder / GetParam().name;
    ASSERT_TRUE(Shell(std::string("ffmpeg -v error -y -f lavfi -i testsrc=s=64x48:r=10:d=1.2 ") + GetParam().options +
                      " '" + path + "'"))
        << "ffmpeg could not make " << GetParam().name;
    // The frames in the order they come out, and the time the file starts at.
    std::vector<int64_t> times = Probe(path, "frame=best_effort_timestamp_time");
    const std::vector<int64_t> start = Probe(path, "format=start_time");
    ASSERT_EQ(times.size(), 12u);
    ASSERT_EQ(start.size(), 1u);
    ASSERT_GE(times[0], 0);
    EXPECT_EQ(times.back(), -1) << "the clip has no frame without a time to test";
    for (size_t i = 1; i < times.size(); ++i)
        if (times[i] < 0) times[i] = times[i - 1] + 100;
    std::unique_ptr<movies::Decoder> d = movies::Decoder::Open(path);
    ASSERT_TRUE(d);
    for (int64_t ms = 0; ms <= 1500; ms += 25) {
        int64_t due = 0;
        for (size_t i = 0; i < times.size(); ++i)
            if (times[i] - std::max<int64_t>(start[0], 0) <= ms) due = int64_t(i);
        EXPECT_EQ(d->DecodeTo(ms), due) << "at " << ms << " ms";
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, BFrames,
                         ::testing::Values(BFrameClip{"mpeg4.avi", "-c:v mpeg4 -bf 2 -g 12"},
                                           BFrameClip{"xvid.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 12"},
                                           BFrameClip{"h264.avi", "-c:v libx264 -bf 2 -g 12"}),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             return n.substr(0, n.find('.'));
                         });

}  // namespace
