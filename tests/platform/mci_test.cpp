// The videodisc device over a real serial line: the driver on the slave side
// of a pseudo-terminal, the test player answering on its master side.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/mci/mci.h"
#include "platform/win/system/debug_output.h"
#include "platform/win/system/profile.h"
#include "support/temp_folder.h"
#include "support/videodisc_test_player.h"

namespace {

using namespace win;
using Lines = std::vector<std::string>;

// Gives each test its own player and a port setting that leads the driver to it. The player
// records the lines it receives, and Take hands them over and empties the record, so a test sees
// just what was sent since its last Take.
class MciTest : public ::testing::Test {
protected:
    // Without a working pseudo-terminal the test stops here, before its body runs.
    void SetUp() override { ASSERT_TRUE(player.Ok()); }

    // Opens the device for tests that are about something else. The Take drops the mode query sent
    // by opening, so that their own lists start empty. Failures are reported with EXPECT, since
    // ASSERT cannot be used in a function that returns a value.
    MCIDEVICEID OpenDevice() {
        MCI_OPEN_PARMS p;
        p.lpstrDeviceType = "videodisc";
        EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE | MCI_WAIT, DWORD_PTR(&p)), 0u);
        player.Take();
        return p.wDeviceID;
    }

    // Must stay ahead of port, which is built from the player's port name; members are built in
    // the order they are declared.
    swtest::TestVideodiscPlayer player;
    swtest::ScopedVideodiscPort port{player.Port()};
};

TEST_F(MciTest, OpenAsksTheModeAndCloseSendsNothing) {
    MCI_OPEN_PARMS p;
    p.lpstrDeviceType = "videodisc";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, DWORD_PTR(&p)), 0u);
    EXPECT_NE(p.wDeviceID, 0u);
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 1);
    EXPECT_EQ(mciSendCommand(p.wDeviceID, MCI_CLOSE, MCI_WAIT, 0), 0u);
    EXPECT_EQ(player.Take(), Lines{"?P"});
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 0);
    // The id dies with the close, so a later command must not reach the port through it.
    EXPECT_EQ(mciSendCommand(p.wDeviceID, MCI_PAUSE, MCI_WAIT, 0), MCIERR_INVALID_DEVICE_ID);
}

// Each command's lines on the wire, with what it answers.
TEST_F(MciTest, CommandsSendTheTableTexts) {
    const MCIDEVICEID id = OpenDevice();
    struct Case {
        const char* what;
        UINT command;
        DWORD flags;
        MCI_SET_PARMS set;
        // to is the target of a seek or play, but the number of frames for a step.
        DWORD to, speed;
        Lines lines;
    };
    // The rows run in order on one device and build on each other. The time format set by one row
    // holds for the seeks after it. The audio rows share a state too: all off sends 0AD, right on
    // 2AD, left on then 3AD, and right off 1AD, so left counts 1 and right 2. Speeds go out
    // doubled, 30 as 060SP and 15 as 030SP, and a step of two frames is sent as two lines.
    const Case cases[] = {
        {"frames", MCI_SET, MCI_SET_TIME_FORMAT, {0, MCI_FORMAT_FRAMES, 0}, 0, 0, {"FR"}},
        {"seek", MCI_SEEK, MCI_TO, {}, 1000, 0, {"01000SE"}},
        {"play to at normal speed", MCI_PLAY, MCI_TO | MCI_VD_PLAY_SPEED, {}, 2000, 30, {"060SP", "02000SM", "PL"}},
        {"play at speed", MCI_PLAY, MCI_VD_PLAY_SPEED, {}, 0, 15, {"030SP", "MF"}},
        {"play backward",
         MCI_PLAY,
         MCI_TO | MCI_VD_PLAY_SPEED | MCI_VD_PLAY_REVERSE,
         {},
         7,
         30,
         {"060SP", "00007SM", "MR"}},
        {"pause", MCI_PAUSE, 0, {}, 0, 0, {"ST"}},
        {"door", MCI_SET, MCI_SET_DOOR_OPEN, {}, 0, 0, {"OP"}},
        {"spin", MCI_SPIN, MCI_VD_SPIN_UP, {}, 0, 0, {"SA"}},
        {"step", MCI_STEP, MCI_VD_STEP_FRAMES, {}, 1, 0, {"SF"}},
        {"step back", MCI_STEP, MCI_VD_STEP_FRAMES | MCI_VD_STEP_REVERSE, {}, 2, 0, {"SR", "SR"}},
        {"video off", MCI_SET, MCI_SET_VIDEO | MCI_SET_OFF, {}, 0, 0, {"0VD"}},
        {"audio off", MCI_SET, MCI_SET_AUDIO | MCI_SET_OFF, {0, 0, MCI_SET_AUDIO_ALL}, 0, 0, {"0AD"}},
        {"right on", MCI_SET, MCI_SET_AUDIO | MCI_SET_ON, {0, 0, MCI_SET_AUDIO_RIGHT}, 0, 0, {"2AD"}},
        {"left on", MCI_SET, MCI_SET_AUDIO | MCI_SET_ON, {0, 0, MCI_SET_AUDIO_LEFT}, 0, 0, {"3AD"}},
        {"right off", MCI_SET, MCI_SET_AUDIO | MCI_SET_OFF, {0, 0, MCI_SET_AUDIO_RIGHT}, 0, 0, {"1AD"}},
        {"chapters", MCI_SET, MCI_SET_TIME_FORMAT, {0, MCI_VD_FORMAT_TRACK, 0}, 0, 0, {"CH"}},
        {"seek a chapter", MCI_SEEK, MCI_TO, {}, 12, 0, {"00012SE"}},
        {"time", MCI_SET, MCI_SET_TIME_FORMAT, {0, MCI_FORMAT_HMS, 0}, 0, 0, {"TM"}},
        {"seek a time", MCI_SEEK, MCI_TO, {}, MCI_MAKE_HMS(1, 30, 5), 0, {"13005SE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy for each row, so that the table stays as written whatever the call does with its
        // record.
        MCI_SET_PARMS set = c.set;
        MCI_SEEK_PARMS seek;
        seek.dwTo = c.to;
        MCI_VD_PLAY_PARMS play;
        play.dwTo = c.to;
        play.dwSpeed = c.speed;
        MCI_VD_STEP_PARMS step;
        step.dwFrames = c.to;
        // The record has to match the command, as it travels as a bare number whose type nobody
        // checks. Pause and spin take none.
        DWORD_PTR param = c.command == MCI_SET    ? DWORD_PTR(&set)
                          : c.command == MCI_SEEK ? DWORD_PTR(&seek)
                          : c.command == MCI_PLAY ? DWORD_PTR(&play)
                          : c.command == MCI_STEP ? DWORD_PTR(&step)
                                                  : 0;
        EXPECT_EQ(mciSendCommand(id, c.command, c.flags | MCI_WAIT, param), 0u);
        EXPECT_EQ(player.Take(), c.lines);
    }
}

TEST_F(MciTest, StatusItemsReadTheQueries) {
    const MCIDEVICEID id = OpenDevice();
    // Returns the error and passes the value out separately, so that a test can check the call
    // before it trusts the value.
    auto status = [&](DWORD item, DWORD_PTR* out) {
        MCI_STATUS_PARMS s;
        s.dwItem = item;
        MCIERROR e = mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&s));
        *out = s.dwReturn;
        return e;
    };
    DWORD_PTR v = 0;
    struct Case {
        int mode;
        DWORD want;
    };
    // Pairs the player's mode number with the MCI mode it must be reported as. Modes 4 and 9 both
    // count as playing. Readiness is read from the same query, and only mode 2 answers no.
    for (Case c :
         {Case{0, MCI_MODE_OPEN}, Case{1, MCI_VD_MODE_PARK}, Case{2, MCI_MODE_NOT_READY}, Case{4, MCI_MODE_PLAY},
          Case{5, MCI_MODE_PAUSE}, Case{6, MCI_MODE_STOP}, Case{7, MCI_MODE_SEEK}, Case{9, MCI_MODE_PLAY}}) {
        player.SetMode(c.mode);
        ASSERT_EQ(status(MCI_STATUS_MODE, &v), 0u);
        EXPECT_EQ(v, c.want) << c.mode;
        ASSERT_EQ(status(MCI_STATUS_READY, &v), 0u);
        EXPECT_EQ(v, c.mode == 2 ? 0u : 1u) << c.mode;
    }
    // The first character says whether a disc is loaded and the second gives its kind. Further
    // down the first becomes 0 while the second stays 1, and the type must then be reported as
    // other, not CLV.
    player.SetDisc('1', '1');
    ASSERT_EQ(status(MCI_STATUS_MEDIA_PRESENT, &v), 0u);
    EXPECT_EQ(v, 1u);
    ASSERT_EQ(status(MCI_VD_STATUS_MEDIA_TYPE, &v), 0u);
    EXPECT_EQ(v, MCI_VD_MEDIA_CLV);
    player.SetDisc('0', '1');
    ASSERT_EQ(status(MCI_STATUS_MEDIA_PRESENT, &v), 0u);
    EXPECT_EQ(v, 0u);
    ASSERT_EQ(status(MCI_VD_STATUS_MEDIA_TYPE, &v), 0u);
    EXPECT_EQ(v, MCI_VD_MEDIA_OTHER);
    // Eight modes with two questions each make 16 lines, and two discs with two questions each
    // make 4. A driver that remembered an answer instead of asking again would send fewer.
    Lines asked(16, "?P");
    asked.insert(asked.end(), 4, "?D");
    EXPECT_EQ(player.Take(), asked);

    // The position in each time format, and the chapter.
    player.SetDisc('1', '0');
    MCI_SEEK_PARMS seek;
    seek.dwTo = 1234;
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)), 0u);
    ASSERT_EQ(status(MCI_STATUS_POSITION, &v), 0u);
    EXPECT_EQ(v, 1234u);
    MCI_SET_PARMS set;
    // Changing the format changes both how a target is written and which position query is used:
    // frame 1234 goes out as 01234SE and is read with ?F, while 2:03:04 goes out as 20304SE and is
    // read with ?T. The chapter has its own query, ?C.
    set.dwTimeFormat = MCI_FORMAT_HMS;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT | MCI_WAIT, DWORD_PTR(&set)), 0u);
    seek.dwTo = MCI_MAKE_HMS(2, 3, 4);
    ASSERT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)), 0u);
    ASSERT_EQ(status(MCI_STATUS_POSITION, &v), 0u);
    EXPECT_EQ(v, MCI_MAKE_HMS(2, 3, 4));
    ASSERT_EQ(status(MCI_STATUS_CURRENT_TRACK, &v), 0u);
    EXPECT_EQ(v, 1u);
    EXPECT_EQ(player.Take(), (Lines{"01234SE", "?F", "TM", "20304SE", "?T", "?C"}));
}

TEST_F(MciTest, CommandStringsOfTheVideodisc) {
    // The strings name the device by its type, so the id is not needed here.
    OpenDevice();
    struct Case {
        const char* text;
        MCIERROR want;
        Lines lines;
    };
    // Rows that expect an error also expect no lines: the text has to be judged in full before
    // anything goes to the player. The upper-case row shows that neither the command nor the
    // device name depends on case.
    const Case cases[] = {
        {"keylock videodisc off wait", 0, {"0KL"}},
        {"KEYLOCK VideoDisc on", 0, {"1KL"}},
        {"index videodisc on wait", 0, {"1DS"}},
        {"index videodisc off wait", 0, {"0DS"}},
        {"play videodisc scan", 0, {"NF"}},
        {"play videodisc scan reverse", 0, {"NR"}},
        {"play videodisc", MCIERR_UNSUPPORTED_FUNCTION, {}},
        {"play videodisc scan sideways", MCIERR_UNRECOGNIZED_KEYWORD, {}},
        {"keylock videodisc", MCIERR_MISSING_PARAMETER, {}},
        {"keylock videodisc maybe", MCIERR_UNRECOGNIZED_KEYWORD, {}},
        {"keylock cdaudio off", MCIERR_INVALID_DEVICE_NAME, {}},
        {"eject videodisc", MCIERR_UNRECOGNIZED_COMMAND, {}},
        {"keylock videodisc off notify", MCIERR_UNSUPPORTED_FUNCTION, {}},
        {"   ", MCIERR_MISSING_COMMAND_STRING, {}},
    };
    for (const Case& c : cases) {
        // Starts as a non-empty string, so that the check for a zero first byte proves the call
        // cleared it, on errors as well.
        char answer[8] = "x";
        EXPECT_EQ(mciSendString(c.text, answer, sizeof answer, 0), c.want) << c.text;
        EXPECT_EQ(answer[0], 0) << c.text;
        EXPECT_EQ(player.Take(), c.lines) << c.text;
    }
}

TEST_F(MciTest, RefusalsAndOutOfRangeValues) {
    const MCIDEVICEID id = OpenDevice();
    // From here the player turns down every seek. The line still goes out, and the refusal comes
    // back as a hardware error.
    player.Refuse("SE");
    MCI_SEEK_PARMS seek;
    seek.dwTo = 5;
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)), MCIERR_HARDWARE);
    EXPECT_EQ(player.Take(), Lines{"00005SE"});
    // Values the player's addresses cannot hold are not sent.
    seek.dwTo = 100000;
    // A frame address has five digits, so 99999 is the largest that can be written.
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO | MCI_WAIT, DWORD_PTR(&seek)), MCIERR_OUTOFRANGE);
    MCI_VD_PLAY_PARMS play;
    // Doubled for the wire this would be 256, which still has three digits but lies outside what
    // the driver accepts.
    play.dwSpeed = 128;
    EXPECT_EQ(mciSendCommand(id, MCI_PLAY, MCI_VD_PLAY_SPEED, DWORD_PTR(&play)), MCIERR_OUTOFRANGE);
    MCI_SET_PARMS set;
    set.dwTimeFormat = MCI_FORMAT_HMS;
    ASSERT_EQ(mciSendCommand(id, MCI_SET, MCI_SET_TIME_FORMAT, DWORD_PTR(&set)), 0u);
    // A time is one digit of hours and two each of minutes and seconds, as in 13005 for 1:30:05,
    // so ten hours do not fit.
    seek.dwTo = MCI_MAKE_HMS(10, 0, 0);
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, DWORD_PTR(&seek)), MCIERR_OUTOFRANGE);
    // This would fit the five digits as 16000, but 60 minutes is no valid time, so the digit count
    // alone is not enough of a check.
    seek.dwTo = MCI_MAKE_HMS(1, 60, 0);
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, DWORD_PTR(&seek)), MCIERR_OUTOFRANGE);
    // Only the format change reached the player; the four values out of range sent nothing.
    EXPECT_EQ(player.Take(), Lines{"TM"});
    // Flags the device does not take, and no record.
    EXPECT_EQ(mciSendCommand(id, MCI_PAUSE, MCI_NOTIFY, 0), MCIERR_UNSUPPORTED_FUNCTION);
    EXPECT_EQ(mciSendCommand(id, MCI_SEEK, MCI_TO, 0), MCIERR_MISSING_PARAMETER);
    EXPECT_EQ(mciSendCommand(id, 0x0808, MCI_WAIT, 0), MCIERR_UNRECOGNIZED_COMMAND);
    EXPECT_EQ(player.Take(), Lines{});
}

// Answers no player sends are faults of the line, and a late answer to an
// earlier command is not taken for the next one's.
TEST_F(MciTest, DamagedAnswersFailTheCommand) {
    const MCIDEVICEID id = OpenDevice();
    MCI_STATUS_PARMS s;
    s.dwItem = MCI_STATUS_MODE;
    // A complete but wrong line is a hardware error at once, while one without its end leaves the
    // driver waiting until it gives up, hence the different code for that row. The literal with
    // the control character is split because a hex escape would otherwise swallow the 4 after it.
    const struct {
        const char* what;
        std::string line;
        bool withEnd;
        MCIERROR want;
    } cases[] = {
        {"too long", std::string(40, '7'), true, MCIERR_HARDWARE},
        {"not text",
         std::string("P\x01"
                     "4"),
         true, MCIERR_HARDWARE},
        {"no such mode", "P12", true, MCIERR_HARDWARE},
        {"not a mode", "R", true, MCIERR_HARDWARE},
        {"unended", "P04", false, MCIERR_DEVICE_NOT_READY},
        {"refused", "E04", true, MCIERR_HARDWARE},
    };
    // All rows use the same open device, so an error must not close it or leave it unusable for
    // the next row.
    for (const auto& c : cases) {
        player.AnswerNextWith(c.line, c.withEnd);
        EXPECT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&s)), c.want) << c.what;
    }
    // After all of them the line still works.
    player.SetMode(4);
    // This succeeds only if the remains of the damaged answers were dropped; bytes still waiting
    // from them would spoil this one.
    ASSERT_EQ(mciSendCommand(id, MCI_STATUS, MCI_STATUS_ITEM | MCI_WAIT, DWORD_PTR(&s)), 0u);
    EXPECT_EQ(s.dwReturn, MCI_MODE_PLAY);
}

TEST_F(MciTest, OpenFailsWithoutAPlayer) {
    auto open = [] {
        MCI_OPEN_PARMS p;
        p.lpstrDeviceType = "videodisc";
        // A marker value: a failed open must leave the id in the record alone. When the open
        // succeeds, the check below compares the id with itself and so passes.
        p.wDeviceID = 77;
        MCIERROR e = mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, DWORD_PTR(&p));
        EXPECT_EQ(p.wDeviceID, e ? 77u : p.wDeviceID);
        return e;
    };
    // The query goes out but nothing comes back, so the open ends by timeout. The debug output
    // names the port, which tells a silent player from a missing device.
    player.SetSilent(true);
    EXPECT_EQ(open(), MCIERR_DEVICE_NOT_READY);
    EXPECT_EQ(player.Take(), Lines{"?P"});
    EXPECT_NE(win::testing::DebugOutput().find("no player answers on " + player.Port()), std::string::npos);
    {
        swtest::ScopedVideodiscPort none("");
        EXPECT_EQ(open(), MCIERR_DEVICE_NOT_INSTALLED);
    }
    {
        swtest::ScopedVideodiscPort missing("/nonexistent/ttyUSB9");
        // A port that is named but cannot be opened is a hardware error, unlike settings that are
        // missing or not valid, which count as not installed.
        EXPECT_EQ(open(), MCIERR_HARDWARE);
        EXPECT_NE(win::testing::DebugOutput().find("/nonexistent/ttyUSB9: No such file"), std::string::npos);
    }
    {
        swtest::TempFolder folder;
        // An ordinary file can be opened but is not a terminal, so it cannot be set up as a serial
        // line.
        swtest::ScopedVideodiscPort plain(folder.Write("notatty"));
        EXPECT_EQ(open(), MCIERR_HARDWARE);
    }
    {
        swtest::ScopedVideodiscPort again(player.Port());
        // 9601 is not a serial speed. The speed is then set to a valid 19200, so that the next
        // refusal can only come from the timeout of 0.
        setenv("SW_VIDEODISC_BAUD", "9601", 1);
        EXPECT_EQ(open(), MCIERR_DEVICE_NOT_INSTALLED);
        setenv("SW_VIDEODISC_BAUD", "19200", 1);
        setenv("SW_VIDEODISC_TIMEOUT", "0", 1);
        EXPECT_EQ(open(), MCIERR_DEVICE_NOT_INSTALLED);
    }
    MCI_OPEN_PARMS cd;
    cd.lpstrDeviceType = "cdaudio";
    EXPECT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE, DWORD_PTR(&cd)), MCIERR_INVALID_DEVICE_NAME);
    // None of the failed opens may leave a device behind, and after the silent player's query
    // nothing more was sent.
    EXPECT_EQ(win::testing::OpenMciDeviceCount(), 0);
    EXPECT_EQ(player.Take(), Lines{});
}

// The port and speed from SYSTEM.INI in the Windows folder when the
// environment names none.
TEST_F(MciTest, PortFromTheSystemSettings) {
    swtest::ScopedVideodiscPort none("");
    // Removed so that the environment does not stand in the way of the Timeout in the file.
    unsetenv("SW_VIDEODISC_TIMEOUT");
    swtest::TempFolder folder;
    SetWindowsFolder(folder.path().c_str());
    // The [boot] section in front shows that the settings are looked up by section, not taken from
    // the top of the file. The file has to be complete before the open that reads it.
    folder.Write("SYSTEM.INI",
                 "[boot]\r\nshell=x\r\n[videodisc]\r\nPort=" + player.Port() + "\r\nBaud=19200\r\nTimeout=3\r\n");
    MCI_OPEN_PARMS p;
    p.lpstrDeviceType = "videodisc";
    ASSERT_EQ(mciSendCommand(0, MCI_OPEN, MCI_OPEN_TYPE | MCI_WAIT, DWORD_PTR(&p)), 0u);
    // The query arriving at this player proves that the port was taken from the file.
    EXPECT_EQ(player.Take(), Lines{"?P"});
}

}  // namespace
