// The event script: what the reader takes and refuses, and how the script
// backend plays it: due times on the simulated clock, gestures one at a
// time, busy waits, alerts, dialogs and file dialogs answered, pictures and
// sound written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <unistd.h>

#include "platform/win/controls/commdlg.h"
#include "platform/win/controls/menus.h"
#include "platform/win/drawing/system_look.h"
#include "platform/win/controls/clipboard.h"
#include "platform/win/headless/event_script.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "platform/win/system/clock.h"
#include "support/png_picture.h"
#include "window_fixture.h"

using namespace win;
using script::Command;
using script::Op;

namespace {

// Refusal is reported with EXPECT, not ASSERT, since ASSERT returns nothing and cannot stand in a
// function that returns a value. The reader's message goes into the failure text, so a script the
// reader refuses explains itself.
std::vector<Command> Read(const std::string& text) {
    std::vector<Command> out;
    std::string error;
    EXPECT_TRUE(script::ReadScript(text, &out, &error)) << text << ": " << error;
    return out;
}

// Each row is one script line, the operation it must give and a check of the fields that matter
// for it. Where a row packs two coordinates into one number, both are tested at once: "click 10
// -4" gives 10 * 100 - 4 = 996.
TEST(EventScriptReader, ReadsEveryCommand) {
    struct Case {
        const char* line;
        Op op;
        std::function<void(const Command&)> check;
    } cases[] = {
        {"wait 250", Op::Wait, [](const Command& c) { EXPECT_EQ(c.ms, 250u); }},
        {"wait 0", Op::Wait, [](const Command& c) { EXPECT_EQ(c.ms, 0u); }},
        {"click 10 -4", Op::Click, [](const Command& c) { EXPECT_EQ(c.x * 100 + c.y, 996); }},
        {"dblclick 3 4", Op::DoubleClick, [](const Command& c) { EXPECT_EQ(c.x * 10 + c.y, 34); }},
        {"down 1 2", Op::Down, [](const Command& c) { EXPECT_EQ(c.y, 2); }},
        {"up 1 2", Op::Up, [](const Command& c) { EXPECT_EQ(c.x, 1); }},
        {"  move 32767 -32768  # far", Op::Move, [](const Command& c) { EXPECT_EQ(c.y, -32768); }},
        {"key Enter", Op::Key, [](const Command& c) { EXPECT_EQ(c.vk, VK_RETURN); }},
        {"key pagedown", Op::Key, [](const Command& c) { EXPECT_EQ(c.vk, VK_NEXT); }},
        {"key F12", Op::Key, [](const Command& c) { EXPECT_EQ(c.vk, VK_F1 + 11); }},
        {"key ctrl+s", Op::Key,
         [](const Command& c) {
             // A letter is kept as its upper-case virtual key whatever its case in the script.
             // Shift is a separate flag, set by "key A" but not by the small s here.
             EXPECT_EQ(c.vk, 'S');
             EXPECT_TRUE(c.ctrl);
             EXPECT_FALSE(c.shift || c.alt);
         }},
        {"key ctrl+shift+alt+Left", Op::Key,
         [](const Command& c) { EXPECT_TRUE(c.vk == VK_LEFT && c.ctrl && c.shift && c.alt); }},
        {"key A", Op::Key, [](const Command& c) { EXPECT_TRUE(c.vk == 'A' && c.shift); }},
        {"key 7", Op::Key, [](const Command& c) { EXPECT_EQ(c.vk, '7'); }},
        {"key + # a plus", Op::Key, [](const Command& c) { EXPECT_TRUE(c.vk == 0 && c.text == "+"); }},
        {"key #", Op::Key, [](const Command& c) { EXPECT_EQ(c.text, "#"); }},
        {"key ctrl++", Op::Key, [](const Command& c) { EXPECT_TRUE(c.ctrl && c.text == "+"); }},
        {"key \xc3\xa9", Op::Key, [](const Command& c) { EXPECT_EQ(c.text, "\xe9"); }},
        {"type Hi # there", Op::Type, [](const Command& c) { EXPECT_EQ(c.text, "Hi # there"); }},
        {"type  two", Op::Type, [](const Command& c) { EXPECT_EQ(c.text, " two"); }},
        {"type caf\xc3\xa9", Op::Type, [](const Command& c) { EXPECT_EQ(c.text, "caf\xe9"); }},
        {"answer yes", Op::Answer, [](const Command& c) { EXPECT_EQ(c.buttonId, IDYES); }},
        {"answer Cancel", Op::Answer, [](const Command& c) { EXPECT_EQ(c.buttonId, IDCANCEL); }},
        {"answer 3", Op::Answer, [](const Command& c) { EXPECT_TRUE(c.number == 3 && c.buttonId == 0); }},
        {"file stacks/My Stack.skx  # the second", Op::File,
         [](const Command& c) { EXPECT_EQ(c.text, "stacks/My Stack.skx"); }},
        {"png out/a#1.png", Op::Png, [](const Command& c) { EXPECT_EQ(c.text, "out/a#1.png"); }},
        {"wav all.wav\r", Op::Wav, [](const Command& c) { EXPECT_EQ(c.text, "all.wav"); }},
        {"screen out/all.png", Op::Screen, [](const Command& c) { EXPECT_EQ(c.text, "out/all.png"); }},
        {"key Space", Op::Key, [](const Command& c) { EXPECT_TRUE(c.vk == VK_SPACE && c.text.empty()); }},
        {"menu File | Print...", Op::Menu,
         [](const Command& c) {
             // The bar splits the path and the blanks around it are dropped, while the dots of
             // "Print..." stay, because they are part of the item's name.
             EXPECT_EQ(c.path, (std::vector<std::string>{"File", "Print..."}));
         }},
        {"menu  Edit|Tools | Zoom #2 ", Op::Menu,
         [](const Command& c) {
             // The # of "Zoom #2" stays in the name although a blank comes before it, unlike the
             // "# the second" that is cut from the file row above.
             EXPECT_EQ(c.path, (std::vector<std::string>{"Edit", "Tools", "Zoom #2"}));
         }},
        {"hold ctrl", Op::Hold, [](const Command& c) { EXPECT_EQ(c.vk, VK_CONTROL); }},
        {"release Shift", Op::Release, [](const Command& c) { EXPECT_EQ(c.vk, VK_SHIFT); }},
        {"hold alt", Op::Hold, [](const Command& c) { EXPECT_EQ(c.vk, VK_MENU); }},
        {"hold Space", Op::Hold, [](const Command& c) { EXPECT_EQ(c.vk, VK_SPACE); }},
        {"release z", Op::Release, [](const Command& c) { EXPECT_EQ(c.vk, 'Z'); }},
    };
    for (const auto& c : cases) {
        auto commands = Read(std::string("# a comment\n\n") + c.line + "\n");
        ASSERT_EQ(commands.size(), 1u) << c.line;
        EXPECT_EQ(commands[0].op, c.op) << c.line;
        EXPECT_EQ(commands[0].line, 3) << c.line;
        c.check(commands[0]);
    }
}

TEST(EventScriptReader, RefusesTheWholeScriptNamingTheLine) {
    struct Case {
        // A std::string rather than a C string, because one row holds a zero byte in its middle:
        // its 7 characters are "png a", the zero and "b". As a C string it would end at the "a".
        std::string text;
        const char* error;
    } cases[] = {
        {"jump 1 2", "line 1: unknown command \"jump\""},
        {"wait 1\n\nwait", "line 3: wait takes milliseconds"},
        {"wait -1", "line 1: wait takes milliseconds from 0 to 86400000"},
        {"wait 86400001", "line 1: wait takes milliseconds from 0 to 86400000"},
        {"wait 1e3", "line 1: wait takes milliseconds"},
        {"wait 10 20", "line 1: wait takes only milliseconds"},
        {"click 10", "line 1: click takes X Y"},
        {"click 10 20 30", "line 1: click takes only X Y"},
        {"dblclick 1 y", "line 1: dblclick takes a point X Y"},
        {"move 32768 0", "line 1: move takes a point X Y"},
        {"key", "line 1: key takes a key name"},
        {"key Return", "line 1: unknown key \"Return\""},
        {"key F13", "line 1: unknown key \"F13\""},
        {"key F0", "line 1: unknown key \"F0\""},
        {"key ctrl+", "line 1: unknown key \"ctrl+\""},
        {"key ab", "line 1: unknown key \"ab\""},
        {"key \xe2\x82", "line 1: unknown key"},
        {"key a b", "line 1: key takes only a key name"},
        {"type", "line 1: type takes the text"},
        {"type \xe2\x98\x83", "line 1: the text has a character that cannot be typed"},
        {"answer Maybe", "line 1: answer takes OK, Cancel, Yes, No or a button number"},
        {"answer 0", "line 1: answer takes"},
        {"answer 33", "line 1: answer takes"},
        {"file", "line 1: file takes a file name"},
        {"png   # nothing", "line 1: png takes a file name"},
        {"wav", "line 1: wav takes a file name"},
        {"screen", "line 1: screen takes a file name"},
        {"menu File", "line 1: menu takes a menu's title and an item"},
        {"menu File |", "line 1: menu takes a menu's title and an item"},
        {"menu | Open", "line 1: menu takes a menu's title and an item"},
        {"menu", "line 1: menu takes a menu's title and an item"},
        {"hold", "line 1: hold takes a key name"},
        {"hold ctrl+s", "line 1: hold takes ctrl, shift, alt or a key name"},
        {"release %", "line 1: release takes ctrl, shift, alt or a key name"},
        {"hold ctrl shift", "line 1: hold takes only a key name"},
        {std::string("png a\0b", 7), "line 1: a control character"},
        {"wait 1\r\nclick 1 2\x1b\n", "line 2: a control character"},
    };
    for (const auto& c : cases) {
        // The vector starts with one element. A refused script must neither add to it nor clear
        // it, so its size is still 1 afterwards.
        std::vector<Command> out(1);
        std::string error;
        EXPECT_FALSE(script::ReadScript(c.text, &out, &error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " gave " << error;
        EXPECT_EQ(out.size(), 1u) << "nothing is kept";
    }
    // The waits of a script add up to at most 2^31 - 1 ms.
    std::string longWaits;
    for (int i = 0; i < 25; ++i) longWaits += "wait 86400000\n";
    std::string error;
    // With a null list the reader only checks the script; the error text is still given.
    EXPECT_FALSE(script::ReadScript(longWaits, nullptr, &error));
    EXPECT_EQ(error, "line 25: the waits add up to more than 2147483647 ms");
    // Each line is 14 characters with its newline, so this keeps the first 24 lines. Their sum,
    // 2073600000 ms, still fits.
    EXPECT_TRUE(script::ReadScript(longWaits.substr(0, 24 * 14), nullptr, &error));
}

TEST(EventScriptReader, AFilesPathIsTakenFromTheScriptsFolder) {
    const std::string path = ::testing::TempDir() + "event_script_paths.txt";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before LoadScript opens the file.
    std::ofstream(path) << "file here.skx\nfile /abs/there.skx\npng out.png\n";
    std::vector<Command> out;
    std::string error;
    ASSERT_TRUE(script::LoadScript(path.c_str(), &out, &error)) << error;
    ASSERT_EQ(out.size(), 3u);
    // A relative name after "file" is joined to the folder the script lies in; an absolute one is
    // left as it is.
    EXPECT_EQ(out[0].text, ::testing::TempDir() + "here.skx");
    EXPECT_EQ(out[1].text, "/abs/there.skx");
    EXPECT_EQ(out[2].text, "out.png");  // pictures go where the program runs
    // A script named from the working folder has its folder there.
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    ASSERT_EQ(chdir(::testing::TempDir().c_str()), 0);
    // The result is kept instead of asserted here, because a failed ASSERT would leave the test
    // before the old working folder is restored, and later tests would run in the wrong place.
    const bool loaded = script::LoadScript("event_script_paths.txt", &out, &error);
    EXPECT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(loaded) << error;
    char temp[4096];
    // The working folder may be reported with its symbolic links resolved, so the expected path is
    // resolved too. realpath also drops the closing slash, which is why "/here.skx" brings its
    // own.
    ASSERT_TRUE(realpath(::testing::TempDir().c_str(), temp));
    EXPECT_EQ(out[0].text, std::string(temp) + "/here.skx");
    std::remove(path.c_str());
    EXPECT_FALSE(script::LoadScript("/nonexistent/script.txt", &out, &error));
}

TEST(EventScriptReader, AClipsPictureIsReadWhenTheScriptIsLoaded) {
    const std::string folder = ::testing::TempDir();
    // A 2 x 1 24-bit BMP: one blue pixel, one red.
    std::string bmp(14 + 40 + 8, '\0');
    // Writes the low n bytes of v at the given offset, lowest byte first, which is the byte order
    // of BMP fields.
    auto le = [&](size_t at, uint32_t v, int n) {
        for (int i = 0; i < n; ++i) bmp[at + size_t(i)] = char(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    le(2, uint32_t(bmp.size()), 4);
    // The pixels start at 54, after the 14 bytes of file header and the 40 of info header. The one
    // row has 2 * 3 = 6 bytes of pixels, padded to 8 because BMP rows end on a multiple of four.
    le(10, 54, 4);
    // The info header: its size 40, width 2, height 1, one plane and 24 bits a pixel.
    le(14, 40, 4), le(18, 2, 4), le(22, 1, 4), le(26, 1, 2), le(28, 24, 2);
    // Pixels are stored blue, green, red. The number 0xFF written lowest byte first is FF 00 00,
    // which is blue; 0xFF0000 becomes 00 00 FF, which is red.
    le(54, 0xFF, 3), le(57, 0xFF0000, 3);
    std::ofstream(folder + "clip_picture.bmp", std::ios::binary) << bmp;
    std::ofstream(folder + "clip_text.png") << "not a picture";
    const std::string path = folder + "event_script_clip.txt";
    std::ofstream(path) << "clip clip_picture.bmp\n";
    std::vector<Command> out;
    std::string error;
    ASSERT_TRUE(script::LoadScript(path.c_str(), &out, &error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].op, Op::Clip);
    EXPECT_EQ(out[0].text, folder + "clip_picture.bmp");
    // The DIB of the file: its header and rows, without the file header.
    EXPECT_EQ(out[0].picture, bmp.substr(14));
    for (const auto& [line, why] : {std::pair{"wait 10\nclip clip_text.png\n", "line 2: clip: "},
                                    std::pair{"clip missing.png\n", "line 1: clip: cannot read"}}) {
        std::ofstream(path) << line;
        EXPECT_FALSE(script::LoadScript(path.c_str(), &out, &error)) << line;
        EXPECT_EQ(error.rfind(why, 0), 0u) << error;
    }
    std::string text;
    // A missing name is found by reading the text alone, with no folder or picture file involved.
    EXPECT_FALSE(script::ReadScript("clip\n", nullptr, &text));
    EXPECT_EQ(text, "line 1: clip takes a file name");
    for (const char* name : {"clip_picture.bmp", "clip_text.png", "event_script_clip.txt"})
        std::remove((folder + name).c_str());
}

// ---- Playing ----

struct Seen {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    // The simulated clock when the message reached the window procedure, which for queued input
    // can be later than the time it fell due.
    DWORD at;
};
// The messages in the order they arrived. SetUp empties it, since it outlives each test.
std::vector<Seen> gSeen;
// Runs on a press, before it is recorded.
std::function<void(HWND)> gOnPress;
// The colour the window paints itself.
COLORREF gPaint = RGB(255, 255, 255);

LRESULT ProbeProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The first range takes key down, key up and character messages, the second the mouse messages
    // from a move to a middle double click. Activation, painting and the like stay out, so tests
    // can compare the record exactly.
    if ((msg >= WM_KEYDOWN && msg <= WM_CHAR) || (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK) || msg == WM_TIMER)
        gSeen.push_back({msg, wp, lp, GetTickCount()});
    // The press is already in gSeen when the hook is called, so whatever arrives while the hook
    // runs is recorded after it. A double click calls the hook as well, because quick clicks on
    // one point can arrive in that form and a test that clicks repeatedly expects the hook each
    // time.
    if ((msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) && gOnPress) gOnPress(hwnd);
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        // BeginPaint also marks the window as painted. Without it the window would stay invalid
        // and WM_PAINT would keep coming.
        HDC dc = BeginPaint(hwnd, &ps);
        HBRUSH b = CreateSolidBrush(gPaint);
        // This is the whole client area of the player, which is made 200 by 100. A larger window
        // gets the colour only in this corner of its client area.
        RECT r{0, 0, 200, 100};
        FillRect(dc, &r, b);
        DeleteObject(b);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

// Gives each test a clock at zero, an empty record and a visible, focused window for the script to
// act on. Tests set gOnPress to make the window do something when clicked, then call Play and look
// at gSeen and the clock.
class EventScript : public wintest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Starting at 0 lets tests give absolute times: a command after "wait 100" is due at tick
        // 100.
        win::testing::SetClock(0);
        gSeen.clear();
        gOnPress = nullptr;
        gPaint = RGB(255, 255, 255);
        WNDCLASS wc;
        wc.lpfnWndProc = ProbeProc;
        wc.lpszClassName = "ScriptProbe";
        // Without this style the second press of a double click would come as another
        // WM_LBUTTONDOWN instead of WM_LBUTTONDBLCLK.
        wc.style = CS_DBLCLKS;
        RegisterClass(&wc);
        // A popup has no caption or border here, so its client area starts exactly at (30, 40) on
        // the screen and client points convert by plain addition.
        player = CreateWindowEx(0, "ScriptProbe", "player", WS_POPUP | WS_VISIBLE, 30, 40, 200, 100, 0, 0, 0, nullptr);
        SetFocus(player);
        script::SetPlayerWindow(player);
        // A path mapper set by an earlier test would otherwise stay in force.
        script::SetPathMapper(nullptr);
    }
    void TearDown() override {
        // Hooks may hold references to a test's local variables, which are gone by now. It is
        // cleared first so that nothing during the teardown can call it.
        gOnPress = nullptr;
        backend::SetBackend(nullptr);
        WindowTest::TearDown();
    }
    // Plays the script from the program's loop to its end.
    void Play(const std::string& text) {
        // The script is installed before the pump and the loop. Commands are played only by
        // RunScriptLoop, so boxes opened between installing and running see a script that has not
        // begun.
        script::UseScript(Read(text));
        Pump();
        // The loop returns true when the script was played to its end. Files that could not be
        // written do not change that; a menu pick that cannot be made gives false.
        EXPECT_TRUE(script::RunScriptLoop());
        EXPECT_TRUE(script::ScriptOver());
    }
    // The recorded messages without timers, and without mouse moves unless they are asked for.
    std::vector<UINT> Messages(bool withMoves = false) const {
        std::vector<UINT> out;
        for (const auto& s : gSeen)
            if (s.msg != WM_TIMER && (withMoves || s.msg != WM_MOUSEMOVE)) out.push_back(s.msg);
        return out;
    }
    HWND player = 0;
};

TEST_F(EventScript, ACommandIsDueWhenTheWaitsBeforeItAddUp) {
    // Set while the clock is at 0, so the timer falls due at 30, 60, 90, 120 and 150.
    SetTimer(player, 1, 30, nullptr);
    Play("wait 100\nclick 10 20\nwait 50\nkey a\nwait 25\n");
    std::vector<std::pair<UINT, DWORD>> input;
    int timers = 0;
    for (const auto& s : gSeen)
        if (s.msg == WM_TIMER)
            ++timers;
        else
            input.emplace_back(s.msg, s.at);
    // The click is due at 100 and the key at 100 + 50 = 150. Commands take no time themselves, so
    // a press and its release carry the same tick.
    const std::vector<std::pair<UINT, DWORD>> expected = {
        {WM_LBUTTONDOWN, 100}, {WM_LBUTTONUP, 100}, {WM_KEYDOWN, 150}, {WM_CHAR, 150}, {WM_KEYUP, 150}};
    EXPECT_EQ(input, expected);
    // The clock ran on through the timers to the end of the last wait.
    EXPECT_EQ(GetTickCount(), 175u);
    // The script ends at 175, just before a sixth timer would be due at 180.
    EXPECT_EQ(timers, 5);
}

TEST_F(EventScript, AClickIsAPressAndAReleaseAtTheClientPointWithNoMove) {
    Play("click 10 20\n");
    // Moves are included here, so a WM_MOUSEMOVE sent ahead of the press would fail the
    // comparison.
    ASSERT_EQ(Messages(true), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
    EXPECT_EQ(gSeen[0].lParam, MAKELPARAM(10, 20));
    EXPECT_EQ(gSeen[1].lParam, MAKELPARAM(10, 20));
    POINT cursor;
    GetCursorPos(&cursor);
    EXPECT_EQ(cursor.x, 40);  // the window's client area starts at (30, 40)
    EXPECT_EQ(cursor.y, 60);
}

TEST_F(EventScript, ADoubleClickIsTwoClicksThePlatformCallsADoubleClick) {
    // The waits separate the gestures. The last two clicks are at the same point but 600 ms apart,
    // too long for a double click, so each gives a plain press.
    Play("dblclick 5 6\nwait 1000\nclick 5 6\nwait 600\nclick 5 6\n");
    EXPECT_EQ(Messages(), (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP,
                                             WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDOWN, WM_LBUTTONUP}));
}

TEST_F(EventScript, MouseCommandsAreSingleMessages) {
    Play("move 1 1\ndown 2 2\nwait 10\nmove 3 3\nup 3 3\n");
    ASSERT_EQ(Messages(true), (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}));
    EXPECT_EQ(gSeen[2].wParam & MK_LBUTTON, MK_LBUTTON);  // the button is held while it moves
    // The move and the release after "wait 10" share tick 10, and the moves before the press are
    // not merged with later ones.
    EXPECT_EQ(gSeen[3].at, 10u);
}

TEST_F(EventScript, KeysHoldTheirModifiersAroundThem) {
    Play("key ctrl+s\n");
    std::vector<std::pair<UINT, WPARAM>> got;
    // Nothing is filtered out, so a stray message would show. Control goes down before the letter
    // and comes up after it, with the character in between.
    for (const auto& s : gSeen) got.emplace_back(s.msg, s.wParam);
    // 19 is the control character for S, the nineteenth letter, which is what a program receives
    // for Ctrl+S in place of the letter itself.
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_KEYDOWN, 'S'}, {WM_CHAR, 19}, {WM_KEYUP, 'S'}, {WM_KEYUP, VK_CONTROL}};
    EXPECT_EQ(got, expected);
}

TEST_F(EventScript, TypedTextArrivesInItsOrder) {
    Play("type aB, 1!\nkey Enter\nkey %\n");
    std::string chars;
    // Only characters are gathered. The key messages around them, such as those a capital B may
    // need, do not matter for the order of the text.
    for (const auto& s : gSeen)
        if (s.msg == WM_CHAR) chars += char(s.wParam);
    // Enter arrives as a carriage return, character 13, and not as a newline.
    EXPECT_EQ(chars, "aB, 1!\r%");
}

// A transition on each press: ten frames, each drawn and then shown for
// a millisecond of busy wait. Each frame is also written beside the script's
// pictures, to compare with them.
void Transition(HWND hwnd) {
    // Frame k is drawn k ms after the press and held until the next tick, so ten frames take 10
    // ms. The window procedure does not return in that time, which is what keeps later input in
    // the queue.
    for (int k = 0; k < 10; ++k) {
        HDC dc = GetDC(hwnd);
        RECT r{0, 0, 200, 100};
        // Red rises and green falls by 20 a frame, from (0, 255, 0) to (180, 75, 0). No two frames
        // share a colour, so their pictures can be told apart.
        HBRUSH b = CreateSolidBrush(RGB(k * 20, 255 - k * 20, 0));
        FillRect(dc, &r, b);
        DeleteObject(b);
        ReleaseDC(hwnd, dc);
        WriteWindowPng(hwnd, (::testing::TempDir() + "es_frame" + std::to_string(k) + ".png").c_str());
        // This busy wait is where the script's time passes: a png that falls due during it is
        // taken with the frame just drawn.
        WaitTick();
    }
}

// A file that cannot be opened gives an empty string. Two missing files would therefore compare
// equal, which is why callers first check that a picture is not empty.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(EventScript, InsideABusyWaitAPngShowsThatFrameAndInputOnlyQueues) {
    gOnPress = Transition;
    const std::string dir = ::testing::TempDir();
    // The click is at 0, the key at 2, the first picture at 3 and the second at 53. Only the key
    // and the first picture fall inside the transition, which runs from 0 to 10.
    Play("click 5 5\nwait 2\nkey x\nwait 1\npng " + dir + "es_mid.png\nwait 50\npng " + dir + "es_end.png\n");
    const std::string mid = ReadAll(dir + "es_mid.png");
    ASSERT_FALSE(mid.empty());
    // At 3 ms the third frame has been shown for a millisecond; the fourth is not drawn yet.
    EXPECT_EQ(mid, ReadAll(dir + "es_frame2.png"));
    EXPECT_NE(mid, ReadAll(dir + "es_frame3.png"));
    EXPECT_EQ(ReadAll(dir + "es_end.png"), ReadAll(dir + "es_frame9.png"));
    // The key fell due at 2 ms and waited in the queue for the transition to end.
    auto key = std::find_if(gSeen.begin(), gSeen.end(), [](const Seen& s) { return s.msg == WM_KEYDOWN; });
    ASSERT_NE(key, gSeen.end());
    // The transition ends at 10 ms and only then can the window take the key. It keeps its place
    // in the queue, but its recorded time is that of its delivery.
    EXPECT_EQ(key->at, 10u);
}

TEST_F(EventScript, APngAfterInputShowsWhatTheInputDid) {
    const std::string dir = ::testing::TempDir();
    // The press asks for a paint in another colour, as a button's press does.
    gOnPress = [dir](HWND hwnd) {
        // Taken inside the press, before the new colour is set, as the picture the script's png
        // must not match.
        WriteWindowPng(hwnd, (dir + "es_before_paint.png").c_str());
        gPaint = RGB(0, 0, 255);
        // This only marks the window for painting; the colour appears when WM_PAINT is handled
        // later. The png is due at the same tick as the click, so it must wait for that paint.
        InvalidateRect(hwnd, nullptr, TRUE);
    };
    Play("click 5 5\npng " + dir + "es_after.png\n");
    const std::string after = ReadAll(dir + "es_after.png");
    ASSERT_FALSE(after.empty());
    EXPECT_NE(after, ReadAll(dir + "es_before_paint.png"));
    WriteWindowPng(player, (dir + "es_now.png").c_str());
    // Nothing changes the window after the script, so a picture taken now must be the same, byte
    // for byte.
    EXPECT_EQ(after, ReadAll(dir + "es_now.png"));
}

TEST_F(EventScript, WhatCannotBeWrittenIsToldAndCounted) {
    ::testing::internal::CaptureStderr();
    Play("png /nonexistent-folder/a.png\nwav /nonexistent-folder/a.wav\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("events: line 1: cannot write /nonexistent-folder/a.png"), std::string::npos) << err;
    EXPECT_NE(err.find("events: line 2: cannot write"), std::string::npos) << err;
    // Both failures are counted and the second command is still tried after the first. Play has
    // also checked that the script reached its end.
    EXPECT_EQ(script::ScriptFailures(), 2);
}

TEST_F(EventScript, AWavHoldsAllTheSoundPlayedSoFar) {
    const int16_t frames[] = {1, -1, 300, -300, 32767, -32768};
    const std::string wav = ::testing::TempDir() + "es_sound.wav";
    // Play is not used, because the sound has to be sent after the script's backend is installed
    // and before its wav command runs.
    script::UseScript(Read("wav " + wav + "\n"));
    // The count is in stereo pairs: 3 pairs are the 6 samples of the array. The values include
    // both ends of the 16-bit range, so clipping or scaling would show.
    backend::Current().audioOut(frames, 3);
    EXPECT_TRUE(script::RunScriptLoop());
    const std::string w = ReadAll(wav);
    // 44 bytes of header and 6 samples of 2 bytes make 56.
    ASSERT_EQ(w.size(), 44u + sizeof frames);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    // Reads four bytes, lowest first. Each goes through uint8_t because a plain char may be
    // negative and would spread its sign over the higher bits.
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(w[at])) | uint32_t(uint8_t(w[at + 1])) << 8 | uint32_t(uint8_t(w[at + 2])) << 16 |
               uint32_t(uint8_t(w[at + 3])) << 24;
    };
    // The RIFF size leaves out its own first 8 bytes: 56 - 8 = 48, which is 36 + 12.
    EXPECT_EQ(u32(4), 36u + sizeof frames);
    // Two 16-bit fields are read as one number, here the format in the low half and the channel
    // count in the high half.
    EXPECT_EQ(u32(20), 1u | 2u << 16);  // PCM, stereo
    EXPECT_EQ(u32(24), 44100u);
    // Bytes a second: each pair is two samples of two bytes, so 44100 * 4 = 176400.
    EXPECT_EQ(u32(28), 44100u * 4);
    // The low half is the size of one pair, 4 bytes, and the high half the bits of one sample, 16.
    EXPECT_EQ(u32(32), 4u | 16u << 16);
    EXPECT_EQ(w.substr(36, 4), "data");
    EXPECT_EQ(u32(40), uint32_t(sizeof frames));
    EXPECT_EQ(w.substr(44), std::string(reinterpret_cast<const char*>(frames), sizeof frames));
}

TEST_F(EventScript, AHeldKeyIsCarriedByTheMouseUntilItsRelease) {
    // The second of waiting keeps the later click from joining the first press as a double click
    // at the same point.
    Play("hold ctrl\ndown 5 5\nmove 9 9\nup 9 9\nrelease ctrl\nwait 1000\nclick 5 5\nhold Space\nrelease Space\n");
    std::vector<std::pair<UINT, WPARAM>> got;
    // For mouse messages only the control bit is kept, so the button bits do not matter. Key
    // messages keep the whole wParam, which is the key. The comparison with WM_MOUSEMOVE works
    // because key messages have lower numbers than mouse messages.
    for (const auto& s : gSeen)
        if (s.msg != WM_TIMER) got.emplace_back(s.msg, s.msg >= WM_MOUSEMOVE ? s.wParam & MK_CONTROL : s.wParam);
    const std::vector<std::pair<UINT, WPARAM>> expected = {
        {WM_KEYDOWN, VK_CONTROL}, {WM_LBUTTONDOWN, MK_CONTROL}, {WM_MOUSEMOVE, MK_CONTROL}, {WM_LBUTTONUP, MK_CONTROL},
        {WM_KEYUP, VK_CONTROL},   {WM_LBUTTONDOWN, 0},          {WM_LBUTTONUP, 0},          {WM_KEYDOWN, VK_SPACE},
        {WM_CHAR, ' '},           {WM_KEYUP, VK_SPACE}};
    EXPECT_EQ(got, expected);
}

TEST_F(EventScript, AScreenShowsEveryVisibleWindowStackedWithItsFrame) {
    // Behind the popup player: a captioned window; above it, a hidden one.
    HWND back =
        CreateWindowEx(0, "ScriptProbe", "Back", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 50, 300, 200, 0, 0, 0, nullptr);
    // It covers 1024 by 768 from the corner. Drawn by mistake, it would hide the background looked
    // for at (5, 5).
    HWND hidden = CreateWindowEx(0, "ScriptProbe", "Hidden", WS_POPUP, 0, 0, 1024, 768, 0, 0, 0, nullptr);
    // The player must stay in front where the two meet, and moving the other window back must not
    // activate it.
    SetWindowPos(back, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // With the player active, the back window's caption takes the inactive colour that is checked
    // below.
    SetActiveWindow(player);
    gPaint = RGB(0, 128, 0);
    // The player may already have been painted white, so it has to be asked to paint again in the
    // new colour.
    InvalidateRect(player, nullptr, TRUE);
    const std::string path = ::testing::TempDir() + "es_screen.png";
    Play("screen " + path + "\n");
    png_picture::Picture shot;
    ASSERT_TRUE(png_picture::ReadPng(path, &shot));
    EXPECT_EQ(shot.width, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(shot.height, GetSystemMetrics(SM_CYSCREEN));
    // A COLORREF has red in its lowest byte, while the picture's pixels have red in the highest of
    // their three, so the bytes are put in the other order.
    auto rgb = [](COLORREF c) { return uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c); };
    EXPECT_EQ(shot.At(5, 5), rgb(GetSysColor(COLOR_BACKGROUND)));
    // The player covers the back window where they meet: it is in front.
    EXPECT_EQ(shot.At(150, 100), 0x008000u);
    // The back window's caption at its top, in the inactive caption colour;
    // its client area below it.
    RECT wr;
    GetWindowRect(back, &wr);
    // The window spans 100 to 400 across, so this is x = 320, clear of the player, which ends at
    // 230. Going down past the frame and 2 pixels more lands in the caption.
    EXPECT_EQ(shot.At(wr.right - 80, wr.top + GetSystemMetrics(SM_CYFRAME) + 2),
              rgb(GetSysColor(COLOR_INACTIVECAPTION)));
    POINT client{0, 0};
    ClientToScreen(back, &client);
    // 150 and 90 lie inside the 200 by 100 area that ProbeProc paints, and x is past the player's
    // right edge at 230.
    EXPECT_EQ(shot.At(client.x + 150, client.y + 90), 0x008000u);
    DestroyWindow(hidden);
    DestroyWindow(back);
}

LRESULT MenuOwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The time is left at 0, since the menu tests compare only the messages and their order.
    if (msg == WM_COMMAND || msg == WM_INITMENU || msg == WM_INITMENUPOPUP) gSeen.push_back({msg, wp, lp, 0});
    return DefWindowProc(hwnd, msg, wp, lp);
}

TEST_F(EventScript, AClipPutsItsPictureOnTheClipboardAsADIB) {
    std::vector<Command> commands = Read("wait 10\nclip picture.png\n");
    // Reading script text does not fetch the picture, so it is filled in by hand. The short text
    // is enough, because the bytes must reach the clipboard unchanged.
    commands[1].picture = "DIB";
    backend::Current().putClipboard(CF_TEXT, "before");
    script::UseScript(commands);
    Pump();
    EXPECT_TRUE(script::RunScriptLoop());
    std::vector<UINT> formats;
    ASSERT_TRUE(backend::Current().clipboardFormats(&formats));
    // The text put there before must be gone: a clip replaces the clipboard's contents and does
    // not just add a format.
    EXPECT_EQ(formats, std::vector<UINT>{CF_DIB});
    std::string dib;
    EXPECT_TRUE(backend::Current().getClipboard(CF_DIB, &dib));
    EXPECT_EQ(dib, "DIB");
}

TEST_F(EventScript, AMenuPickTellsTheMenuAndItsPopupThenPostsTheItemsCommand) {
    WNDCLASS wc;
    wc.lpfnWndProc = MenuOwnerProc;
    wc.lpszClassName = "ScriptMenuOwner";
    RegisterClass(&wc);
    HMENU bar = LoadMenu(0, "SW");
    ASSERT_TRUE(bar);
    HWND framed =
        CreateWindowEx(0, "ScriptMenuOwner", "Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300, 0, bar, 0, 0);
    // The player has no menu bar. The picks go to this window, which has one and is active.
    SetActiveWindow(framed);
    // Names match without regard to case, as "file | print..." shows, but the dots are needed: the
    // next test has "Print" refused.
    Play("menu file | print...\nmenu Edit | Preferences\n");
    std::vector<std::pair<UINT, WPARAM>> got;
    for (const auto& s : gSeen)
        if (s.msg != WM_TIMER) got.emplace_back(s.msg, s.msg == WM_COMMAND ? s.wParam : 0);
    const std::vector<std::pair<UINT, WPARAM>> expected = {{WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 108},
                                                           {WM_INITMENU, 0}, {WM_INITMENUPOPUP, 0}, {WM_COMMAND, 651}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(script::ScriptFailures(), 0);
    DestroyWindow(framed);
}

TEST_F(EventScript, AMenuPickThatCannotBeMadeEndsTheRunNamingTheLine) {
    WNDCLASS wc;
    wc.lpfnWndProc = MenuOwnerProc;
    wc.lpszClassName = "ScriptMenuOwner";
    RegisterClass(&wc);
    const struct {
        const char* line;
        const char* told;
    } cases[] = {
        {"menu File | Print", "no item \"Print\""},
        {"menu Fiel | Exit", "no item \"Fiel\""},
        {"menu File | New Stack", "\"New Stack\" is greyed"},
        {"menu File", nullptr},
        {"menu Move | Back | Further", "\"Back\" has no submenu"},
    };
    for (const auto& c : cases) {
        // The reader already refuses a menu with no item, as the reader's test shows, so this row
        // has nothing to play.
        if (!c.told) continue;
        HWND framed = CreateWindowEx(0, "ScriptMenuOwner", "Framed", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300,
                                     0, LoadMenu(0, "SW"), 0, 0);
        SetActiveWindow(framed);
        // Creating and activating the window may leave messages in the record, and so may the
        // previous row; the check below must see only this run.
        gSeen.clear();
        ::testing::internal::CaptureStderr();
        script::UseScript(Read(std::string("wait 5\n") + c.line + "\nkey a\nwait 100\n"));
        Pump();
        EXPECT_FALSE(script::RunScriptLoop()) << c.line;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string("events: line 2: menu: ") + c.told), std::string::npos) << err;
        // The count starts again with each UseScript; otherwise it would grow from row to row.
        EXPECT_EQ(script::ScriptFailures(), 1) << c.line;
        // Nothing after the line is played.
        EXPECT_TRUE(std::none_of(gSeen.begin(), gSeen.end(), [](const Seen& s) {
            return s.msg == WM_COMMAND || s.msg == WM_KEYDOWN;
        })) << c.line;
        MSG quit;
        // Empties the queue, so that nothing left by the ended run reaches the loop of the next
        // row.
        while (PeekMessage(&quit, 0, 0, 0, PM_REMOVE)) {}
        DestroyWindow(framed);
    }
}

TEST_F(EventScript, TheDepthIsTheScreens) {
    // The second argument sets the depth; scripts installed without it take a default.
    script::UseScript({}, 8);
    EXPECT_EQ(GetDisplayDepth(), 8);
    script::UseScript({}, 32);
    EXPECT_EQ(GetDisplayDepth(), 32);
}

// ---- Alerts and dialogs ----

// Shows a box on each press, keeping what it answered and when.
struct BoxSeen {
    int answer;
    DWORD at;
};
std::vector<BoxSeen> gBoxes;
UINT gBoxType = MB_YESNO;

// The values in braces are evaluated from left to right, so the clock is read after the box has
// closed. The time kept is that of the answer, not of the box's opening.
void ShowBox(HWND hwnd) { gBoxes.push_back({MessageBox(hwnd, "Go on?", "Question", gBoxType), GetTickCount()}); }

class ScriptAlerts : public EventScript {
protected:
    void SetUp() override {
        EventScript::SetUp();
        gBoxes.clear();
        gBoxType = MB_YESNO;
        // Set after the base SetUp, which clears the hook.
        gOnPress = ShowBox;
    }
};

TEST_F(ScriptAlerts, ABoxTakesAPendingAnswerElseWaitsForTheNext) {
    // The first answer is read with no box open and waits for the click at 0. The second box opens
    // at 100 with nothing pending and stays until "answer Yes" at 100 + 40 = 140; the last wait
    // ends at 150.
    Play("answer No\nclick 1 1\nwait 100\nclick 1 1\nwait 40\nanswer Yes\nwait 10\n");
    ASSERT_EQ(gBoxes.size(), 2u);
    EXPECT_EQ(gBoxes[0].answer, IDNO);
    EXPECT_EQ(gBoxes[0].at, 0u);
    EXPECT_EQ(gBoxes[1].answer, IDYES);
    EXPECT_EQ(gBoxes[1].at, 140u);
    EXPECT_EQ(GetTickCount(), 150u);
}

TEST_F(ScriptAlerts, ABoxIsAnsweredByButtonNameOrPlace) {
    struct Case {
        UINT type;
        const char* answer;
        int expect;
    } cases[] = {
        {MB_YESNOCANCEL, "answer 2", IDNO},
        {MB_YESNOCANCEL, "answer 3", IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON2, "answer 4", IDNO},  // no fourth: the default
        {MB_OKCANCEL, "answer cancel", IDCANCEL},
        {MB_OK, "answer Yes", IDOK},           // a button it does not have: the default
        {MB_YESNO | MB_DEFBUTTON2, "", IDNO},  // nothing more in the script: the default
        // Nothing more in the script: a question is No, another box its default.
        {MB_YESNOCANCEL, "", IDNO},
        {MB_OKCANCEL, "", IDOK},
    };
    // Numbers count the buttons from 1 in their order in the box, so 2 of Yes, No, Cancel is No.
    // The clock is not set back between rows, which is harmless as only the answers are compared.
    for (const auto& c : cases) {
        gBoxes.clear();
        gBoxType = c.type;
        // The answer comes 5 ms after the click, so the box is already open and waiting. An empty
        // answer leaves just a blank line, and the script ends with the box still up.
        Play(std::string("click 1 1\nwait 5\n") + c.answer + "\n");
        ASSERT_EQ(gBoxes.size(), 1u) << c.answer;
        EXPECT_EQ(gBoxes[0].answer, c.expect) << c.answer;
    }
}

TEST_F(ScriptAlerts, BeforeTheFirstCommandABoxTakesItsDefault) {
    script::UseScript(Read("answer No\n"));
    // The script is installed but not yet running, so its answer is not used up here and Yes, the
    // default button, is taken.
    EXPECT_EQ(MessageBox(player, "Early", nullptr, MB_YESNO), IDYES);
    EXPECT_TRUE(script::RunScriptLoop());
    // The answer stays for the next box.
    EXPECT_EQ(MessageBox(player, "Later", nullptr, MB_YESNO), IDNO);
    EXPECT_EQ(MessageBox(player, "Last", nullptr, MB_YESNO | MB_DEFBUTTON2), IDNO);
}

TEST_F(ScriptAlerts, TheScriptGoesOnWhileABoxWaits) {
    const std::string png = ::testing::TempDir() + "es_under_box.png";
    // Removes a picture left by an earlier run, so that finding one below proves it was written in
    // this one.
    std::remove(png.c_str());
    gOnPress = [](HWND hwnd) {
        // Set just before the box opens, so its ticks can arrive only if messages are still
        // handled while the box waits.
        SetTimer(hwnd, 7, 20, nullptr);
        ShowBox(hwnd);
    };
    Play("click 1 1\nwait 50\nclick 1 1\npng " + png + "\nwait 50\nanswer no\n");
    ASSERT_EQ(gBoxes.size(), 1u);  // the second click reached a disabled window
    EXPECT_EQ(gBoxes[0].answer, IDNO);
    // The answer falls due at 50 + 50 = 100, and the box waits until then.
    EXPECT_EQ(gBoxes[0].at, 100u);
    EXPECT_FALSE(ReadAll(png).empty());
    int timers = 0;
    for (const auto& s : gSeen) timers += s.msg == WM_TIMER;
    // At 20 ms apart, ticks come at 20, 40, 60, 80 and 100, the last at the same time as the
    // answer.
    EXPECT_EQ(timers, 5);
}

TEST_F(ScriptAlerts, EveryAlertIsALineOnStandardError) {
    ::testing::internal::CaptureStderr();
    script::UseScript({});
    MessageBox(player, "Disk full.\r\nTry again", "Trouble", MB_OK);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The carriage return and the newline each become a space, keeping the alert on one line. The
    // box's title is not printed.
    EXPECT_EQ(err, "alert: Disk full.  Try again\n");
}

// The alert box of the library: its text in item 51, buttons 52, 53, 54.
INT_PTR AlertProc(HWND dlg, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        SetDlgItemText(dlg, 51, "Quit the stack?");
        SetDlgItemText(dlg, 52, "Quit");
        // The ampersand only marks the shortcut letter. "answer no" must match this label without
        // it, and without regard to case.
        SetDlgItemText(dlg, 53, "&No");
        // A hidden button must not count as a place: "answer 3" then finds none and takes the
        // default.
        ShowWindow(GetDlgItem(dlg, 54), SW_HIDE);
        return TRUE;
    }
    // The dialog's result is the id of the button pressed, so button 1 gives 52 and button 2 gives
    // 53.
    if (msg == WM_COMMAND && LOWORD(wp) >= 52 && LOWORD(wp) <= 54) EndDialog(dlg, LOWORD(wp));
    // Escape arrives as a command with IDCANCEL, although the dialog shows no such button.
    if (msg == WM_COMMAND && LOWORD(wp) == IDCANCEL) EndDialog(dlg, IDCANCEL);
    return msg == WM_COMMAND;
}

TEST_F(ScriptAlerts, ADialogIsAnsweredByPlaceLabelOrItsDefault) {
    struct Case {
        const char* script;
        INT_PTR expect;
    } cases[] = {
        {"answer 2\n", 53},
        {"answer 1\n", 52},
        {"answer 3\n", 52},             // the third button is hidden: the default
        {"answer no\n", 53},            // by its label
        {"answer Cancel\n", IDCANCEL},  // no such button: Escape
        {"answer Yes\n", 52},           // no such button: the default
        {"wait 10\n", 53},              // after the last command: the question's No
    };
    for (const auto& c : cases) {
        INT_PTR result = 0;
        DWORD at = 0;
        // The hook refers to variables of this pass. The next pass sets a new hook before it
        // clicks, and TearDown clears the last one.
        gOnPress = [&](HWND hwnd) {
            result = DialogBoxParam(0, "DOGIEHELP", hwnd, AlertProc, 0);
            at = GetTickCount();
        };
        ::testing::internal::CaptureStderr();
        // The clock runs on from pass to pass, so the time is measured from here.
        const DWORD start = GetTickCount();
        Play(std::string("click 1 1\nwait 30\n") + c.script);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "alert: Quit the stack?\n");
        EXPECT_EQ(result, c.expect) << c.script;
        // An answer on the third line is due at 30. With "wait 10" there instead, no answer ever
        // comes, and the dialog is closed when the script ends at 30 + 10 = 40.
        EXPECT_EQ(at - start, std::string(c.script) == "wait 10\n" ? 40u : 30u) << c.script;
    }
}

// The save question: Save (the default), Cancel, Don't Save.
INT_PTR SaveQuestionProc(HWND dlg, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_INITDIALOG) {
        // The alert's own setup runs first. It writes its texts and hides the third button, so the
        // lines after it must overwrite those texts and show that button again.
        AlertProc(dlg, msg, wp, lp);
        SetDlgItemText(dlg, 51, "This stack was changed, do you want to save it?");
        SetDlgItemText(dlg, 52, "Save");
        SetDlgItemText(dlg, 53, "Cancel");
        SetDlgItemText(dlg, 54, "Don't Save");
        ShowWindow(GetDlgItem(dlg, 54), SW_SHOW);
        return TRUE;
    }
    // Closing works as for the alert: the id of the button pressed becomes the result.
    return AlertProc(dlg, msg, wp, lp);
}

TEST_F(ScriptAlerts, AnUnattendedSaveQuestionIsAnsweredDontSave) {
    INT_PTR result = 0;
    script::UseScript(Read("wait 10\n"));
    // The script is played out before the dialog opens, so nobody is left to answer it.
    EXPECT_TRUE(script::RunScriptLoop());
    ::testing::internal::CaptureStderr();
    result = DialogBoxParam(0, "DOGIEHELP", player, SaveQuestionProc, 0);
    ::testing::internal::GetCapturedStderr();
    // The choice goes by the question and not by the default button: 52, Save, is the default, yet
    // "Don't Save" is taken.
    EXPECT_EQ(result, 54);
    // Before the script the default stands, as a user pressing Enter.
    script::UseScript(Read("wait 10\n"));
    ::testing::internal::CaptureStderr();
    result = DialogBoxParam(0, "DOGIEHELP", player, SaveQuestionProc, 0);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 52);
}

TEST_F(EventScript, AProgramsWorkLetsTheScriptsTimePassAndItsEndIsSeen) {
    DWORD escapeAt = 0, overAt = 0;
    bool overBefore = true;
    gOnPress = [&](HWND) {
        // A busy program on the click: its work lets the Escape fall due.
        MSG m;
        // Looks without removing, so the Escape stays in the queue. Each round charges some work,
        // which moves the simulated clock until the key falls due at 200. The bound on the steps
        // keeps a clock that does not move from hanging the test.
        for (int step = 0; step < 100000 && !PeekMessage(&m, 0, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE); ++step)
            ChargeWork(1);
        escapeAt = m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE ? GetTickCount() : 0;
        // At 200 ms the script still has its last wait to run, so input is not over yet.
        overBefore = InputOver();
        // One that only the user could end ends once the script has.
        for (int step = 0; step < 100000 && !InputOver(); ++step) ChargeWork(1);
        overAt = GetTickCount();
    };
    Play("click 1 1\nwait 200\nkey Escape\nwait 100\n");
    EXPECT_EQ(escapeAt, 200u);
    EXPECT_FALSE(overBefore);
    // The script ends at 200 + 100 = 300, and the work loop sees that while still inside the
    // click.
    EXPECT_EQ(overAt, 300u);
    EXPECT_TRUE(InputOver());
    // Without a script the headless user never leaves.
    backend::SetBackend(nullptr);
    EXPECT_FALSE(InputOver());
}

TEST_F(ScriptAlerts, ADialogTakesAPendingAnswerAndBeforeTheScriptItsDefault) {
    script::UseScript(Read("answer 2\n"));
    // The loop has not started, so the default 52 is taken and "answer 2" is left for the dialog
    // opened after it.
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, AlertProc, 0), 52);
    EXPECT_TRUE(script::RunScriptLoop());
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, AlertProc, 0), 53);
}

// The script's answers are someone's; the default before it and the No
// after it are nobody's.
TEST_F(ScriptAlerts, ADefaultOutsideTheScriptIsNobodysAnswer) {
    script::UseScript(Read("answer 2\n"));
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, AlertProc, 0), 52);
    EXPECT_TRUE(LastDialogUnattended());
    EXPECT_TRUE(script::RunScriptLoop());
    // This and the next dialog both give 53, one from the script's pending answer and one from the
    // No after its end. Only LastDialogUnattended tells them apart.
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, AlertProc, 0), 53);
    EXPECT_FALSE(LastDialogUnattended());
    EXPECT_EQ(DialogBoxParam(0, "DOGIEHELP", player, AlertProc, 0), 53);
    EXPECT_TRUE(LastDialogUnattended());
}

// ---- File dialogs ----

std::vector<std::string> gChosen;

void ChooseFile(HWND hwnd) {
    // Starts empty, so the dialog is given no file name to begin with; the chosen path is written
    // into this buffer.
    char name[260] = "";
    OPENFILENAME ofn;
    ofn.hwndOwner = hwnd;
    ofn.lpstrFile = name;
    ofn.nMaxFile = sizeof name;
    // Cancelled dialogs are recorded too, so the list has one entry for each dialog that was
    // opened, in order.
    gChosen.push_back(GetOpenFileName(&ofn) ? name : "(cancel)");
}

// Turns a host path into one on drive C: "/s/one.skx" becomes "C:\s\one.skx". It returns false for
// a path with no mapping, which lets a test see how that is reported.
bool MapToDrive(const char* host, char* out, size_t size) {
    std::string s = std::string("C:") + host;
    std::replace(s.begin(), s.end(), '/', '\\');
    // The result needs size() + 1 characters with its ending zero, so a length equal to the
    // buffer's size is already too long. The check must come before the copy.
    if (std::strstr(host, "unmappable") || s.size() >= size) return false;
    std::strcpy(out, s.c_str());
    return true;
}

TEST_F(EventScript, AFileDialogTakesAPendingFileElseWaitsForTheNext) {
    gChosen.clear();
    gOnPress = ChooseFile;
    script::SetPathMapper(MapToDrive);
    ::testing::internal::CaptureStderr();
    // The first dialog takes the waiting file. The second opens at 10 and gets /s/two.skx at 20,
    // the third is answered by Cancel, and the fourth gets the path the mapper refuses, which is
    // reported and cancels it.
    Play(
        "file /s/one.skx\nclick 1 1\nwait 10\nclick 1 1\nwait 10\nfile /s/two.skx\nclick 1 1\nanswer Cancel\n"
        "click 1 1\nfile /unmappable\nclick 1 1\n");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("line 10: cannot use the path /unmappable"),
              std::string::npos);
    // The last dialog comes after the last command: it is cancelled.
    EXPECT_EQ(gChosen,
              (std::vector<std::string>{"C:\\s\\one.skx", "C:\\s\\two.skx", "(cancel)", "(cancel)", "(cancel)"}));
    // Only the two waits of 10 ms move the clock; opening and answering the dialogs takes no time.
    EXPECT_EQ(GetTickCount(), 20u);
}

}  // namespace
