// Laserdisc passages against the test player on a pseudo-terminal: the
// lines each passage sends through the real videodisc driver, the pause of
// a running passage, and the alerts kStrLaserPlayerNotFound and kStrLaserPlayerProblem.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/player_globals.h"
#include "media/capture_window.h"
#include "media/laser_player.h"
#include "objects/action_record.h"
#include "objects/button_record.h"
#include "platform/byte_order.h"
#include "platform/mci/mci.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/drawing/gdi.h"
#include "platform/win/headless/headless.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "media/media_fixture.h"
#include "support/handle_fixture.h"
#include "support/temp_folder.h"
#include "support/videodisc_test_player.h"

namespace {

using Lines = std::vector<std::string>;
namespace lp = laser_player;

// The overlay rectangle is expected two units further out on its sides: left 10 becomes 8 and
// bottom 80 becomes 82.
constexpr win::RECT kVideo{10, 20, 110, 80};

// The defaults describe a passage that plays from 1000 to 2000 in frames at speed 060, so a test
// sets just the fields it is about.
struct Passage {
    // Kept as text, leading zeros included, because the action stores command text; the start
    // command becomes "060SP3AD01000SE".
    std::string speed = "060", start = "01000", end = "02000", units = "FR";
    char audio = '3';
    uint16_t flags = 0;
    // The start command text, unless given whole.
    std::string startText;
};

// Leaves the audio code at '3', the flags at 0 and startText empty, so the start command is put
// together from the parts.
Passage MakePassage(const char* speed, const char* start, const char* end, const char* units) {
    Passage p;
    p.speed = speed;
    p.start = start;
    p.end = end;
    p.units = units;
    return p;
}

// A laserdisc action as it lies in memory: host order, 96 bytes.
std::vector<uint8_t> Action(const Passage& p) {
    // Zero filling leaves the fields not written below at zero and pads the three texts, which are
    // stored with a length byte in front.
    std::vector<uint8_t> a(laser_action::kSize, 0);
    PutNative16(a.data(), 119);
    const int16_t r[4] = {int16_t(kVideo.left), int16_t(kVideo.top), int16_t(kVideo.right), int16_t(kVideo.bottom)};
    // Four 16-bit values in the order left, top, right, bottom: 10 at byte 4, 20 at 6, 110 at 8
    // and 80 at 10.
    for (int k = 0; k < 4; ++k) PutNative16(a.data() + 4 + 2 * k, uint16_t(r[k]));
    PutNative32(a.data() + 12, laser_action::kSize);
    PutNative16(a.data() + 24, p.flags);
    // A startText is taken whole, so the speed, audio and start fields of the passage then have no
    // effect on the action.
    const std::string start = p.startText.empty() ? p.speed + "SP" + p.audio + "AD" + p.start + "SE" : p.startText;
    // The default text gives length 15. The text starts at byte 33 and must end before byte 64,
    // where the next length byte lies, so it can hold 31 characters.
    a[32] = uint8_t(start.size());
    std::memcpy(a.data() + 33, start.data(), start.size());
    // "02000SMPL" is 9 characters in bytes 65 to 73. The field has room for 10, since the length
    // of the units text sits at byte 75.
    const std::string end = p.end + "SMPL";
    a[64] = uint8_t(end.size());
    std::memcpy(a.data() + 65, end.data(), end.size());
    a[75] = uint8_t(p.units.size());
    std::memcpy(a.data() + 76, p.units.data(), p.units.size());
    return a;
}

// Passes the true size of the record; the damaged-action test calls PlayLaserSequence itself to
// give a wrong one.
int Play(const Passage& p) {
    std::vector<uint8_t> a = Action(p);
    return PlayLaserSequence(0, a.data(), uint32_t(a.size()));
}

// The next alert: its text is kept, then button (52, 53, 54) is pressed, or
// nothing when 0 (the box then takes its default with no one there).
void AnswerAlert(std::vector<std::string>* texts, int button, std::function<void()> before = nullptr) {
    // One push answers one alert, so a test that may see two pushes two. The lambda keeps the
    // pointer to texts, which must therefore outlive the play.
    win::headless::PushDialogScript("DOGIEHELP", [=](win::HWND dlg) {
        char text[1000];
        win::GetDlgItemText(dlg, 51, text, sizeof text);
        texts->push_back(text);
        // Runs while the box is still open, so a change made here, such as switching the player
        // on, is in force before the button starts a new attempt.
        if (before) before();
        if (button) win::SendDlgItemMessage(dlg, button, win::BM_CLICK, 0, 0);
    });
}

// Compared as the beginning of the alert text, because hints for the user follow it; kProblem is
// compared as the whole text.
const std::string kNotFound = "I'm unable to find the LaserDisc Player, please:";
const std::string kProblem = "Sorry, there was a problem initializing the laser player.";

// Each test talks to a player object on its own port. Take hands over the lines received since the
// last Take, so a test calls it once to drop the set-up traffic and again to see what one step
// sent.
class LaserPlayerTest : public HandleTest {
protected:
    void SetUp() override {
        HandleTest::SetUp();
        ASSERT_TRUE(player.Ok());
    }

    // A fresh player process on the same line.
    void Fresh() {
        // Repeats the base set-up so that the next passage has to open the device again, then
        // drops lines left from the case before. Without it a loop would see the opening lines in
        // its first case only.
        HandleTest::SetUp();
        player.Take();
    }

    // Must stay declared before port, which is built from player.Port(); members are also
    // destroyed in reverse, so the port setting goes before the player does.
    swtest::TestVideodiscPlayer player;
    swtest::ScopedVideodiscPort port{player.Port()};
};

// Sent once when the device is opened. A passage that finds the device open starts at kStatus
// instead, which is how the tests tell a reopening from a reuse.
const Lines kOpen = {"?P", "?P", "0KL"};
const Lines kStatus = {"?P", "?D", "?D"};

Lines Join(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The lines fall into a set-up group (units, audio, seek) and a play group (speed, stop mark,
// direction), with a status query before each. Forward play ends in PL at speed 060 and in MF at
// 090; backward play ends in MR even at 060.
TEST_F(LaserPlayerTest, APassageSendsItsUnitsAudioSeekAndPlay) {
    struct Case {
        const char* what;
        char kind;
        Passage passage;
        Lines set, play;
    };
    const Case cases[] = {
        {"frames", '0', {}, {"FR", "3AD", "01000SE"}, {"060SP", "02000SM", "PL"}},
        {"chapters",
         '0',
         MakePassage("060", "00003", "00007", "CH"),
         {"CH", "3AD", "00003SE"},
         {"060SP", "00007SM", "PL"}},
        // Time units keep the number at 60 whatever the text says.
        {"time", '1', MakePassage("090", "13005", "13100", "TM"), {"TM", "3AD", "13005SE"}, {"060SP", "13100SM", "PL"}},
        // Frame units on a time disc address by time, at the text's speed.
        {"frames on a time disc",
         '1',
         MakePassage("090", "00130", "00200", "FR"),
         {"TM", "3AD", "00130SE"},
         {"090SP", "00200SM", "MF"}},
        {"backwards",
         '0',
         MakePassage("060", "02000", "01000", "fr"),
         {"FR", "3AD", "02000SE"},
         {"060SP", "01000SM", "MR"}},
        // Chapters on a time disc are chapter numbers, not times.
        {"chapters on a time disc",
         '1',
         MakePassage("060", "00004", "00009", "ch"),
         {"CH", "3AD", "00004SE"},
         {"060SP", "00009SM", "PL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        // The second argument is the kind of disc: with '1' a frame passage is sent in TM units,
        // with '0' in FR.
        player.SetDisc('1', c.kind);
        EXPECT_EQ(Play(c.passage), 0);
        // The whole conversation is compared in order, so an extra, missing or swapped line fails
        // the case.
        EXPECT_EQ(player.Take(), Join({kOpen, kStatus, c.set, kStatus, c.play}));
        EXPECT_EQ(gOverlayRect.left, kVideo.left - 2);
        EXPECT_EQ(gOverlayRect.bottom, kVideo.bottom + 2);
        EXPECT_TRUE(win::headless::DialogLog().empty());
    }
}

// Code '1' is expected as the same line twice and code '2' as 3AD followed by 1AD, so repeats and
// order both count.
TEST_F(LaserPlayerTest, AudioCodesSetTheChannels) {
    const struct {
        char code;
        Lines lines;
    } cases[] = {{'0', {"0AD"}}, {'1', {"2AD", "2AD"}}, {'2', {"3AD", "1AD"}}, {'3', {"3AD"}}};
    for (const auto& c : cases) {
        Fresh();
        Passage p;
        p.audio = c.code;
        EXPECT_EQ(Play(p), 0) << c.code;
        Lines audio;
        // Keeps the three-character lines ending in AD. The length is tested first because
        // substr(1) would throw on an empty line.
        for (const std::string& l : player.Take())
            if (l.size() == 3 && l.substr(1) == "AD") audio.push_back(l);
        EXPECT_EQ(audio, c.lines) << c.code;
    }
}

TEST_F(LaserPlayerTest, ASecondPassagePausesTheFirstAndAStopPausesOnce) {
    ASSERT_EQ(Play({}), 0);
    player.Take();
    Passage second;
    second.start = "03000";
    second.end = "04000";
    ASSERT_EQ(Play(second), 0);
    // The device stays open: no second open.
    EXPECT_EQ(player.Take(), Join({kStatus, {"ST"}, {"FR", "3AD", "03000SE"}, kStatus, {"060SP", "04000SM", "PL"}}));
    EXPECT_EQ(StopLaserPlayer(), 0);
    EXPECT_EQ(player.Take(), Join({kStatus, {"ST"}}));
    // The first stop has already paused the passage, so this one succeeds without even asking for
    // the status.
    EXPECT_EQ(StopLaserPlayer(), 0);
    EXPECT_EQ(player.Take(), Lines{});
    // Stopping pauses but keeps the device open; CloseLaserPlayer is what brings the count from 1
    // to 0, and DisposeLaserPlayer then clears the handle.
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 1);
    EXPECT_EQ(CloseLaserPlayer(), 0);
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 0);
    DisposeLaserPlayer();
    EXPECT_EQ(gLaserPlayer, 0u);
}

TEST_F(LaserPlayerTest, EqualStartAndEndIsNotPlayedAndTold) {
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 52);
    Passage p;
    p.end = "01000";
    EXPECT_NE(Play(p), 0);
    // The refusal comes late: units, audio and seek have been sent and the status read again, but
    // no speed, stop mark or play line follows.
    EXPECT_EQ(player.Take(), Join({kOpen, kStatus, {"FR", "3AD", "01000SE"}, kStatus}));
    EXPECT_EQ(alerts, Lines{kProblem});
    // A failed play must also take back the overlay rectangle, or clicks there would still count
    // as clicks on the video.
    EXPECT_TRUE(win::IsRectEmpty(&gOverlayRect));
    // Nothing plays, so nothing is paused.
    EXPECT_EQ(StopLaserPlayer(), 0);
    EXPECT_EQ(player.Take(), Lines{});
}

TEST_F(LaserPlayerTest, VideoOnlyPassagesSendNothing) {
    Passage p;
    p.flags = laser_action::kVideoOnly;
    EXPECT_EQ(Play(p), 0);
    // The player would answer here, so an empty list means that not even the open was tried, while
    // the overlay rectangle is still set.
    EXPECT_EQ(player.Take(), Lines{});
    EXPECT_FALSE(win::IsRectEmpty(&gOverlayRect));
}

// A silent player: the open times out into 2278.
TEST_F(LaserPlayerTest, CancelGivesUp) {
    player.SetSilent(true);
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 54);
    EXPECT_NE(Play({}), 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].substr(0, kNotFound.size()), kNotFound);
    EXPECT_NE(alerts[0].find("  - Check player for disc."), std::string::npos);
    // The player records the query though it does not answer. A single ?P shows that Cancel led to
    // no second attempt.
    EXPECT_EQ(player.Take(), Lines{"?P"});
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 0);
}

TEST_F(LaserPlayerTest, TryAgainFindsAPlayerSwitchedOn) {
    player.SetSilent(true);
    std::vector<std::string> alerts;
    // The player comes on before button 52 is pressed, so the second attempt succeeds: one lone ?P
    // from the failed open, then the full opening.
    AnswerAlert(&alerts, 52, [this] { player.SetSilent(false); });
    EXPECT_EQ(Play({}), 0);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(player.Take(),
              Join({{"?P"}, kOpen, kStatus, {"FR", "3AD", "01000SE"}, kStatus, {"060SP", "02000SM", "PL"}}));
}

// Continue lets the one passage go on without a player; the next passage
// looks for the player again.
TEST_F(LaserPlayerTest, ContinueHoldsForThatPassageOnly) {
    player.SetSilent(true);
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 53);
    EXPECT_EQ(Play({}), 0);
    EXPECT_EQ(player.Take(), Lines{"?P"});
    EXPECT_EQ(alerts.size(), 1u);
    HandleLock current(gLaserPlayer);
    ASSERT_TRUE(current);
    // Both flags must be clear once the passage is over; a no-player flag left set would make the
    // next passage skip its commands without looking for the player.
    EXPECT_EQ(GetNative16(current.get() + lp::kFlags) & (lp::kNoPlayer | lp::kActive), 0);
    player.SetSilent(false);
    EXPECT_EQ(Play({}), 0);
    EXPECT_EQ(player.Take(), Join({kOpen, kStatus, {"FR", "3AD", "01000SE"}, kStatus, {"060SP", "02000SM", "PL"}}));
    EXPECT_EQ(alerts.size(), 1u);
}

// Try Again taken by no one (the headless user's default) ends the play
// instead of asking for ever; a second ask would be pressed Cancel here.
TEST_F(LaserPlayerTest, TryAgainWithoutAUserEndsThePlay) {
    player.SetSilent(true);
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 0);
    AnswerAlert(&alerts, 54);
    EXPECT_NE(Play({}), 0);
    EXPECT_EQ(alerts.size(), 1u);
    EXPECT_EQ(player.Take(), Lines{"?P"});
}

// An advanced user, who sees no unforced alerts, is asked all the same.
TEST_F(LaserPlayerTest, TheAlertShowsToAnAdvancedUser) {
    gAdvancedUser = 1;
    player.SetSilent(true);
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 54);
    EXPECT_NE(Play({}), 0);
    EXPECT_EQ(alerts.size(), 1u);
}

TEST_F(LaserPlayerTest, ADamagedActionIsRefused) {
    std::vector<std::string> alerts;
    AnswerAlert(&alerts, 52);
    std::vector<uint8_t> a = Action({});
    // The buffer itself is complete; just the size passed is one byte short, 95 instead of 96. The
    // action is refused before the device is opened.
    EXPECT_NE(PlayLaserSequence(0, a.data(), laser_action::kSize - 1), 0);
    EXPECT_EQ(alerts, Lines{kProblem});
    EXPECT_EQ(player.Take(), Lines{});
    EXPECT_EQ(PlayLaserSequence(0, nullptr, laser_action::kSize), -1);
}

// The numbers are read within their fields: digits that run on into the
// next field are not part of the number.
TEST_F(LaserPlayerTest, DigitsAreReadWithinTheirFields) {
    // The start text is read by position: speed in the first five characters, audio in the sixth,
    // start in the ninth to thirteenth. "0100099" thus gives 01000, and "06043" followed by '2'
    // gives speed 6043 with audio code 2. A short number ends at its first non-digit and is
    // padded, so "1SE" gives 00001.
    const struct {
        const char* text;
        Lines set;
    } cases[] = {
        {"060SP3AD0100099SE", {"FR", "3AD", "01000SE"}},
        {"060432AD01000SE", {"FR", "3AD", "1AD", "01000SE"}},  // speed 6043 cannot be played
        {"060SP3AD1SE", {"FR", "3AD", "00001SE"}},
    };
    for (const auto& c : cases) {
        Fresh();
        Passage p;
        p.startText = c.text;
        // The result is not checked because the case with speed 6043 cannot be played; its set-up
        // lines are still sent and are what is compared.
        Play(p);
        const Lines got = player.Take();
        // Must be an ASSERT: the slice below starts after the 3 opening and 3 status lines and
        // would run past the end of a shorter list.
        ASSERT_GE(got.size(), kOpen.size() + kStatus.size() + c.set.size()) << c.text;
        EXPECT_EQ(Lines(got.begin() + 6, got.begin() + 6 + long(c.set.size())), c.set) << c.text;
    }
}

// A set-up that fails after the open closes the device it opened: none is
// left behind, and the next passage opens the player again and reads its
// disc anew.
TEST_F(LaserPlayerTest, AFailedSetUpClosesItsDevice) {
    // The kind 'X' is not accepted, so the set-up stops after the first ?D and the second one of
    // kStatus is never sent.
    player.SetDisc('0', 'X');
    EXPECT_NE(Play({}), 0);
    EXPECT_EQ(player.Take(), Join({kOpen, {"?P", "?D"}}));
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 0);
    player.SetDisc('1', '0');
    EXPECT_EQ(Play({}), 0);
    EXPECT_EQ(player.Take(), Join({kOpen, kStatus, {"FR", "3AD", "01000SE"}, kStatus, {"060SP", "02000SM", "PL"}}));
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 1);
}

TEST_F(LaserPlayerTest, CommandsOfTheWorkingRecord) {
    ASSERT_EQ(Play({}), 0);
    player.Take();
    // Without a working record the status command returns 1 while a passage is playing, instead of
    // the 0 that the commands below return.
    EXPECT_EQ(SendLaserCommand(kLaserStatus, nullptr, 0), 1);
    Handle working = NewHandle(lp::kSize);
    {
        // The commands run on a copy of the player's state, so that changes such as the index text
        // or the no-player flag do not touch the live record.
        HandleLock c(gLaserPlayer), w(working);
        std::memcpy(w.get(), c.get(), lp::kStateSize);
    }
    uint32_t value = 0;
    const struct {
        int command;
        const char* argument;
        Lines lines;
    } cases[] = {
        {kLaserEject, nullptr, {"OP"}}, {kLaserSpin, nullptr, {"SA"}},     {kLaserStep, "F", {"SF"}},
        {kLaserStep, "R", {"SR"}},      {kLaserScan, "R", {"NR"}},         {kLaserScan, "F", {"NF"}},
        {kLaserVideo, "0", {"0VD"}},    {kLaserIndex, "1", {"1DS"}},       {kLaserPlay, "R", {"120SP", "MR"}},
        {kLaserNothing, nullptr, {}},   {kLaserPosition, nullptr, {"?F"}}, {kLaserTrack, nullptr, {"?C"}},
    };
    for (const auto& c : cases) {
        void* argument = c.argument ? const_cast<char*>(c.argument) : nullptr;
        // These two commands take the address of a 32-bit value where the others take text or
        // null.
        if (c.command == kLaserPosition || c.command == kLaserTrack) argument = &value;
        EXPECT_EQ(SendLaserCommand(c.command, argument, working), 0) << c.command;
        // Taking the lines after each command keeps a late or extra line from being counted for
        // the next one.
        EXPECT_EQ(player.Take(), c.lines) << c.command;
    }
    {
        HandleLock w(working);
        EXPECT_EQ(w.get()[lp::kIndexText], '1');
    }
    // Once the no-player flag is set every command, that one too, is skipped.
    int on = 1, off = 0;
    // Clearing the flag again is itself a command and is skipped, though it returns 0. The eject
    // after it, which sent OP above, therefore sends nothing.
    EXPECT_EQ(SendLaserCommand(kLaserNoPlayer, &on, working), 0);
    EXPECT_EQ(SendLaserCommand(kLaserNoPlayer, &off, working), 0);
    EXPECT_EQ(SendLaserCommand(kLaserEject, nullptr, working), 0);
    EXPECT_EQ(player.Take(), Lines{});
    DisposeHandle(working);
}

TEST_F(LaserPlayerTest, OverlayClicksGoBackToTheWindowWithTheCapability) {
    win::RECT r{10, 10, 50, 50};
    SetOverlayRect(&r);
    const win::HWND window = win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
    // The same press is tried with the capability value 0, then with 8 as a release, then at x =
    // 60 right of the rectangle. Only the fourth call, a press inside with 8, is forwarded.
    EXPECT_EQ(ForwardOverlayClick(0, window, win::WM_LBUTTONDOWN, 20, 20), 0);
    EXPECT_EQ(ForwardOverlayClick(8, window, win::WM_LBUTTONUP, 20, 20), 0);
    EXPECT_EQ(ForwardOverlayClick(8, window, win::WM_LBUTTONDOWN, 60, 20), 0);
    EXPECT_EQ(ForwardOverlayClick(8, window, win::WM_LBUTTONDOWN, 20, 30), 1);
    win::MSG m;
    // The refused calls used other points, so finding (20, 30) as the first message shows that
    // they posted nothing.
    ASSERT_TRUE(win::PeekMessage(&m, window, 0, 0, win::PM_REMOVE));
    EXPECT_EQ(m.message, win::WM_LBUTTONDOWN);
    EXPECT_EQ(m.lParam, win::MAKELPARAM(20, 30));
    // Closing the capture window empties the rectangle, so the click that was forwarded before is
    // now refused.
    CloseCaptureWindow();
    EXPECT_TRUE(win::IsRectEmpty(&gOverlayRect));
    EXPECT_EQ(ForwardOverlayClick(8, window, win::WM_LBUTTONDOWN, 20, 30), 0);
}

// The standalone player on a stack: its laserdisc button sends the passage
// to the player on the line, and the next card change pauses it, once.
TEST_F(LaserPlayerTest, AStacksButtonPlaysOnTheLineAndACardChangePauses) {
    swtest::TempFolder folder;
    stack_builder::Stack s;
    // The same button goes on all three cards at the same place, so one click position moves the
    // stack on from whichever card is showing.
    auto next = [] {
        stack_builder::Object b = stack_builder::Button(2, {100, 60, 140, 90});
        return b.U16(button_record::kDestination, uint16_t(-1)).U16(button_record::kActionFlags, 0x20);
    };
    stack_builder::Card& c1 = media_fixture::WhiteCard(s, 160, 100);
    stack_builder::Object laser = stack_builder::Button(1, {10, 60, 50, 90});
    laser.U16(button_record::kActionFlags, 0x4000);
    const std::vector<uint8_t> a = Action({});
    // The action builder is given the rectangle separately, so just the 64 bytes from byte 32 on,
    // the three texts, are taken from the record.
    laser.Add(stack_builder::Action(action_record::kLaserdisc)
                  .R(action_record::kRect,
                     {int16_t(kVideo.left), int16_t(kVideo.top), int16_t(kVideo.right), int16_t(kVideo.bottom)})
                  .Data(stack_builder::Bytes(a.begin() + 32, a.end())));
    c1.Add(laser);
    c1.Add(next());
    s.AddCard(2).Add(next());
    s.AddCard(3).Add(next());
    stack_builder::Built built = stack_builder::Build(s);
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before the player program is started.
    std::ofstream(folder / "laser.skx", std::ios::binary)
        .write(reinterpret_cast<const char*>(built.bytes.data()), std::streamsize(built.bytes.size()));
    // The click at (20, 70) hits the laserdisc button and the two at (110, 70) hit the next
    // button, giving two card changes after one passage.
    std::ofstream(folder / "script.txt") << "wait 100\nclick 20 70\nwait 100\nclick 110 70\nwait 100\n"
                                            "click 110 70\nwait 100\n";
    // Changing to the temporary folder first lets the script and the stack be named without a
    // path.
    const std::string command = std::string("cd ") + folder.path() + " && " + SW_SWPLAYER_PATH +
                                " --events script.txt laser.skx >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The first card change accounts for the last status query and ST; the second finds nothing
    // playing and adds no line.
    EXPECT_EQ(player.Take(),
              Join({kOpen, kStatus, {"FR", "3AD", "01000SE"}, kStatus, {"060SP", "02000SM", "PL"}, kStatus, {"ST"}}));
}

}  // namespace
