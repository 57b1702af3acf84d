// Button stepping: Tab through a list of button names on the card, hidden
// buttons skipped, long lines cut, names without buttons, and the end when
// the card is left; the module filter and broadcast reach it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_record.h"
#include "modules/module_cache.h"
#include "objects/button_fixture.h"
#include "objects/button_stepping.h"
#include "platform/win/windows/messages.h"

using namespace button_fixture;

namespace {

// These tests step through a list of button names by sending Tab to ButtonStepKey, and read the
// current name, index and mode after each step. The names arrive as raw text in a handle,
// separated by carriage returns. Each test disposes of its list right after StartButtonStepping,
// so the later steps must work without that handle. ShowButtons has to run first, because the
// names are matched against the buttons of the card shown.
class ButtonSteppingTest : public DisplayTest {
protected:
    void ShowButtons() {
        stack_builder::Stack s = GreenCard();
        s.cards[0].Add(ShapedButton(1, {10, 10, 40, 30}, 1, "One"));
        stack_builder::Object hidden = ShapedButton(2, {50, 10, 80, 30}, 1, "Hidden");
        hidden.flags = object_record::kFlagHidden;
        s.cards[0].Add(hidden);
        s.cards[0].Add(ShapedButton(3, {90, 10, 120, 30}, 1, "Three"));
        StartDisplay(32, kW, kH);
        LoadStack(s);
        gCurCard = GetCardByIndex(1);
        ShowCard(gCurCard, 3, 8, 1);
    }
    // The handle holds the bare characters with no length byte or terminator. The lock ends on
    // return, and the caller disposes of the handle.
    static Handle List(const std::string& text) {
        Handle h = NewHandle(uint32_t(text.size()));
        HandleLock l(h);
        std::memcpy(l.get(), text.data(), text.size());
        return h;
    }
    // The name is stored with its length in the first byte, so the text starts one byte in.
    static std::string Name() {
        const uint8_t* n = GetStepName();
        return std::string(reinterpret_cast<const char*>(n + 1), n[0]);
    }
    static int Tab() { return ButtonStepKey(0, win::WM_KEYDOWN, win::VK_TAB, 0); }
};

TEST_F(ButtonSteppingTest, TabSkipsHiddenButtonsAndWrapsToTheFirst) {
    ShowButtons();
    // Taken at the middle of button One before any stepping, so that the mark of the current
    // button can be seen to appear and later go away.
    const uint32_t plain = WindowColour(25, 20);
    // The list carries leading and trailing spaces, an empty line and a final separator; none of
    // them may show up as a name or a stop.
    Handle list = List("  One\r\rHidden \rThree\r");
    StartButtonStepping(list);
    DisposeHandle(list);
    EXPECT_EQ(GetStepMode(), 1u);
    EXPECT_EQ(Name(), "One");
    EXPECT_NE(WindowColour(25, 20), plain);
    EXPECT_EQ(Tab(), 1);
    EXPECT_EQ(Name(), "Three");
    EXPECT_EQ(WindowColour(25, 20), plain);
    EXPECT_EQ(Tab(), 1);
    EXPECT_EQ(Name(), "One");
}

TEST_F(ButtonSteppingTest, ALongLineIsANameOfSixtyTwoThenTheRest) {
    ShowButtons();
    // The 70 characters have no separator, so the split after 62 comes from the length limit
    // alone.
    Handle list = List(std::string(62, 'A') + std::string(8, 'B'));
    StartButtonStepping(list);
    DisposeHandle(list);
    EXPECT_EQ(Name(), std::string(62, 'A'));
    Tab();
    EXPECT_EQ(Name(), std::string(8, 'B'));
}

TEST_F(ButtonSteppingTest, ANameWithoutAButtonTakesATabStop) {
    ShowButtons();
    Handle list = List("Nobody\rThree");
    StartButtonStepping(list);
    DisposeHandle(list);
    EXPECT_EQ(Name(), "Nobody");
    // The first name has index 1 even though no button matches it.
    EXPECT_EQ(GetStepIndex(), 1);
    Tab();
    EXPECT_EQ(Name(), "Three");
}

TEST_F(ButtonSteppingTest, AListOfHiddenButtonsOrNoNamesEnds) {
    ShowButtons();
    for (const char* text : {"Hidden\rHidden", "  \r\r ", ""}) {
        Handle list = List(text);
        StartButtonStepping(list);
        DisposeHandle(list);
        Tab();
        EXPECT_EQ(GetStepIndex(), kNoStepButton) << text;
    }
}

TEST_F(ButtonSteppingTest, OnlyKeyDownsWhileSteppingAreTakenAndLeavingTheCardEndsIt) {
    ShowButtons();
    EXPECT_EQ(Tab(), 0);
    Handle list = List("One\rThree");
    StartButtonStepping(list);
    DisposeHandle(list);
    struct Case {
        win::UINT message;
        win::WPARAM key;
        int taken;
    } cases[] = {{win::WM_KEYDOWN, win::VK_TAB, 1},
                 {win::WM_KEYDOWN, win::VK_RETURN, 1},
                 {win::WM_KEYDOWN, 'A', 0},
                 {win::WM_KEYUP, win::VK_TAB, 0},
                 {win::WM_CHAR, win::VK_TAB, 0}};
    for (const Case& c : cases) EXPECT_EQ(ButtonStepKey(0, c.message, c.key, 0), c.taken) << c.message;
    // The module event filter offers the key to the stepping and steps on.
    const uint32_t before = GetStepIndex();
    ZEBEventFilter(0, win::WM_KEYDOWN, win::VK_TAB, 0);
    EXPECT_NE(GetStepIndex(), before);
    // The message 5 is handed back and stepping goes on; the broadcast of 9 below is what ends it.
    EXPECT_EQ(StopButtonStepping(5), 5);
    EXPECT_EQ(GetStepMode(), 1u);
    NotifyZEBs(9);
    EXPECT_EQ(GetStepMode(), 0u);
    EXPECT_EQ(GetStepIndex(), kNoStepButton);
    EXPECT_EQ(Tab(), 0);
}

}  // namespace
