// StackLogo programs driving a small stack through the host's services: the
// card moves, the objects, the alert, the callback block's own primitives
// and the handles a program may free.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "display/screen_bitmap.h"
#include "document/card_list.h"
#include "document/card_navigation.h"
#include "document/object_lookup.h"
#include "document/object_record.h"
#include "document/resource_store.h"
#include "document/stack_resources.h"
#include "host/address_tokens.h"
#include "host/player_globals.h"
#include "logo/logo_host.h"
#include "logo/logo_io.h"
#include "logo/logo_run.h"
#include "logo/logo_turtle.h"
#include "logo/logo_workspace.h"
#include "modules/callback_block.h"
#include "objects/button_actions.h"
#include "platform/byte_order.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "support/document_fixture.h"
#include "support/module_folder.h"
#include "support/shown_cards.h"

namespace sb = stack_builder;

namespace {

std::vector<std::string> gShown;
std::string gPrinted;
void Print(char c) { gPrinted += c; }

constexpr win::UINT kPlayerTurn = win::WM_USER + 7;
constexpr win::UINT kInnerRun = win::WM_USER + 8;
constexpr win::UINT kOpenStack = win::WM_USER + 9;
int gPlayerTurns = 0;
std::string gInnerText;

win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    if (m == kPlayerTurn) gPlayerTurns++;
    if (m == kInnerRun) {
        // A button pressed while the program waits.
        Handle text = NewHandle(uint32_t(gInnerText.size()));
        std::memcpy(HLock(text), gInnerText.data(), gInnerText.size());
        HUnlock(text);
        RunLogoAction(w, &text, 0, nullptr);
        DisposeHandle(text);
        return 0;
    }
    if (m == kOpenStack) {
        LoadLogoWorkspace(w, 0);
        return 0;
    }
    return win::DefWindowProc(w, m, wp, lp);
}

class BridgeTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        gShown.clear();
        RecordShownCards([](const std::string& line) { gShown.push_back(line); });
        gCardNavigationCalls.notifyZEBs = [](int) {};
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "BridgeTestWindow";
        win::RegisterClass(&wc);
        window_ = win::CreateWindowEx(0, "BridgeTestWindow", "card", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 512, 342, 0,
                                      0, 0, nullptr);
        ASSERT_NE(window_, 0u);
        gPlayerWindow = window_;
        sb::Stack s;
        s.AddCard(1)
            .Add(sb::Button(2, {10, 20, 110, 60}, "Go"))
            .Add(sb::Button(3, {120, 20, 200, 60}, "Stop"))
            .Add(sb::Graphic(4, {200, 100, 232, 116}, "Lamp"));
        s.AddCard(5).Add(sb::Graphic(6, {0, 0, 32, 16}, "Far"));
        s.AddCard(7);
        s.cards[1].name = "Second";
        // The probe module as a stack made on Windows names it.
        sb::Resource probe;
        probe.type = sb::Type("ZEBs");
        probe.id = 77;
        probe.name = "Probe";
        probe.data.assign(561, 0);
        probe.data[2] = 77;
        std::memcpy(probe.data.data() + 16, "Probe", 5);
        std::memcpy(probe.data.data() + 48, "PROBE.DLL", 9);
        s.resources.push_back(probe);
        std::string modules = BuildModulesFolder();
        SetSlotHostPath(kProgramSlot, modules.substr(0, modules.rfind('/')) + "/NPSWW.DLL");
        ASSERT_EQ(Load(s), 0);
        gCurCard = GetCardByIndex(1);
        gCurCardID = GetCardID(gCurCard);
        ClearCallBackBlock();
    }
    void TearDown() override {
        DiscardStack();
        CloseStackResources(1);
        DocumentTest::TearDown();
    }

    // Runs the text in the player's window; what it printed, then its
    // error boxes, one line each.
    std::string Say(const std::string& text) {
        size_t boxes = win::headless::MessageBoxLog().size();
        UsePlayerLogoHooks();
        gTurtleTextOn = 0;
        gPrinted.clear();
        RunLogoText(text.data(), uint32_t(text.size()), EmptyInputLine, Print, window_);
        std::string out = gPrinted;
        const auto& log = win::headless::MessageBoxLog();
        for (size_t i = boxes; i < log.size(); i++) {
            std::string t = log[i].text;
            size_t at = t.find("\n\nAt: ");
            if (at != std::string::npos) t.erase(at);
            if (t.rfind("Logo Error: ", 0) == 0) t.erase(0, 12);
            out += "!" + t + "\n";
        }
        return out;
    }

    static std::vector<int16_t> RectOf(const char* name, uint16_t kind) {
        Handle card = gCurCard;
        uint32_t offset = 0;
        std::vector<uint8_t> counted(name, name + std::strlen(name));
        counted.insert(counted.begin(), uint8_t(std::strlen(name)));
        if (!FindObjectByNameOnCard(kind, counted.data(), &card, &offset, 1)) return {};
        std::vector<int16_t> r;
        for (int i = 0; i < 4; ++i)
            r.push_back(int16_t(GetNative16(DerefHandle(card) + offset + object_record::kRect + 2 * i)));
        return r;
    }

    win::HWND window_ = 0;
};

TEST_F(BridgeTest, AlertTextReachesTheHostAndTheAnswerCountsInListOrder) {
    win::headless::ClearScript();
    static std::vector<std::string> seen;
    seen.clear();
    win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dlg) {
        for (int item = 51; item <= 54; ++item) {
            char text[300] = {};
            win::GetDlgItemText(dlg, item, text, sizeof text);
            seen.push_back(text);
        }
        win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(52), 0);
    });
    EXPECT_EQ(Say("SHOW DOALERT 5 \"NOTE \"Save? [Yes No Cancel]"), "3\n");
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "Save?");
    // The host numbers the buttons from the text's end: Cancel, No, Yes.
    EXPECT_EQ(seen[1], "Cancel");
    EXPECT_EQ(seen[2], "No");
    EXPECT_EQ(seen[3], "Yes");
    // A backslash in the message stays part of it.
    seen.clear();
    win::headless::PushDialogScript("DOGIEHELP", [](win::HWND dlg) {
        for (int item = 51; item <= 52; ++item) {
            char text[300] = {};
            win::GetDlgItemText(dlg, item, text, sizeof text);
            seen.push_back(text);
        }
        win::SendMessage(dlg, win::WM_COMMAND, win::WPARAM(52), 0);
    });
    EXPECT_EQ(Say("SHOW DOALERT 1 \"NONE (WORD \"a CHAR 92 \"b) \"OK"), "1\n");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "a\\b");
    EXPECT_EQ(seen[1], "OK");
}

TEST_F(BridgeTest, AlertKeywordAndCountErrorsStillShowTheAlert) {
    PushAlertAnswer(1);
    // Size 5, icon 0, no buttons: the host's first button answers 0.
    EXPECT_EQ(Say("SHOW DOALERT 12 \"LOUD \"Hi []"),
              "0\n!DOALERT doesn't like 12 as input\n!DOALERT doesn't like \"LOUD as input\n"
              "!DOALERT doesn't like [] as input\n");
}

TEST_F(BridgeTest, TransitionThenTwoMovesUsesItOnce) {
    EXPECT_EQ(Say("SETTRANSITION \"Blocks \"SLOW MOVENEXT MOVENEXT"), "");
    ASSERT_EQ(gShown.size(), 2u);
    EXPECT_EQ(gShown[0], "5 7 16");
    EXPECT_NE(gShown[1], "7 7 16");
    EXPECT_EQ(gShown[1].substr(0, 2), "7 ");
    std::string plain = gShown[1];
    // An unknown transition changes nothing: the next move is as plain.
    gShown.clear();
    gCurCard = GetCardByIndex(1);
    gCurCardID = GetCardID(gCurCard);
    EXPECT_EQ(Say("SETTRANSITION \"Nowhere \"SLOW MOVENEXT"), "");
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].substr(2), plain.substr(2));
}

TEST_F(BridgeTest, MoveToCardByName) {
    EXPECT_EQ(Say("MOVETOCARD \"Second"), "");
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].substr(0, 2), "5 ");
}

TEST_F(BridgeTest, MeNamesTheRunningButton) {
    CurrentButtonName[0] = 4;
    std::memcpy(CurrentButtonName + 1, "Stop", 4);
    EXPECT_EQ(Say("SHOW GETBUTTONNAME SHOW GETITEMPOS [] \"ME \"BUTTON SHOW GETITEMPOS [] \"me 0"),
              "Stop\n[-96 131]\n[-96 131]\n");
}

TEST_F(BridgeTest, ItemPositionAndRectangleInTurtleCoordinates) {
    EXPECT_EQ(Say("SHOW GETITEMPOS [] \"Lamp \"GRAPHIC SHOW GETITEMRECT [] \"Go \"BUTTON"),
              "[-40 63]\n[-246 151 -146 111]\n");
    // Another card by name; one that does not exist answers the empty rectangle.
    EXPECT_EQ(Say("SHOW GETITEMPOS \"Second \"Far 2 SHOW GETITEMRECT \"Nowhere \"Far 2"), "[-240 163]\n[0 0 0 0]\n");
}

TEST_F(BridgeTest, SetItemPosCentresTheItemOnThePoint) {
    EXPECT_EQ(Say("SETITEMPOS [] \"Lamp \"GRAPHIC [0 0]"), "");
    EXPECT_EQ(RectOf("Lamp", object_record::kGraphic), (std::vector<int16_t>{240, 163, 272, 179}));
    EXPECT_EQ(Say("SETITEMPOS [] \"Lamp 2 [-100 50 99] SHOW GETITEMPOS [] \"Lamp 2"), "[-100 50]\n");
    // Not a point: nothing moves.
    for (const char* bad : {"[5]", "\"X", "[A 5]"}) {
        std::string out = Say(std::string("SETITEMPOS [] \"Lamp 2 ") + bad);
        EXPECT_NE(out.find("SETITEMPOS doesn't like"), std::string::npos) << bad;
        EXPECT_EQ(RectOf("Lamp", object_record::kGraphic), (std::vector<int16_t>{140, 113, 172, 129})) << bad;
    }
    EXPECT_EQ(Say("SETITEMRECT [] \"Go 0 [0 0 50 -20] SHOW GETITEMRECT [] \"Go 0"), "[0 0 50 -20]\n");
}

TEST_F(BridgeTest, VisiblepFollowsHideAndShow) {
    EXPECT_EQ(Say("SHOW VISIBLEP [] \"Go \"BUTTON HIDEITEM [] \"Go \"BUTTON SHOW VISIBLEP [] \"Go \"BUTTON "
                  "SHOWITEM [] \"Go 0 SHOW VISIBLEP [] \"Go 0 SHOW VISIBLEP [] \"Nothing 0"),
              "TRUE\nFALSE\nTRUE\nFALSE\n");
}

TEST_F(BridgeTest, BlockPrimitivesAndTheirIndexErrors) {
    SetParam(1, 11);
    EXPECT_EQ(Say("CBSETPARAMINT 6 1"), "!CBSETPARAMINT doesn't like 6 as input\n");
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(Param(i), i == 1 ? 11u : 0u) << i;
    EXPECT_EQ(Say("CBSETPARAMINT 2 -7 SHOW CBGETPARAMINT 2 CBSETPARAMSTR 3 [a b] SHOW CBGETPARAMSTR 3 "
                  "CBSETPARAMPOINT 4 [10 -20] SHOW CBGETPARAMPOINT 4 CBSETPARAMRECT 5 [1 2 3 4] "
                  "SHOW CBGETPARAMRECT 5"),
              "-7\na b\n[10 -20]\n[1 2 3 4]\n");
    // The service of the block's command: FINDTEXT's does nothing but answer.
    EXPECT_EQ(Say("SHOW FINDTEXT \"any 7 CBSETCMD 14 CALLBACK SHOW CBGETPARAMINT 1"), "7\n3\n");
}

TEST_F(BridgeTest, ReadsThroughNothingOrADeadTokenAnswerEmpty) {
    EXPECT_EQ(Say("CBSETPARAMINT 1 0 SHOW CBGETPARAMSTR 1 SHOW CBGETPARAMPOINT 1 SHOW CBGETPARAMRECT 1"),
              "\n[0 0]\n[0 0 0 0]\n");
    // A string's token dies when its slot is filled again.
    EXPECT_EQ(Say("CBSETPARAMSTR 1 \"old CBSETPARAMINT 2 CBGETPARAMINT 1 CBSETPARAMSTR 1 \"new "
                  "SHOW CBGETPARAMSTR 2 SHOW CBGETPARAMPOINT 2 SHOW CBGETPARAMRECT 2 SHOW CBGETPARAMSTR 1"),
              "\n[0 0]\n[0 0 0 0]\nnew\n");
    // A number that was never a token.
    EXPECT_EQ(Say("CBSETPARAMINT 3 123456 SHOW CBGETPARAMSTR 3 SHOW CBGETPARAMRECT 3"), "\n[0 0 0 0]\n");
}

TEST_F(BridgeTest, OnlyTheProgramsOwnHandlesAreReadOrDisposed) {
    // A handle of the stack's own: its card.
    Handle card = gCurCard;
    SetParam(1, card);
    EXPECT_EQ(Say("CBSETPARAMINT 1 " + std::to_string(card) + " CBDISPOSEPARAMH 1 SHOW CBGETPARAMSTRH 1"),
              "!CBDISPOSEPARAMH doesn't like 1 as input\n");
    EXPECT_TRUE(IsHandleValid(card));
    EXPECT_EQ(Say("CBSETPARAMINT 1 " + std::to_string(card) + " SHOW CBGETPARAMSTRH 1"),
              "\n!CBGETPARAMSTRH doesn't like 1 as input\n");
    EXPECT_TRUE(IsHandleValid(card));
    EXPECT_EQ(GetCardByIndex(1), card);
    // Its own text handle reads back once; then it is gone.
    EXPECT_EQ(Say("CBSETPARAMSTRH 2 [hello world] SHOW CBGETPARAMSTRH 2"), "hello world\n");
    Handle gone = Param(2);
    EXPECT_FALSE(IsCallerHandle(gone));
    EXPECT_EQ(Say("SHOW CBGETPARAMSTRH 2"), "\n!CBGETPARAMSTRH doesn't like 2 as input\n");
    // A handle a service made for the program may be disposed.
    EXPECT_EQ(Say("CBSETCMD 15 CBSETPARAMINT 1 8 CALLBACK CBDISPOSEPARAMH 1"), "");
    EXPECT_FALSE(IsCallerHandle(Param(1)));
    EXPECT_EQ(Say("CBSETPARAMSTRH 4 \"x CBDISPOSEPARAMH 4"), "");
    EXPECT_FALSE(IsCallerHandle(Param(4)));
}

TEST_F(BridgeTest, CallbackReachesOnlyTheTablesServices) {
    EXPECT_EQ(Say("CBSETCMD 9999 CBSETPARAMINT 1 5 CALLBACK SHOW CBGETPARAMINT 1 CBSETCMD -3 CALLBACK"), "5\n");
}

TEST_F(BridgeTest, CallzebToAMissingModuleAnswersEmptyAndKeepsNoHandle) {
    EXPECT_EQ(Say("SHOW CALLZEB \"Nobody [some data] \"RUN"), "\n");
    EXPECT_FALSE(IsCallerHandle(Param(2)));
    EXPECT_EQ(Say("SHOW CALLZEB \"Nobody \"x [RUN]"), "\n!CALLZEB doesn't like [RUN] as input\n");
}

TEST_F(BridgeTest, CallzebRunsTheNamedModuleWithItsData) {
    // The probe takes the data as its list of calls: none here, and the
    // data handle comes back emptied.
    // Held open here, so its log lives across the player's loads.
    void* lib = dlopen((BuildModulesFolder() + "/probe.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr);
    auto log = reinterpret_cast<const char* (*)()>(dlsym(lib, "probe_log"));
    auto reset = reinterpret_cast<void (*)()>(dlsym(lib, "probe_reset"));
    ASSERT_TRUE(log && reset);
    reset();
    EXPECT_EQ(Say("SHOW CALLZEB \"Probe [x] \"RUN SHOW CALLZEB \"probe \"x 3"), "\n\n");
    EXPECT_FALSE(IsCallerHandle(Param(2)));
    // RUN, then the message given as a number.
    std::string seen = log();
    size_t run = seen.find("msg 4 id 77 ");
    EXPECT_NE(run, std::string::npos) << seen;
    EXPECT_NE(seen.find("msg 3 id 77 ", run), std::string::npos) << seen;
}

TEST_F(BridgeTest, FieldTextAndScore) {
    EXPECT_EQ(Say("SETFIELDTEXT [] \"Notes [new text] SHOW GETFIELDTEXT [] \"Notes "
                  "SHOW GETSELECTEDTEXT [] \"Notes SHOW GETCURRENTSCORE"),
              "\n\n[0 0 ]\n");
}

// WAIT gives the player its turns through the block, as a module would, and
// leaves its command there for the program's next CALLBACK.
TEST_F(BridgeTest, WaitAsksForThePlayersTurnThroughTheBlock) {
    gPlayerTurns = 0;
    win::PostMessage(window_, kPlayerTurn, 0, 0);
    EXPECT_EQ(Say("CBSETCMD 6 CBSETPARAMINT 2 9 WAIT 2 SHOW CBGETPARAMINT 2"), "9\n");
    EXPECT_EQ(gPlayerTurns, 1);
    EXPECT_EQ(BlockGet16(callback_block::kCmd), 42);
}

TEST_F(BridgeTest, DrawingOffscreenAndBack) {
    EXPECT_EQ(Say("DRAWTOOFFSCREEN SHOW 1 DRAWTOSCREEN DRAWTOOFFSCREEN 5 DRAWTOSCREEN SHOW 2"), "1\n2\n");
    EXPECT_EQ(gDrewOffscreen, 0);
}

// A run that ends drawing into the card's picture gives the picture's
// context back to the service that handed it out, and holds none itself.
TEST_F(BridgeTest, ARunEndingOffscreenGivesThePicturesContextBack) {
    ASSERT_EQ(InitDataBase(window_, 512, 342, 32, 0), 1);
    Say("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    EXPECT_EQ(Say("DRAWTOOFFSCREEN\nFD 10"), "");
    EXPECT_EQ(gDrewOffscreen, 0);
    ASSERT_NE(gPluginTurtle, nullptr);
    EXPECT_EQ(gPluginTurtle->dc, 0u);
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    // The line is in the picture; the next run draws on the window again.
    EXPECT_EQ(win::testing::SurfaceColor(GetScreenBitmap(), 256, 165), 0u);
    EXPECT_EQ(Say("DRAWTOOFFSCREEN\nDRAWTOSCREEN FD 10"), "");
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
    win::HDC dc = win::GetDC(window_);
    EXPECT_EQ(win::testing::SurfaceColor(dc, 256, 155), 0u);
    win::ReleaseDC(window_, dc);
}

// A run inside a run leaves the turtle drawing where the outer run had it,
// on the window or in the card picture, and the outer run's end gives
// every context back.
TEST_F(BridgeTest, ARunInsideARunLeavesTheDrawingWhereTheOuterRunHadIt) {
    ASSERT_EQ(InitDataBase(window_, 512, 342, 32, 0), 1);
    Say("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    struct Pixel {
        bool picture;
        int x, y;
        win::COLORREF colour;
    };
    struct Case {
        const char* inner;
        const char* outer;
        std::vector<Pixel> pixels;
    };
    const Case cases[] = {
        {"DRAWTOOFFSCREEN\nFD 10",
         "WAIT 2\nFD 20",
         {{true, 256, 165, 0}, {false, 256, 165, 0xFFFFFF}, {false, 256, 150, 0}, {true, 256, 150, 0xFFFFFF}}},
        {"DRAWTOSCREEN\nFD 10",
         "DRAWTOOFFSCREEN\nWAIT 2\nFD 20",
         {{false, 256, 135, 0}, {false, 256, 115, 0}, {true, 256, 115, 0xFFFFFF}}},
    };
    for (const Case& c : cases) {
        gInnerText = c.inner;
        win::PostMessage(window_, kInnerRun, 0, 0);
        EXPECT_EQ(Say(c.outer), "") << c.outer;
        win::HDC dc = win::GetDC(window_);
        for (const Pixel& p : c.pixels)
            EXPECT_EQ(win::testing::SurfaceColor(p.picture ? uint32_t(GetScreenBitmap()) : uint32_t(dc), p.x, p.y),
                      p.colour)
                << c.inner << (p.picture ? ": picture " : ": window ") << p.x << "," << p.y;
        win::ReleaseDC(window_, dc);
        EXPECT_EQ(gDrewOffscreen, 0);
        EXPECT_EQ(win::testing::LiveObjectCount(), objects) << c.inner;
        EXPECT_EQ(gPluginTurtle->dc, 0u);
    }
}

// A stack opened while the program draws into the card picture: the
// picture's context goes back to its service with the turtle.
TEST_F(BridgeTest, AStackOpenedWhileDrawingOffscreenGivesThePictureBack) {
    ASSERT_EQ(InitDataBase(window_, 512, 342, 32, 0), 1);
    Say("FD 1");
    size_t objects = win::testing::LiveObjectCount();
    win::PostMessage(window_, kOpenStack, 0, 0);
    EXPECT_EQ(Say("DRAWTOOFFSCREEN\nWAIT 2\nFD 20"), "");
    EXPECT_EQ(gPluginTurtle, nullptr);
    EXPECT_EQ(gDrewOffscreen, 0);
    EXPECT_EQ(win::testing::LiveObjectCount(), objects);
}

}  // namespace
