// A card drawn away from the window (for printing, or a module's picture of
// it) shows its movies' posters read from their files, and opens no movie:
// the card visit's table and the player window stay as they were.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include "display/dib.h"
#include "display/display_fixture.h"
#include "display/printing.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "host/player_globals.h"
#include "host/player_startup.h"
#include "media/media_fixture.h"
#include "media/movie_clips.h"
#include "media/movies.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/win/system/clock.h"
#include "platform/win/system/files.h"
#include "platform/win/system/memory.h"
#include "platform/win/windows/window.h"
#include "support/temp_folder.h"

namespace {

constexpr int kW = 96, kH = 64;
constexpr stack_builder::Rect kMovieRect{8, 8, 40, 32};

class PrintPostersTest : public DisplayTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        if (movie_clips::Folder().empty()) GTEST_SKIP() << "ffmpeg made no clips";
    }

    // A white card with one on-card movie of the clip, shown.
    void Show(const std::string& file, uint16_t options) {
        SetMinWindowSize(20, 20);
        StartDisplay(32, kW, kH);
        win::ShowWindow(window_, win::SW_SHOW);
        win::testing::SetClock(1000);
        gMediaCaps = GetMediaCaps();
        stack_builder::Stack s;
        stack_builder::Card& c = media_fixture::WhiteCard(s, kW, kH);
        char windowsFolder[1024] = {};
        ASSERT_TRUE(win::MapFromHostPath(files_.path().c_str(), windowsFolder, sizeof windowsFolder));
        std::string stored = windowsFolder;
        stored.insert(1, ":");
        for (char& ch : stored)
            if (ch == '\\') ch = ':';
        if (stored.back() != ':') stored += ':';
        stack_builder::Object o = stack_builder::Button(5, {0, 60, 4, 64});
        o.U16(button_record::kActionFlags, 0x100);
        o.Add(stack_builder::Action(action_record::kMovie)
                  .R(action_record::kRect, kMovieRect)
                  .U32(action_record::kMovieOptions, options)
                  .U16(action_record::kMovieVolume, 200)
                  .Ref(stored + file, file));
        c.Add(o);
        ASSERT_TRUE(movie_clips::CopyClip(file, files_ / file));
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 0, 0, 1);
    }

    int Children() {
        int n = 0;
        for (win::HWND c = win::GetWindow(window_, win::GW_CHILD); c; c = win::GetWindow(c, win::GW_HWNDNEXT)) ++n;
        return n;
    }

    swtest::TempFolder files_;
};

TEST_P(PrintPostersTest, PostersComeFromTheFilesAndNoMovieOpens) {
    for (uint16_t options :
         {action_record::kMovieOnCard, uint16_t(action_record::kMovieOnCard | action_record::kMovieAfterTransition)}) {
        SCOPED_TRACE(options);
        Show(GetParam(), options);
        // The card visit's movies gone, as after the card was left.
        DisposeAllMovies(0);
        ASSERT_EQ(gMovieTable, Handle(0));
        const int windows = Children();
        win::HGLOBAL dib = 0;
        ASSERT_EQ(RenderCardToDIB(gCurCard, &dib), 1);
        EXPECT_EQ(gMovieTable, Handle(0));
        EXPECT_EQ(Children(), windows);
        // The clip's first second is red, in the movie's rectangle only.
        const auto* p = static_cast<const uint8_t*>(win::GlobalLock(dib));
        auto at = [&](int x, int y) {
            const uint8_t* px = DIBBits(p) + size_t(kH - 1 - y) * kW * 4 + size_t(x) * 4;
            return (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
        };
        EXPECT_TRUE(media_fixture::Near(at(24, 20), 0xFF0000)) << std::hex << at(24, 20);
        EXPECT_EQ(at(60, 20), 0xFFFFFFu);
        win::GlobalUnlock(dib);
        win::GlobalFree(dib);
        DisposeAllMovies(0);
    }
}
INSTANTIATE_TEST_SUITE_P(Players, PrintPostersTest, ::testing::Values("clip.avi", "clip.mov"));

}  // namespace
