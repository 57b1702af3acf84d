// The Preferences dialog over the stack's header: what it shows, the gate
// of a locked stack's password, what OK takes and what it leaves; and the
// About box's set-up, its click rule and its clean close.
#include "host/preferences_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "document/card_list.h"
#include "document/stack_conversion.h"
#include "document/stack_header.h"
#include "host/player_globals.h"
#include "host/preferences_file.h"
#include "host/stack_changes.h"
#include "platform/byte_order.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/resources.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

constexpr int kPassword = 50, kExperienced = 51, kIgnoreClicks = 52, kLock = 53, kCardNumber = 54, kTimers = 55,
              kAutoSave = 56, kPresentation = 57, kCompression = 58;

class Preferences : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gAdvancedUser = 0;
    }
    int Word(uint32_t at) const { return Native16(gStackHeader, at); }
    std::string Password() const {
        HandleLock lock(gStackHeader);
        return std::string(reinterpret_cast<const char*>(lock.get()) + stack_header::kPassword,
                           strnlen(reinterpret_cast<const char*>(lock.get()) + stack_header::kPassword, 16));
    }
    void SetPasswordBytes(const char* bytes, size_t n) {
        HandleLock lock(gStackHeader);
        std::memcpy(lock.get() + stack_header::kPassword, bytes, n);
    }
    // Runs the dialog; the action acts on it once it is up, and OK is
    // pressed after it unless it ends the dialog itself.
    void Run(const std::function<void(win::HWND)>& action, bool ok = true) {
        win::headless::PushDialogScript("PREFERENCES", [action, ok](win::HWND dialog) {
            action(dialog);
            if (ok) win::PostMessage(dialog, win::WM_COMMAND, win::IDOK, 0);
        });
        DoPreferences(0, gStackHeader);
    }
    static void Type(win::HWND dialog, const std::string& text) {
        for (char c : text) win::SendDlgItemMessage(dialog, kPassword, win::WM_CHAR, win::WPARAM(uint8_t(c)), 0);
    }
    static bool Enabled(win::HWND dialog, int id) { return win::IsWindowEnabled(win::GetDlgItem(dialog, id)); }
    static bool Checked(win::HWND dialog, int id) { return win::IsDlgButtonChecked(dialog, id) == 1; }
    static std::string Text(win::HWND dialog, int id) {
        char text[64] = "";
        win::GetDlgItemText(dialog, id, text, sizeof text);
        return text;
    }
};

TEST_F(Preferences, TheDialogShowsTheStacksSettings) {
    sb::Stack s;
    s.AddCard(1);
    s.flags = 0x02 | 0x04;
    s.showCardNumber = 1;
    s.timersOn = 0;
    s.autoSave = 1;
    s.presentMode = 2;
    s.password = "pw";
    ASSERT_EQ(Load(s), 0);
    gAdvancedUser = 1;
    for (int depth : {8, 16}) {
        SetConvertDepth(depth);
        bool ran = false;
        Run(
            [&](win::HWND d) {
                ran = true;
                EXPECT_TRUE(Checked(d, kExperienced));
                EXPECT_TRUE(Checked(d, kIgnoreClicks));
                EXPECT_FALSE(Checked(d, kLock));
                EXPECT_TRUE(Checked(d, kCardNumber));
                EXPECT_FALSE(Checked(d, kTimers));
                EXPECT_TRUE(Checked(d, kAutoSave));
                EXPECT_TRUE(Checked(d, kPresentation));
                EXPECT_FALSE(Enabled(d, kPresentation));  // always, at the start
                // At 8 bits the compression box is off and disabled.
                EXPECT_EQ(Enabled(d, kCompression), depth > 8);
                EXPECT_EQ(Checked(d, kCompression), depth > 8);
                // Unlocked: the password shows, selected, with the focus.
                EXPECT_EQ(Text(d, kPassword), "pw");
                EXPECT_EQ(win::GetFocus(), win::GetDlgItem(d, kPassword));
                win::DWORD from = 9, to = 9;
                win::SendDlgItemMessage(d, kPassword, win::EM_GETSEL, win::WPARAM(&from), win::LPARAM(&to));
                EXPECT_EQ(from, 0u);
                EXPECT_EQ(to, 2u);
                EXPECT_TRUE(Enabled(d, kLock));
                // A click on a box puts the focus back in the password box.
                win::SendMessage(win::GetDlgItem(d, kAutoSave), win::BM_CLICK, 0, 0);
                EXPECT_EQ(win::GetFocus(), win::GetDlgItem(d, kPassword));
            },
            false);
        EXPECT_TRUE(ran);
    }
    // Cancel changed nothing.
    EXPECT_EQ(Word(stack_header::kAutoSave), 1);
    EXPECT_EQ(IsStackChanged(), 0);
}

TEST_F(Preferences, ALockedStacksSettingsWaitForExactlyItsPassword) {
    sb::Stack s;
    s.AddCard(1);
    s.locked = 1;
    s.password = "Fifteen_Letters";
    ASSERT_EQ(Load(s), 0);
    Run(
        [&](win::HWND d) {
            EXPECT_EQ(Text(d, kPassword), "");
            for (int id = kIgnoreClicks; id <= kPresentation; ++id) EXPECT_FALSE(Enabled(d, id)) << id;
            EXPECT_TRUE(Enabled(d, kExperienced));
            Type(d, "fifteen_letters");  // the letter case counts
            EXPECT_FALSE(Enabled(d, kLock));
            win::SetDlgItemText(d, kPassword, "");
            Type(d, "Fifteen_Letter");
            EXPECT_FALSE(Enabled(d, kLock));
            Type(d, "s");
            for (int id = kIgnoreClicks; id <= kPresentation; ++id) EXPECT_TRUE(Enabled(d, id)) << id;
        },
        false);
}

// Before the mend OK took the empty box as the new password: the lock was
// passed by and the password lost.
TEST_F(Preferences, OkWhileTheSettingsWaitKeepsThePasswordAndTheStacksSettings) {
    sb::Stack s;
    s.AddCard(1);
    s.locked = 1;
    s.showCardNumber = 1;
    s.password = "key";
    ASSERT_EQ(Load(s), 0);
    Run([&](win::HWND d) {
        Type(d, "wrong");
        win::SendMessage(win::GetDlgItem(d, kExperienced), win::BM_CLICK, 0, 0);
    });
    EXPECT_EQ(Password(), "key");
    EXPECT_EQ(Word(stack_header::kLocked), 1);
    EXPECT_EQ(Word(stack_header::kShowCardNumber), 1);
    EXPECT_EQ(gStackLocked, 1);
    // Only the experienced-user box counts.
    EXPECT_EQ(Word(stack_header::kExperiencedUser), 1);
    EXPECT_EQ(gAdvancedUser, 1);
    char value[kPrefValueSize];
    GetPrefString("user", "advancedUser", value);
    EXPECT_STREQ(value, "Yes");
}

TEST_F(Preferences, OkTakesTheControlsIntoTheHeaderAndThePlayersSettings) {
    sb::Stack s;
    s.AddCard(1);
    s.timersOn = 1;
    s.presentMode = 3;
    s.presentFlags = 0;
    s.presentValue = 7;
    ASSERT_EQ(Load(s), 0);
    SetConvertDepth(16);
    gAdvancedUser = 1;
    Run([&](win::HWND d) {
        auto click = [d](int id) { win::SendMessage(win::GetDlgItem(d, id), win::BM_CLICK, 0, 0); };
        click(kLock);
        click(kCardNumber);
        click(kTimers);
        click(kAutoSave);
        click(kIgnoreClicks);
        click(kCompression);
        click(kExperienced);
        Type(d, "a password longer than fifteen");
    });
    EXPECT_EQ(Password(), "a password long");
    // The lock is kept in the header too, so that a saved stack stays locked.
    EXPECT_EQ(Word(stack_header::kLocked), 1);
    EXPECT_EQ(Word(stack_header::kShowCardNumber), 1);
    EXPECT_EQ(Word(stack_header::kTimersOn), 0);
    EXPECT_EQ(Word(stack_header::kAutoSave), 1);
    EXPECT_EQ(Word(stack_header::kFlags) & 0x06, 0x06);
    EXPECT_EQ(Word(stack_header::kExperiencedUser), 0);
    // The presentation box, ticked and disabled, keeps the presentation.
    EXPECT_EQ(Word(stack_header::kPresentMode), 3);
    EXPECT_EQ(Word(stack_header::kPresentFlags) & 1, 0);
    EXPECT_EQ(Word(stack_header::kPresentValue), 7);
    EXPECT_EQ(gStackLocked, 1);
    EXPECT_EQ(gShowCardNumber, 1);
    EXPECT_EQ(gTimersOn, 0);
    EXPECT_EQ(gAutoSave, 1);
    EXPECT_EQ(gIgnoreExtraClicks, 1);
    EXPECT_EQ(gAdvancedUser, 0);
    EXPECT_EQ(IsStackChanged(), 1);
    char value[kPrefValueSize];
    GetPrefString("user", "advancedUser", value);
    EXPECT_STREQ(value, "No");
}

// A stored password fills all 16 bytes; before the mend its reader ran on
// past them.
TEST_F(Preferences, AStoredPasswordWithoutItsEndIsReadAsItsFirstFifteenLetters) {
    sb::Stack s;
    s.AddCard(1);
    ASSERT_EQ(Load(s), 0);
    SetPasswordBytes("ABCDEFGHIJKLMNOP", 16);
    {
        HandleLock lock(gStackHeader);
        PutNative16(lock.get() + stack_header::kPresentMode, 0xFFFF);  // the bytes after the password
    }
    Run([&](win::HWND d) { EXPECT_EQ(Text(d, kPassword), "ABCDEFGHIJKLMNO"); }, false);
    {
        HandleLock lock(gStackHeader);
        PutNative16(lock.get() + stack_header::kLocked, 1);
    }
    Run([&](win::HWND d) {
        Type(d, "ABCDEFGHIJKLMNO");
        EXPECT_TRUE(Enabled(d, kLock));
    });
    EXPECT_EQ(Password(), "ABCDEFGHIJKLMNO");
}

class About : public DocumentTest {};

TEST_F(About, AClickThatActivatesTheBoxDoesNotCloseItTheNextDoes) {
    sb::Stack s;
    s.AddCard(1);
    ASSERT_EQ(Load(s), 0);
    const size_t objects = win::testing::LiveObjectCount();
    bool up = false, stillUp = false, closed = false;
    win::headless::PushDialogScript("ABOUT", [&](win::HWND d) {
        up = win::IsWindowVisible(d);
        // Sized to the title picture within its frame.
        win::RECT client;
        win::GetClientRect(d, &client);
        EXPECT_EQ(client.right, 400);
        EXPECT_EQ(client.bottom, 240);
        win::SendMessage(d, win::WM_ACTIVATE, win::MAKEWPARAM(win::WA_CLICKACTIVE, 0), 0);
        win::SendMessage(d, win::WM_LBUTTONUP, 0, 0);
        stillUp = win::IsWindowVisible(d);
        win::SendMessage(d, win::WM_LBUTTONUP, 0, 0);
        closed = !win::IsWindowVisible(d);
    });
    DoAbout(0);
    EXPECT_TRUE(up);
    EXPECT_TRUE(stillUp);
    EXPECT_TRUE(closed);
    // Its fonts, palette and bitmaps went with it.
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
}

TEST_F(About, WithoutItsTitlePictureTheBoxEndsAtOnce) {
    win::testing::OverrideResource("DIB", "TITLE", nullptr, 0);
    bool shown = false;
    win::headless::PushDialogScript("ABOUT", [&](win::HWND) { shown = true; });
    DoAbout(0);
    EXPECT_FALSE(shown);
    // With it, Escape (as the headless user gives it) closes the box.
    win::testing::ClearResourceOverrides();
    DoAbout(0);
    ASSERT_FALSE(win::headless::DialogLog().empty());
    EXPECT_EQ(win::headless::DialogLog().back(), "ABOUT");
    for (win::HWND w = win::GetTopWindow(0); w; w = win::GetWindow(w, win::GW_HWNDNEXT)) {
        char name[16];
        win::GetClassName(w, name, sizeof name);
        EXPECT_STRNE(name, "#32770");
    }
}

}  // namespace
