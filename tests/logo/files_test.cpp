// File primitives in a temporary stack folder, LOAD and SAVE, and TOOT.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "logo_fixture.h"
#include "logo/logo_files.h"
#include "platform/midi/midi.h"
#include "platform/soundkit/soundkit.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"

namespace logo_test {
namespace {

// Runs the file and sound primitives against real files and a MIDI layer the tests can set up and
// inspect. Each file test gets its own temporary folder, set as the stack folder before any
// program runs and emptied afterwards; the helpers read and write raw bytes there, so line endings
// can be checked exactly. Open files and the workspace last from one RunText to the next within a
// test. The sound tests first check the messages sent for a note, then measure the audio the
// synthesizer adds to the mix. The MIDI device list outlives a test, so they leave one software
// synthesizer in it.
class FilesTest : public LogoTest {
protected:
    void SetUp() override {
        LogoTest::SetUp();
        // mkdtemp writes the unique name over the X's, so this has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/logo_filesXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        SetLogoFileFolder(folder_.c_str());
    }
    // Runs even when SetUp failed to make the folder; opendir then gives null and the loop is
    // skipped.
    void TearDown() override {
        LogoTest::TearDown();
        if (DIR* d = opendir(folder_.c_str())) {
            while (dirent* e = readdir(d)) {
                std::string n = e->d_name;
                // Removing a symbolic link takes away the link itself, so its target outside the
                // folder is untouched.
                if (n != "." && n != "..") std::remove((folder_ + "/" + n).c_str());
            }
            closedir(d);
        }
        // rmdir takes only an empty folder, so the files have to go first.
        rmdir(folder_.c_str());
    }
    // Binary mode keeps CR and LF as they are. A missing file also reads as an empty string.
    std::string Bytes(const std::string& name) {
        std::ifstream f(folder_ + "/" + name, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    void Write(const std::string& name, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes are on file before
        // a program opens it.
        std::ofstream(folder_ + "/" + name, std::ios::binary) << bytes;
    }
    std::string folder_;
};

TEST_P(FilesTest, WriterFilesEndLinesWithCR) {
    EXPECT_EQ(RunText("OPEN \"OUT.TXT SETWRITE \"OUT.TXT PR [HELLO WORLD] (TYPE 1 2) SHOW [A]\n"
                      "SETWRITE [] PR \"SCREEN CLOSE \"OUT.TXT"),
              "SCREEN\n");
    // TYPE puts neither a space between its inputs nor a line end after them, so 12 and [A] share
    // a line.
    EXPECT_EQ(Bytes("OUT.TXT"), "HELLO WORLD\r12[A]\r");
}

TEST_P(FilesTest, ReaderReadsLinesAndPositions) {
    Write("IN.TXT", "A\r\nB\nlast");
    // CR and LF each end a line, so the pair after A yields an extra empty word. Three reads
    // consume A, CR, LF, B and LF, which puts READPOS at 5; the remaining four letters make the
    // length 9.
    EXPECT_EQ(RunText("OPEN \"IN.TXT SETREAD \"IN.TXT\n"
                      "SHOW READWORD SHOW READWORD SHOW READWORD SHOW READPOS SHOW READWORD SHOW KEYP\n"
                      "SETREADPOS 0 SHOW READLIST SHOW FILELEN \"IN.TXT CLOSE \"IN.TXT SHOW READER"),
              "A\n\nB\n5\nlast\nFALSE\n[A]\n9\n[]\n");
}

TEST_P(FilesTest, NinthOpenFails) {
    std::string text;
    // Eight files fill the table; they stay open into the next RunText, where CLOSEALL frees them.
    for (int i = 1; i <= 8; i++) text += "OPEN \"F" + std::to_string(i) + " ";
    EXPECT_EQ(RunText(text + "OPEN \"F9"), "!Too many files are open\n");
    EXPECT_EQ(RunText("CLOSEALL SHOW ALLOPEN"), "[]\n");
}

TEST_P(FilesTest, SameNameTwiceTakesTwoSlotsAndAllopenGivesPaths) {
    std::string path = folder_ + "/A.TXT";
    // Closing A.TXT frees just its own slot, so the one path left is that of a.txt.
    EXPECT_EQ(RunText("OPEN \"A.TXT OPEN \"a.txt CLOSE \"A.TXT SHOW COUNT ALLOPEN SHOW FIRST ALLOPEN"),
              "1\n" + folder_ + "/a.txt\n");
    // OPEN has already created the file, though nothing was written to it.
    EXPECT_EQ(RunText("SHOW FILEP \"A.TXT SHOW FILEP \"NONE CLOSEALL ERASEFILE \"A.TXT SHOW FILEP \"A.TXT"),
              "TRUE\nFALSE\nFALSE\n");
    EXPECT_EQ(RunText("ERASEFILE \"NONE"), "!Disk IO Error\n");
}

TEST_P(FilesTest, NamesCannotLeaveTheStackFolder) {
    EXPECT_EQ(RunText("OPEN \"../ESCAPE"), "!OPEN doesn't like \"../ESCAPE as input\n");
    EXPECT_EQ(RunText("OPEN \"/etc/passwd"), "!OPEN doesn't like \"/etc/passwd as input\n");
    // The escapes are undone twice, by C++ and then by the Logo reader, so four backslashes here
    // are one in the name.
    EXPECT_EQ(RunText("OPEN \"C:\\\\X"), "!OPEN doesn't like \"C:\\X as input\n");
    EXPECT_EQ(RunText("OPEN \"SUB\\\\..\\\\..\\\\X"), "!OPEN doesn't like \"SUB\\..\\..\\X as input\n");
    EXPECT_EQ(RunText("LOAD \"../X"), "!LOAD doesn't like \"../X as input\n");
    EXPECT_EQ(RunText("SAVE \"/tmp/X"), "!SAVE doesn't like \"/tmp/X as input\n");
    EXPECT_EQ(RunText("ERASEFILE \"../X"), "!ERASEFILE doesn't like \"../X as input\n");
    // FILEP still gives FALSE after its report, so SHOW has something to print.
    EXPECT_EQ(RunText("SHOW FILEP \"/etc/passwd"), "!FILEP doesn't like \"/etc/passwd as input\nFALSE\n");
    // With no stack folder set, even a plain name is refused.
    SetLogoFileFolder(nullptr);
    EXPECT_EQ(RunText("OPEN \"A"), "!OPEN doesn't like \"A as input\n");
}

// These names look harmless as text, so they get past the check on the name and are refused at the
// file itself: the answer is "Can't read from" or "Can't write to", not "doesn't like".
TEST_P(FilesTest, LinksAndPipesInTheStackFolderLeadNowhere) {
    char outsidePattern[] = "/tmp/logo_outsideXXXXXX";
    ASSERT_NE(mkdtemp(outsidePattern), nullptr);
    const std::string outside = outsidePattern;
    { std::ofstream(outside + "/passwd", std::ios::binary) << "root:x:0:0\n"; }
    ASSERT_EQ(symlink(outside.c_str(), (folder_ + "/etclink").c_str()), 0);
    ASSERT_EQ(symlink((outside + "/passwd").c_str(), (folder_ + "/vlink").c_str()), 0);
    // Opening a pipe that has no other end can block, so a plain open here would hang the test
    // instead of failing it.
    ASSERT_EQ(mkfifo((folder_ + "/pipe").c_str(), 0600), 0);
    const struct {
        const char* text;
        const char* answer;
    } cases[] = {
        {"OPEN \"etclink/passwd", "!Can't read from \"etclink/passwd\n"},
        {"OPEN \"vlink", "!Can't read from \"vlink\n"},
        {"OPEN \"etclink/new.txt", "!Can't read from \"etclink/new.txt\n"},
        {"OPEN \"pipe", "!Can't read from \"pipe\n"},
        {"SHOW FILEP \"etclink/passwd", "FALSE\n"},
        {"SHOW FILEP \"vlink", "FALSE\n"},
        {"LOAD \"vlink", "!Can't read from \"vlink\n"},
        {"LOAD \"etclink/passwd", "!Can't read from \"etclink/passwd\n"},
        {"SAVE \"etclink/passwd", "!Can't write to \"etclink/passwd\n"},
        {"SAVE \"vlink", "!Can't write to \"vlink\n"},
        {"ERASEFILE \"etclink/passwd", "!Disk IO Error\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(RunText(c.text), c.answer) << c.text;
    // Nothing outside was read, made, changed or removed; a link in the
    // folder is erased as itself.
    EXPECT_EQ(RunText("ERASEFILE \"vlink SHOW FILEP \"vlink"), "FALSE\n");
    std::ifstream in(outside + "/passwd", std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "root:x:0:0\n");
    // OPEN creates missing files, so the refused etclink/new.txt must not have appeared behind the
    // link.
    EXPECT_FALSE(std::ifstream(outside + "/new.txt").good());
    std::remove((outside + "/passwd").c_str());
    rmdir(outside.c_str());
}

TEST_P(FilesTest, SaveWritesTheWorkspaceWithLF) {
    EXPECT_EQ(RunText("MAKE \"X 5 PPROP \"P \"A [1 2]\nTO Q :N\nPR :N\nEND\nSAVE \"WS.LGO PR \"DONE"), "DONE\n");
    // SAVE ends lines with LF, unlike a writer file, and puts a blank line between names, property
    // lists and procedures.
    EXPECT_EQ(Bytes("WS.LGO"), "MAKE \"X 5\n\nSETPLIST \"P [A [1 2]]\n\nTO Q :N\nPR :N\nEND\n");
}

TEST_P(FilesTest, LoadRunsTheFileLines) {
    // The lines run in order as if typed, so the last one can call the procedure defined above it.
    Write("WS.LGO", "MAKE \"Y 7\nTO SHOWY\nPR :Y\nEND\nSHOWY\n");
    EXPECT_EQ(RunText("LOAD \"WS.LGO"), "7\n");
    EXPECT_EQ(RunText("LOAD \"MISSING.LGO"), "!Can't read from \"MISSING.LGO\n");
}

TEST_P(FilesTest, PositionsNeedAReaderOrWriter) {
    EXPECT_EQ(RunText("SHOW READPOS"), "!READPOS wants a reader file\n\n");
    EXPECT_EQ(RunText("SHOW WRITEPOS"), "!WRITEPOS wants a writer file\n\n");
    EXPECT_EQ(RunText("SETREAD \"NOTOPEN"), "!NOTOPEN is not open\n");
    // The position goes into P first, because SHOW would print to the file while it is the writer.
    // It is 3 after ABC, and survives the switch to the screen and back.
    EXPECT_EQ(
        RunText("OPEN \"W SETWRITE \"W TYPE \"ABC SETWRITE [] SETWRITE \"W MAKE \"P WRITEPOS SETWRITE [] SHOW :P"),
        "3\n");
}

INSTANTIATE_TEST_SUITE_P(Modes, FilesTest, LOGO_MODES);

using TootTest = LogoTest;

uint32_t gNow = 0;
// Every reading moves time on by 5, so a loop waiting for a later time ends without a real delay.
// The count is not reset between tests; just differences matter.
uint32_t StepClock() { return gNow += 5; }

TEST_P(TootTest, BadNoteIsReportedAndNote49Plays) {
    win::testing::SetMidiDevices({win::MOD_MIDIPORT, win::MOD_SWSYNTH, win::MOD_SWSYNTH});
    win::testing::ClearMidiEvents();
    SetLogoClock(StepClock);
    // Note 200 is reported, yet a note is still played: 49 takes its place.
    EXPECT_EQ(RunText("TOOT 200 60"), "!TOOT doesn't like 200 as input\n");
    SetLogoClock(nullptr);
    using E = win::testing::MidiEvent;
    const auto& ev = win::testing::MidiEvents();
    ASSERT_EQ(ev.size(), 5u);
    EXPECT_EQ(ev[0].kind, E::Open);
    // Device 0 is a port; 1 is the first of the two software synthesizers.
    EXPECT_EQ(ev[0].device, 1u);
    // Status, note and velocity sit in successive bytes from the lowest: 0x90, 49 (0x31) and 0x40
    // make 0x403190. The note-off differs only in its status, 0x80.
    EXPECT_EQ(ev[1].message, 0x90u | 49u << 8 | 0x40u << 16);
    EXPECT_EQ(ev[2].message, 0x80u | 49u << 8 | 0x40u << 16);
    EXPECT_EQ(ev[3].kind, E::Reset);
    EXPECT_EQ(ev[4].kind, E::Close);
    win::testing::SetMidiDevices({});
    win::testing::ClearMidiEvents();
    // With no device at all TOOT stays silent: no error and no events.
    EXPECT_EQ(RunText("TOOT 60 1"), "");
    EXPECT_TRUE(win::testing::MidiEvents().empty());
    win::testing::SetMidiDevices({win::MOD_SWSYNTH});
}

// The strength of one frequency in the left channel of frames [from, to).
double Strength(const std::vector<int16_t>& stereo, size_t from, size_t to, double hz) {
    // The angle the wave turns per frame. Summing against both cosine and sine makes the result
    // independent of phase; it is not scaled by length, so compare strengths over the same range
    // only.
    const double w = 2 * M_PI * hz / soundkit::kOutputRate;
    double re = 0, im = 0;
    for (size_t i = from; i < to; ++i) {
        // Samples are interleaved, so 2 * i is the left one of frame i.
        re += stereo[2 * i] * std::cos(w * double(i));
        im += stereo[2 * i] * std::sin(w * double(i));
    }
    return std::hypot(re, im);
}

// The real synthesizer: TOOT 60 30 is half a second of middle C in the
// mix, then silence.
TEST_P(TootTest, TheSynthesizerPlaysTheNoteIntoTheMix) {
    win::testing::UseSystemMidiDevices();
    bool synth = false;
    for (win::UINT i = 0; i < win::midiOutGetNumDevs(); ++i) {
        win::MIDIOUTCAPS caps{};
        if (win::midiOutGetDevCaps(i, &caps, sizeof caps) == win::MMSYSERR_NOERROR &&
            caps.wTechnology == win::MOD_SWSYNTH)
            synth = true;
    }
    if (!synth) {
        // GTEST_SKIP returns at once, so the device list has to be set before it.
        win::testing::SetMidiDevices({win::MOD_SWSYNTH});
        GTEST_SKIP() << "FluidSynth or its sound font is not installed";
    }
    EXPECT_EQ(RunText("TOOT 60 30"), "");
    // Lets half a second more pass, so that the silence after the note is recorded too.
    win::testing::AdvanceClock(500);
    const std::vector<int16_t>& audio = win::headless::RecordedAudio();
    const size_t frames = audio.size() / 2;
    // If no sample is loud enough these stay in the wrong order, and the ASSERT_LT below stops the
    // test.
    size_t first = frames, last = 0;
    for (size_t i = 0; i < frames; ++i)
        if (std::abs(int(audio[2 * i])) > 300) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "nothing was heard";
    // TOOT's 30 is in sixtieths of a second, so 0.5 s is expected; the bounds leave room for the
    // attack and the fading.
    const double heard = double(last - first) / soundkit::kOutputRate;
    EXPECT_GT(heard, 0.40);
    EXPECT_LT(heard, 0.65);
    EXPECT_GT(frames - last, size_t(soundkit::kOutputRate / 4)) << "no silence after the note";
    // The strongest partial in the held part is a whole multiple of middle C.
    const size_t from = first + size_t(soundkit::kOutputRate / 20), to = from + size_t(soundkit::kOutputRate / 4);
    // The range runs from 50 to 300 ms after the first loud frame, within the 0.40 s expected
    // above. That check does not stop the test, so this one does.
    ASSERT_LE(to, last);
    double best = 0, bestHz = 0;
    // A quarter of a second resolves about 4 Hz, so steps of 1 Hz do not miss a peak.
    for (double hz = 60; hz <= 2000; hz += 1) {
        const double s = Strength(audio, from, to, hz);
        if (s > best) {
            best = s;
            bestHz = hz;
        }
    }
    const double multiple = bestHz / 261.63;
    // An overtone may be stronger than the note itself, so multiples pass: 523 Hz gives 1.999,
    // near 2 within 0.06.
    EXPECT_NEAR(multiple, std::round(multiple), 0.03 * std::round(multiple)) << bestHz << " Hz";
    // A peak below about 131 Hz rounds to 0 and is no multiple.
    EXPECT_GE(std::round(multiple), 1.0);
    win::testing::SetMidiDevices({win::MOD_SWSYNTH});
}

INSTANTIATE_TEST_SUITE_P(Modes, TootTest, LOGO_MODES);

}  // namespace
}  // namespace logo_test
