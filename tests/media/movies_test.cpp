// Movies on the headless display, from clips ffmpeg makes: the frame due at
// a time (checked against ffmpeg's own decode), the two players chosen by
// the file's extension, loops, hide-when-done, sound-only movies, posters,
// disposing, and the missing players.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "display/display_fixture.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "host/file_slots.h"
#include "host/player_startup.h"
#include "media/movie_clips.h"
#include "media/movie_players.h"
#include "media/movies.h"
#include "objects/button_record.h"
#include "platform/win/headless/headless.h"
#include "objects/action_record.h"
#include "objects/button_actions.h"
#include "objects/tool_state.h"
#include "platform/win/headless/headless_files.h"
#include "platform/movies/movie_decoder.h"
#include "platform/movies/movie_libraries.h"
#include "platform/movies/movie_window.h"
#include "platform/win/backend.h"
#include "platform/movies/video_for_windows.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "media/media_fixture.h"
#include "string_ids.h"
#include "support/picture_builder.h"
#include "support/temp_folder.h"

namespace pb = picture_builder;
namespace me = movie_entry;
namespace mc = movie_clips;

namespace {

constexpr int kW = 96, kH = 64;
constexpr stack_builder::Rect kMovieRect{8, 8, 40, 32};  // the clip's own size
constexpr stack_builder::Rect kOverlapRect{24, 16, 56, 40};
constexpr stack_builder::Rect kApartRect{56, 8, 88, 32};

struct MovieButton {
    uint16_t id;
    std::string file;
    uint32_t options = 0;
    stack_builder::Rect rect = kMovieRect;
};

// Pixels of a PNG, 0x00RRGGBB.
using media_fixture::Near;
using media_fixture::Picture;
using media_fixture::ReadPng;

class MoviesTest : public DisplayTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (mc::Folder().empty()) GTEST_SKIP() << "ffmpeg made no clips";
    }

    // A white card with the movie buttons; the clips copied beside the
    // stack under the buttons' file names.
    void Show(const std::vector<MovieButton>& buttons, int depth = 32) {
        // Cards this small are not enlarged to a window's minimum.
        SetMinWindowSize(20, 20);
        StartDisplay(depth, kW, kH);
        win::ShowWindow(window_, win::SW_SHOW);
        win::testing::SetClock(1000);
        gMediaCaps = GetMediaCaps();
        stack_builder::Stack s;
        stack_builder::Card& c = media_fixture::WhiteCard(s, kW, kH);
        // The clips in a folder of this test's own beside the stack.
        files_ = std::make_unique<swtest::TempFolder>();
        folder_ = files_->path();
        char windowsFolder[1024] = {};
        ASSERT_TRUE(win::MapFromHostPath(folder_.c_str(), windowsFolder, sizeof windowsFolder));
        std::string stored = windowsFolder;
        stored.insert(1, ":");
        for (char& ch : stored)
            if (ch == '\\') ch = ':';
        if (stored.back() != ':') stored += ':';
        for (const MovieButton& b : buttons) {
            stack_builder::Object o = stack_builder::Button(b.id, {0, 60, 4, 64});
            o.U16(button_record::kActionFlags, 0x100);
            o.Add(stack_builder::Action(action_record::kMovie)
                      .R(action_record::kRect, b.rect)
                      .U32(action_record::kMovieOptions, b.options)
                      .U16(action_record::kMovieVolume, 200)
                      .Ref(stored + b.file, b.file));
            c.Add(o);
            std::string clip = b.file;
            for (char& ch : clip) ch = char(std::tolower(uint8_t(ch)));
            if (clip.rfind("clip.", 0) == 0) clip = clip.substr(clip.size() - 4) == ".avi" ? "clip.avi" : "clip.mov";
            ASSERT_TRUE(mc::CopyClip(clip, folder_ + b.file)) << clip;
        }
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 0, 0, 1);
    }

    // Opens and plays the button's movie as the button runner does.
    void Press(uint16_t id) {
        const uint8_t* action = Action(id);
        ASSERT_NE(action, nullptr);
        OpenObjectMovie(action, id, 0, gMediaCaps);
        ASSERT_TRUE(PlayMovie(id));
    }

    const uint8_t* Action(uint16_t id) {
        Handle holder = 0;
        uint32_t offset = 0;
        if (!FindActionById(id, action_record::kMovie, &holder, &offset)) return nullptr;
        return HLock(holder) + offset;  // the card stays locked: the stack is this test's
    }

    MovieEntry Entry(uint16_t id) {
        MovieEntry e;
        EXPECT_GE(FindMovieEntry(gMovieTable, id, &e), 0);
        return e;
    }

    Picture Snap() {
        std::string path = folder_ + "snap.png";
        EXPECT_TRUE(win::WriteWindowPng(window_, path.c_str()));
        return ReadPng(path);
    }

    // The player's loop as the main handler runs it: each message offered
    // to the movies first.
    void Pump(int ms) {
        for (int t = 0; t < ms; t += 10) {
            win::testing::AdvanceClock(10);
            win::MSG m;
            while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE))
                if (m.hwnd != window_ || !MoviesEvent(window_, m.message, m.wParam, m.lParam, gMediaCaps))
                    win::DispatchMessage(&m);
        }
    }

    std::vector<win::HWND> Children() {
        std::vector<win::HWND> kids;
        for (win::HWND c = win::GetWindow(window_, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT))
            kids.push_back(c);
        return kids;
    }

    std::unique_ptr<swtest::TempFolder> files_;
    std::string folder_;
};

// The colour at the middle of the clip's segment that a time falls in.
uint32_t Segment(double seconds) { return seconds < 1 ? 0xFF0000 : seconds < 2 ? 0x00FF00 : 0x0000FF; }

TEST_P(MoviesTest, FrameDueAtATimeMatchesFfmpegsDecode) {
    for (const char* file : {"clip.mov", "clip.avi"}) {
        Show({{5, file}}, GetParam());
        Press(5);
        double done = 0;
        for (double at : {0.05, 0.55, 1.45, 2.35, 2.95}) {
            win::testing::AdvanceClock(win::DWORD((at - done) * 1000));
            done = at;
            Picture pic = Snap();
            ASSERT_EQ(pic.width, kW);
            std::vector<uint8_t> ref = mc::ReferenceFrame(folder_ + file, at, mc::kWidth, mc::kHeight);
            ASSERT_EQ(ref.size(), size_t(mc::kWidth * mc::kHeight * 3)) << folder_ + file;
            for (auto [x, y] : {std::pair{2, 2}, std::pair{16, 12}, std::pair{29, 21}}) {
                const uint8_t* r = &ref[(size_t(y) * mc::kWidth + x) * 3];
                uint32_t want = (uint32_t(r[0]) << 16) | (uint32_t(r[1]) << 8) | r[2];
                uint32_t got = pic.At(kMovieRect.left + x, kMovieRect.top + y);
                EXPECT_TRUE(Near(got, want, 24)) << file << " at " << at << ": " << std::hex << got << " vs " << want;
                EXPECT_TRUE(Near(got, Segment(at), 24)) << file << " at " << at;
            }
            // Outside the movie the card shows.
            EXPECT_EQ(pic.At(kMovieRect.right + 2, kMovieRect.top), 0xFFFFFFu);
        }
        win::testing::AdvanceClock(1000);
        EXPECT_TRUE(MovieDone(5)) << file;
        DisposeAllMovies(0);
    }
}
INSTANTIATE_TEST_SUITE_P(Depths, MoviesTest, ::testing::Values(8, 32));

TEST_F(MoviesTest, ExtensionChoosesThePlayerWhateverItsCase) {
    struct Case {
        const char* file;
        uint32_t kind;
        const char* windowClass;
    } cases[] = {
        {"clip.avi", me::kAvi, "MCIWndClass"},
        {"CLIP.AVI", me::kAvi, "MCIWndClass"},
        {"Clip.Avi", me::kAvi, "MCIWndClass"},
        {"clip.mov", me::kQuickTime, "SWMovieController"},
        {"CLIP.MPG", me::kQuickTime, "SWMovieController"},
    };
    for (const Case& c : cases) {
        Show({{5, c.file}});
        Press(5);
        MovieEntry e = Entry(5);
        EXPECT_EQ(e.flags & (me::kAvi | me::kQuickTime), c.kind) << c.file;
        std::vector<win::HWND> kids = Children();
        ASSERT_EQ(kids.size(), 1u) << c.file;
        char name[64] = {};
        win::GetClassName(kids[0], name, sizeof name);
        EXPECT_STREQ(name, c.windowClass) << c.file;
        EXPECT_TRUE(win::IsWindowVisible(kids[0]));
        DisposeAllMovies(0);
    }
}

// A second open of the same AVI (a poster's button, any second press) keeps
// the entry and its one window.
TEST_F(MoviesTest, SecondOpenOfAnAviKeepsItsWindow) {
    Show({{5, "clip.avi"}});
    Press(5);
    win::HWND first = win::HWND(Entry(5).movie);
    Press(5);
    EXPECT_EQ(win::HWND(Entry(5).movie), first);
    EXPECT_EQ(Children().size(), 1u);
    DisposeAllMovies(0);
    win::RunMessageLoop(10);
    EXPECT_TRUE(Children().empty());
}

TEST_F(MoviesTest, DisposeAllMoviesLeavesNoWindowAndNoOpenFile) {
    Show({{5, "clip.avi"}, {6, "clip.mov", 0, kApartRect}, {7, "tone.mov", 0, kOverlapRect}});
    for (uint16_t id : {5, 6, 7}) Press(id);
    int shown = 0;
    for (win::HWND w : Children()) shown += win::IsWindowVisible(w) ? 1 : 0;
    EXPECT_EQ(shown, 2);  // the tone has no picture and no bar: its window does not show
    EXPECT_EQ(DisposeAllMovies(1), 0);
    EXPECT_EQ(gMovieTable, 0u);
    // The AVI's window is hidden at once and goes when its close comes.
    for (win::HWND w : Children()) EXPECT_FALSE(win::IsWindowVisible(w));
    win::RunMessageLoop(10);
    EXPECT_TRUE(Children().empty());
    EXPECT_EQ(movies::testing::OpenDecoderCount(), 0);
}

TEST_F(MoviesTest, LoopingMoviesCountAsDoneAndStartAgain) {
    for (const char* file : {"clip.mov", "clip.avi"}) {
        Show({{5, file, me::kLoop}});
        Press(5);
        EXPECT_TRUE(MovieDone(5));
        // 3.5 s in: the second time round, in red. The AVI starts again on
        // its window's notice, which the player window's loop delivers.
        Pump(3500);
        Picture pic = Snap();
        EXPECT_TRUE(Near(pic.At(kMovieRect.left + 16, kMovieRect.top + 12), 0xFF0000, 24)) << file;
        Pump(1000);
        pic = Snap();
        EXPECT_TRUE(Near(pic.At(kMovieRect.left + 16, kMovieRect.top + 12), 0x00FF00, 24)) << file;
        DisposeAllMovies(0);
    }
}

TEST_F(MoviesTest, HideWhenDoneHidesAtTheEndAndWhenAnOverlappingMovieStarts) {
    for (const char* file : {"clip.mov", "clip.avi"}) {
        Show({{5, file, me::kHideWhenDone}, {6, file, 0, kOverlapRect}});
        Press(5);
        win::testing::AdvanceClock(3100);
        EXPECT_TRUE(MovieDone(5));
        MoviesEvent(window_, win::WM_TIMER, 1, 0, gMediaCaps);
        EXPECT_TRUE(Entry(5).flags & me::kFinished) << file;
        Picture pic = Snap();
        EXPECT_EQ(pic.At(kMovieRect.left + 2, kMovieRect.top + 2), 0xFFFFFFu) << file;

        // Started again, then stopped and hidden by the movie over it.
        Press(5);
        win::testing::AdvanceClock(500);
        Press(6);
        EXPECT_TRUE(Entry(5).flags & me::kFinished) << file;
        pic = Snap();
        EXPECT_EQ(pic.At(kMovieRect.left + 2, kMovieRect.top + 2), 0xFFFFFFu) << file;
        EXPECT_TRUE(Near(pic.At(kOverlapRect.left + 2, kOverlapRect.top + 2), 0xFF0000, 24)) << file;
        DisposeAllMovies(0);
    }
}

// Another tool closes the card's movies; once the browse tool is back, the
// next arrival at a card starts them again.
TEST_F(MoviesTest, BrowsingAgainLetsArrivalsStartTheCardsMovies) {
    Show({{5, "clip.mov", me::kOnCard | me::kPlayAtOnce}});
    Pump(1500);
    EXPECT_TRUE(Near(Snap().At(kMovieRect.left + 16, kMovieRect.top + 12), 0x00FF00, 24));
    SetCurrentTool(20);
    EXPECT_LT(FindMovieEntry(gMovieTable, 5, nullptr), 0);
    SetCurrentTool(18);
    ShowCard(gCurCard, 0, 0, 1);
    Pump(1500);
    EXPECT_TRUE(Near(Snap().At(kMovieRect.left + 16, kMovieRect.top + 12), 0x00FF00, 24));
    DisposeAllMovies(0);
}

// The play bar's thumb dragged as a person drags it: the picture follows
// the mouse along the track, and play goes on from where it is let go.
TEST_F(MoviesTest, TheControllersThumbIsDraggedToSeek) {
    constexpr stack_builder::Rect kWide{8, 4, 88, 60};
    Show({{5, "clip.avi", me::kControllerVisible, kWide}});
    Press(5);
    Pump(300);
    const win::HWND movie = win::HWND(Entry(5).movie);
    ASSERT_TRUE(win::IsWindow(movie));
    win::RECT client{};
    win::GetClientRect(movie, &client);
    auto at = [&](int x) {
        win::POINT p{x, client.bottom - movies::kPlayBarHeight / 2};
        win::ClientToScreen(movie, &p);
        return p;
    };
    // The track runs from x 18 to 4 short of the right edge over the 3 s.
    auto xOf = [&](int64_t ms) { return 18 + int(ms * (client.right - 22) / 3000); };
    win::POINT p = at(xOf(500));
    win::input::Mouse(win::WM_LBUTTONDOWN, p.x, p.y);
    Pump(10);
    EXPECT_NEAR(double(movies::Position(movie)), 500, 80);
    p = at(xOf(2500));
    win::input::Mouse(win::WM_MOUSEMOVE, p.x, p.y);
    Pump(200);
    // Held, the thumb keeps the picture where it is: blue, the last second.
    EXPECT_NEAR(double(movies::Position(movie)), 2500, 80);
    Picture pic = Snap();
    EXPECT_TRUE(Near(pic.At(kWide.left + 16, kWide.top + 12), 0x0000FF, 24));
    // Past the window's end the drag still follows, up to the end.
    p = at(client.right + 40);
    win::input::Mouse(win::WM_MOUSEMOVE, p.x, p.y);
    Pump(10);
    EXPECT_NEAR(double(movies::Position(movie)), 3000, 80);
    p = at(xOf(1500));
    win::input::Mouse(win::WM_MOUSEMOVE, p.x, p.y);
    win::input::Mouse(win::WM_LBUTTONUP, p.x, p.y);
    Pump(10);
    EXPECT_EQ(win::GetCapture(), 0u);
    // Let go at 1.5 s, it played before, so it plays on from there.
    Pump(500);
    EXPECT_NEAR(double(movies::Position(movie)), 2000, 120);
    DisposeAllMovies(0);
}

TEST_F(MoviesTest, SoundOnlyMovieGoesWhenASoundStarts) {
    Show({{5, "tone.mov"}, {6, "clip.mov", 0, kApartRect}});
    Press(5);
    Press(6);
    EXPECT_TRUE(Entry(5).flags & me::kSoundOnly);
    EXPECT_FALSE(Entry(6).flags & me::kSoundOnly);
    DisposeSoundOnlyMovies();
    EXPECT_LT(FindMovieEntry(gMovieTable, 5, nullptr), 0);
    EXPECT_GE(FindMovieEntry(gMovieTable, 6, nullptr), 0);
}

TEST_F(MoviesTest, AMoviesSoundIsHeardInTheMix) {
    const size_t before = win::headless::RecordedAudio().size();
    Show({{5, "tone.mov"}});
    Press(5);
    Pump(600);
    const std::vector<int16_t>& all = win::headless::RecordedAudio();
    ASSERT_GT(all.size(), before + 2 * 44100 / 4);
    int loudest = 0;
    for (size_t i = before; i < all.size(); ++i) loudest = std::max(loudest, std::abs(int(all[i])));
    EXPECT_GT(loudest, 1000);
    DisposeAllMovies(0);
}

// The card's posters: the movie's first frame on the card, before it plays.
TEST_F(MoviesTest, PostersShowTheFirstFrameOnTheCard) {
    for (const char* file : {"clip.mov", "clip.avi"}) {
        Show({{5, file, me::kOnCard}});
        Picture pic = Snap();
        EXPECT_TRUE(Near(pic.At(kMovieRect.left + 16, kMovieRect.top + 12), 0xFF0000, 24)) << file;
        EXPECT_GE(FindMovieEntry(gMovieTable, 5, nullptr), 0);
        DisposeAllMovies(0);
    }
    // A movie with no picture shows its controller bar.
    Show({{5, "tone.mov", me::kOnCard | me::kControllerVisible}});
    Picture pic = Snap();
    EXPECT_EQ(pic.At(kMovieRect.left + 40, kMovieRect.top + 2), 0xC0C0C0u);
    EXPECT_EQ(pic.At(kMovieRect.left + 19, kMovieRect.top + 4), 0x000000u);
}

// All of a card's posters at once, into any DC: each where its movie is.
TEST_F(MoviesTest, CardPostersDrawEveryMovieOnTheCard) {
    Show({{5, "clip.mov", me::kOnCard}, {6, "clip.avi", me::kOnCard, kApartRect}});
    ASSERT_GE(FindMovieEntry(gMovieTable, 5, nullptr), 0);
    ASSERT_GE(FindMovieEntry(gMovieTable, 6, nullptr), 0);
    win::HDC dc = win::CreateCompatibleDC(0);
    win::HBITMAP bm = win::CreateBitmap(kW, kH, 1, 32, nullptr);
    win::HGDIOBJ old = win::SelectObject(dc, bm);
    win::RECT all{0, 0, kW, kH};
    win::FillRect(dc, &all, win::HBRUSH(win::GetStockObject(win::WHITE_BRUSH)));
    DrawCardMoviePosters(dc);
    auto at = [&](int x, int y) { return win::testing::SurfaceColor(dc, x, y); };
    EXPECT_TRUE(Near(at(kMovieRect.left + 16, kMovieRect.top + 12), 0x0000FF, 24));  // red as a COLORREF
    EXPECT_TRUE(Near(at(kApartRect.left + 16, kApartRect.top + 12), 0x0000FF, 24));
    EXPECT_EQ(at(4, kH - 8), win::RGB(255, 255, 255));
    win::SelectObject(dc, old);
    win::DeleteObject(bm);
    win::DeleteDC(dc);
    DisposeAllMovies(0);
}

TEST_F(MoviesTest, WithoutPlayersNothingOpensAndPlayingAlerts) {
    SetMoviePlayersPresent(false);
    Show({{5, "clip.avi"}});
    gMediaCaps = GetMediaCaps();
    EXPECT_EQ(gMediaCaps, 0u);
    EXPECT_FALSE(OpenObjectMovie(Action(5), 5, 0, gMediaCaps));
    ClearAlerts();
    EXPECT_FALSE(PlayMovie(5));
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoMoviePlayer});
    SetMoviePlayersPresent(true);
    EXPECT_EQ(GetMediaCaps(), kMediaCapQuickTime | kMediaCapVideoForWindows);
}

TEST_F(MoviesTest, MissingMovieLibrariesAreNamedOnceAndNothingOpens) {
    Show({{5, "clip.avi"}, {6, "clip.mov"}});
    const std::string codec = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    movies::testing::HideMovieLibrary(codec.c_str());
    ClearAlerts();
    EXPECT_FALSE(OpenObjectMovie(Action(5), 5, 0, gMediaCaps));
    EXPECT_FALSE(OpenObjectMovie(Action(6), 6, 0, gMediaCaps));
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_EQ(AlertTexts()[0].rfind("Sorry, Stackwright cannot play movies: " + codec, 0), 0u) << AlertTexts()[0];
    EXPECT_EQ(gMovieTable, 0u);
    EXPECT_TRUE(Children().empty());
    // Back again, the movie opens and plays.
    movies::testing::HideMovieLibrary(nullptr);
    Press(5);
    EXPECT_EQ(AlertTexts().size(), 1u);
    DisposeAllMovies(0);
}

TEST_F(MoviesTest, VirtualRealityMovieNeedsAComponentThereIsNot) {
    Show({{5, "pano.mov"}});
    ClearAlerts();
    EXPECT_FALSE(OpenObjectMovie(Action(5), 5, 0, gMediaCaps));
    EXPECT_EQ(Alerts(), std::vector<int>{kStrNoVrComponent});
    EXPECT_EQ(gMovieTable, 0u);
}

TEST_F(MoviesTest, MissingFileLeavesNoEntry) {
    Show({{5, "clip.avi"}});
    unlink((folder_ + "clip.avi").c_str());
    win::headless::PushFileDialogAnswer("");
    EXPECT_FALSE(OpenObjectMovie(Action(5), 5, 0, gMediaCaps));
    EXPECT_EQ(gMovieTable, 0u);
    EXPECT_TRUE(Children().empty());
}

TEST_F(MoviesTest, AviFramesReadOneByOne) {
    Show({});
    char windowsPath[1024] = {};
    ASSERT_TRUE(win::MapFromHostPath((mc::Folder() + "clip.avi").c_str(), windowsPath, sizeof windowsPath));
    win::PAVIFILE file = 0;
    win::PAVISTREAM stream = 0;
    ASSERT_EQ(win::AVIFileOpen(&file, windowsPath, 0, nullptr), win::AVIERR_OK);
    ASSERT_EQ(win::AVIFileGetStream(file, &stream, win::streamtypeVIDEO, 0), win::AVIERR_OK);
    win::PGETFRAME reader = win::AVIStreamGetFrameOpen(stream, nullptr);
    ASSERT_NE(reader, 0u);
    for (auto [frame, colour] : {std::pair{0L, 0xFF0000u}, std::pair{15L, 0x00FF00u}, std::pair{29L, 0x0000FFu}}) {
        const uint8_t* dib = static_cast<const uint8_t*>(win::AVIStreamGetFrame(reader, frame));
        ASSERT_NE(dib, nullptr) << frame;
        const uint8_t* p = dib + 40 + (size_t(12) * mc::kWidth + 16) * 4;
        EXPECT_TRUE(Near((uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0], colour, 24)) << frame;
    }
    EXPECT_EQ(win::AVIStreamGetFrame(reader, 30), nullptr);
    win::AVIStreamGetFrameClose(reader);
    win::AVIStreamRelease(stream);
    win::AVIFileRelease(file);
}

}  // namespace

namespace {

// The MCI window on its own: positions and lengths in frames, seeking and
// stepping, and the mode notice to its parent when it plays to the end.
TEST_F(MoviesTest, MciWindowAnswersItsMessages) {
    Show({});
    char path[1024] = {};
    ASSERT_TRUE(win::MapFromHostPath((mc::Folder() + "clip.avi").c_str(), path, sizeof path));
    win::HWND w =
        win::MCIWndCreate(window_, 0, win::WS_CHILD | win::MCIWNDF_NOTIFYMODE | win::MCIWNDF_NOPLAYBAR, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_NE(win::SendMessage(w, win::MCIWNDM_OPEN, 0, reinterpret_cast<win::LPARAM>("C:\\nowhere\\none.avi")), 0);
    ASSERT_EQ(win::SendMessage(w, win::MCIWNDM_OPEN, 0, reinterpret_cast<win::LPARAM>(path)), 0);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETLENGTH, 0, 0), 30);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 0);
    win::SendMessage(w, win::MCI_PLAY, 0, 0);
    win::testing::AdvanceClock(1550);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 15);
    win::SendMessage(w, win::MCI_STOP, 0, 0);
    win::testing::AdvanceClock(500);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 15);
    win::SendMessage(w, win::MCI_STEP, 0, 1);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 16);
    win::SendMessage(w, win::MCI_STEP, 0, -1);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 15);
    win::SendMessage(w, win::MCI_SEEK, 0, -1);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 0);
    // Played to its end: the parent hears the window stopped.
    win::MSG m;
    while (win::PeekMessage(&m, 0, 0, 0, win::PM_REMOVE)) {}
    win::SendMessage(w, win::MCI_PLAY, 0, 0);
    win::testing::AdvanceClock(3200);
    EXPECT_EQ(win::SendMessage(w, win::MCIWNDM_GETPOSITION, 0, 0), 30);
    bool stopped = false;
    while (win::PeekMessage(&m, window_, win::MCIWNDM_NOTIFYMODE, win::MCIWNDM_NOTIFYMODE, win::PM_REMOVE))
        stopped = stopped || (m.wParam == w && m.lParam == win::MCI_MODE_STOP);
    EXPECT_TRUE(stopped);
    win::DestroyWindow(w);
    EXPECT_EQ(movies::testing::OpenDecoderCount(), 0);
}

}  // namespace
