// The display-mode switcher on the headless display's modes: the caller's
// token, the command line's form, the modes found from the first one on,
// and the messages, boxes without an owner captioned "Stackwright".
#include "host/display_mode_switcher.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win/backend.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/window.h"
#include "support/reset.h"

namespace {

class DisplayModeSwitcher : public ::testing::Test {
protected:
    void SetUp() override { ResetPlayer(); }
    void TearDown() override { ResetPlayer(); }
    static std::string Told() {
        const auto& log = win::headless::MessageBoxLog();
        if (log.empty()) return "";
        EXPECT_EQ(log.back().caption, "Stackwright");
        EXPECT_EQ(log.back().owner, 0u);
        return log.back().text;
    }
};

TEST_F(DisplayModeSwitcher, ACommandLineChangesTheModeOrSaysWhy) {
    const struct {
        const char* line;
        int width, height;
        const char* told;
    } cases[] = {
        {"SWDISPMODE,32,800,600", 800, 600, ""},
        // The first mode the display lists counts too.
        {"SWDISPMODE,32,640,480", 640, 480, ""},
        {"SWDISPMODE,32,1280,1024", 1280, 1024, ""},
        // 8 bits asks for the screen's own size, which the 32-bit display
        // does not list at 8 bits.
        {"SWDISPMODE,8,640,480", 1024, 768,
         "Requested video setting does not exist.  Change setting from control panel"},
        {"SWDISPMODE,32,99999999,600", 1024, 768,
         "Requested video setting does not exist.  Change setting from control panel"},
        {"SWDISPMODE,32,800", 1024, 768, "Program not called correctly from Stackwright"},
        {"SWDISPMODE,32,800,600,1", 1024, 768, "Program not called correctly from Stackwright"},
        {"SWDISPMODE32,800,600", 1024, 768, "This program must only be called by Stackwright"},
        {"swdispmode,32,800,600", 1024, 768, "This program must only be called by Stackwright"},
        {"", 1024, 768, "This program must only be called by Stackwright"},
        // Nothing is registered to start at log-on, so there is nothing to remove.
        {"SWDISPMODE,r", 1024, 768, ""},
    };
    for (const auto& c : cases) {
        ResetPlayer();
        EXPECT_EQ(DisplayModeEntry(0, 0, c.line, 1), 0);
        EXPECT_EQ(win::GetSystemMetrics(win::SM_CXSCREEN), c.width) << c.line;
        EXPECT_EQ(win::GetSystemMetrics(win::SM_CYSCREEN), c.height) << c.line;
        EXPECT_EQ(Told(), c.told) << c.line;
    }
}

TEST_F(DisplayModeSwitcher, APrefixIsTheSameCharacters) {
    EXPECT_EQ(HasTextPrefix("SWDISPMODE,8", "SWDISPMODE,"), 1);
    EXPECT_EQ(HasTextPrefix("SWDISPMODE", "SWDISPMODE,"), 0);
    EXPECT_EQ(HasTextPrefix("swdispmode,", "SWDISPMODE,"), 0);
    EXPECT_EQ(HasTextPrefix("anything", ""), 1);
    EXPECT_EQ(HasTextPrefix(nullptr, "x"), 0);
}

}  // namespace
