// The media services through the host entry: the picture file a caller's
// handle names, and movie control with nothing open.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "document/card_list.h"
#include "host/handles.h"
#include "modules/callback_block.h"
#include "media/frame_animation.h"
#include "modules/module_fixture.h"
#include "support/frame_builder.h"
#include "support/picture_builder.h"

namespace {

// Each test starts with the two-card stack open. Handles made through Path are kept in made_ and
// freed at teardown, so a test passes them to a service without disposing of them itself.
class MediaServicesTest : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        Open(TwoCards({}));
    }
    static int32_t Call(int16_t cmd, std::vector<uint32_t> p) { return Service(cmd, std::move(p)); }
    // Copies exactly the bytes given and adds no terminator, so a case that wants one must count
    // it in the string length: 12 for the 11 characters of "C:\tune.wav" plus its zero.
    Handle Path(const std::string& bytes) {
        Handle h = NewHandle(uint32_t(bytes.size()));
        std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
        made_.push_back(h);
        return h;
    }
    void TearDown() override {
        for (Handle h : made_) DisposeHandle(h);
        ModuleTest::TearDown();
    }
    std::vector<Handle> made_;
};

TEST_F(MediaServicesTest, APictureFileOnlyFromAPathTheStackMayName) {
    struct Case {
        const char* what;
        Handle path;
    };
    const Case cases[] = {
        {"no handle", 0},
        {"not a handle", 0x7777},
        {"a sound file", Path(std::string("C:\\tune.wav", 12))},
        {"no end within the handle", Path("C:\\pic.bmp")},
        {"outside the stack's folders", Path(std::string("C:\\etc\\pic.bmp", 15))},
        {"empty", Path(std::string(1, '\0'))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The third parameter goes in as 5 and must come back 0, which shows that the service
        // cleared it and that it was not zero from the start.
        Call(162, {c.path, 0, 5, 6});
        EXPECT_EQ(Param(3), 0u);
        EXPECT_EQ(Param(4), 6u);  // left as it was
    }
}

TEST_F(MediaServicesTest, MovieControlWithNoMovieDoesNothing) {
    // Covers 0 to 6 and also the largest unsigned value. The command must still stand in the first
    // parameter afterwards.
    for (uint32_t command : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu}) {
        Call(160, {command, 2, 3, 4, 5});
        EXPECT_EQ(Param(1), command);
        EXPECT_EQ(Param(5), 5u);
    }
    Call(89, {});
    EXPECT_EQ(Param(1) | Param(2) | Param(3), 0u);
}

TEST_F(MediaServicesTest, MediaStateCountsARunningFrameAnimation) {
    frame_builder::Animation a;
    a.plays = 3;
    a.frames = {frame_builder::FirstFrame(picture_builder::Rows8(16, 4, [](int, int) { return uint8_t(1); }))};
    frame_builder::Bytes b = frame_builder::Build(a, true);
    Handle h = NewHandle(uint32_t(b.size()));
    std::memcpy(DerefHandle(h), b.data(), b.size());
    // The rectangle is 16 wide and 4 high (8 to 24, 4 to 8), the same size as the frame built
    // above.
    const win::RECT at{8, 4, 24, 8};
    ASSERT_EQ(StartFrameAnimation(h, &at, 3), 0);
    Call(89, {});
    EXPECT_EQ(Param(1), 0u);
    EXPECT_EQ(Param(3), 1u);
    KillFrameAnimations();
    Call(89, {});
    EXPECT_EQ(Param(3), 0u);
}

}  // namespace
