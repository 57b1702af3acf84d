// Extras end to end in the player, through its menu as a person uses it:
// the sample Extra added in the Extra Manager and run twice from the Extras
// menu (two cards on, its count at 2); CLOSE when the player quits; the
// manager's Delete and Add rewriting the preferences; and files that are
// no Extras, or lie outside the Extras folder, refused without being
// loaded. Each run has a folder of its own holding the player (a link to
// the built one), its Extras folder and its preferences.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/module_folder.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
namespace pb = picture_builder;
namespace sb = stack_builder;

// Plays event scripts in the real player, run as a child process, and judges each run by what it
// leaves behind: pictures, alert lines, the test Extras' log and SWPREFS.INI. The state lives in
// the files of folder_, so modules and preferences must be in place before Play, and Read and
// Colour are of use only after it. Cards are told apart by colour, which turns a move between
// cards into a check of one pixel.
constexpr int kW = 512, kH = 342;
// Palette indices, paired by position with kRgb: card i is filled with index kColours[i] and shows
// as kRgb[i].
constexpr uint8_t kColours[] = {20, 21, 22, 23};
constexpr uint32_t kRgb[] = {0xDC1E1E, 0xFADC28, 0x1428C8, 0x1EAA3C};

// Four cards of one colour each, every card asking for the menu bar.
std::string FourCards() {
    std::vector<pb::Colour> palette(256, pb::Colour{128, 128, 128});
    // Splits 0xRRGGBB into bytes, so 0xDC1E1E becomes 220, 30, 30. The other entries stay grey,
    // which matches none of the four cards.
    for (int i = 0; i < 4; ++i)
        palette[kColours[i]] = {uint8_t(kRgb[i] >> 16), uint8_t(kRgb[i] >> 8), uint8_t(kRgb[i])};
    const pb::Bytes table = pb::ColourTable(palette);
    sb::Stack s;
    s.presentFlags = 1;  // the framed window
    s.nextCardID = 10;
    s.nextObjectID = 100;
    for (int i = 0; i < 4; ++i) {
        sb::Card& c = s.AddCard(uint16_t(i + 1));
        c.bkgndKind = 1;
        c.picture = pb::CardPicture(pb::Rows8(kW, kH, [i](int, int) { return kColours[i]; }), table);
    }
    sb::Built built = sb::Build(s);
    // Patched into the finished bytes because the card offsets are known only after Build.
    for (size_t offset : built.cardOffsets) built.bytes[offset + 17] = 1;  // the menu-bar word
    return std::string(built.bytes.begin(), built.bytes.end());
}

class ExtrasEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(folder_ / "Extras");
        std::error_code ec;
        // A hard link gives the player a real path inside the run's folder. Linking fails across
        // file systems, and then the program is copied instead.
        fs::create_hard_link(SW_SWPLAYER, folder_ / "swplayer", ec);
        if (ec) fs::copy_file(SW_SWPLAYER, folder_ / "swplayer");
        folder_.Write("cards.skx", FourCards());
        // A fatal failure here keeps the test body from running, so a missing module is reported
        // once and clearly.
        ASSERT_TRUE(fs::exists(BuildTestExtra("xtrprobe.xtr"))) << "the test Extras are not built";
    }
    void Install(const std::string& built, const std::string& as) const {
        // Makes the folder part of the target first, as for elsewhere/marker.xtr, since copy_file
        // does not create folders.
        fs::create_directories(fs::path(folder_ / as).parent_path());
        fs::copy_file(built, folder_ / as, fs::copy_options::overwrite_existing);
    }
    // Plays the script in the run's folder; the player's exit status.
    int Play(const std::string& script, const std::string& environment = "") const {
        folder_.Write("script.txt", script);
        // The cd makes the script's relative paths, the preferences and the pictures land in the
        // run's folder, while the log and marker paths are absolute. The environment text goes in
        // unquoted ahead of the program, so it must be in NAME=value form. Output files are
        // overwritten by each run.
        const std::string command = "cd '" + folder_.path() + "' && SW_XTR_LOG='" + (folder_ / "log") +
                                    "' SW_XTR_MARKER='" + (folder_ / "marker") + "' " + environment +
                                    " ./swplayer --events script.txt cards.skx > out.txt 2> errors.txt";
        const int status = std::system(command.c_str());
        // std::system returns a wait status rather than an exit code, so it is decoded; -1 stands
        // for a command that did not exit normally and can't pass for 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) const {
        // A file that does not exist reads as empty, so an empty log also covers an Extra that
        // never wrote one.
        return swtest::TempFolder::Exists(folder_ / name) ? swtest::TempFolder::Read(folder_ / name) : "";
    }
    uint32_t Colour(const std::string& png) const {
        png_picture::Picture im;
        // The failure value has its top byte set, so it equals no 24-bit colour and the comparison
        // fails.
        if (!png_picture::ReadPng(folder_ / png, &im) || im.width < 100) return 0xFFFFFFFF;
        return im.At(100, 100);
    }
    swtest::TempFolder folder_;
};

TEST_F(ExtrasEndToEnd, TheSampleAddedInTheManagerMovesTwoCardsAndCountsItsRuns) {
    fs::copy_file(BuildExtrasFolder() + "/Stepper.xtr", folder_ / "Extras/Stepper.xtr");
    // There are no preferences yet, so the Extra can only get into the menu through the manager.
    // Each run shows an alert that has to be answered before the next menu choice.
    ASSERT_EQ(Play("wait 200\n"
                   "png first.png\n"
                   "menu Extras | Extra Manager...\n"
                   "wait 100\n"
                   "key alt+a                # Add Extra...\n"
                   "wait 100\n"
                   "file Extras/Stepper.xtr\n"
                   "wait 100\n"
                   "answer 3                 # Done\n"
                   "wait 100\n"
                   "menu Extras | Card Stepper\n"
                   "wait 100\n"
                   "answer OK\n"
                   "wait 100\n"
                   "menu Extras | Card Stepper\n"
                   "wait 100\n"
                   "answer OK\n"
                   "wait 200\n"
                   "png moved.png\n"),
              0)
        << Read("errors.txt");
    EXPECT_EQ(Colour("first.png"), kRgb[0]);
    // Two runs of one card each lead from index 0 to index 2, the third card.
    EXPECT_EQ(Colour("moved.png"), kRgb[2]);
    const std::string errors = Read("errors.txt");
    EXPECT_NE(errors.find("alert: Card Stepper has run 1 time."), std::string::npos) << errors;
    EXPECT_NE(errors.find("alert: Card Stepper has run 2 times."), std::string::npos) << errors;
    EXPECT_EQ(Read("SWPREFS.INI"), "[ExtraIDs]\r\n1=Stepper.xtr\r\n");
}

TEST_F(ExtrasEndToEnd, KeptExtrasHearCloseWhenThePlayerQuits) {
    Install(BuildTestExtra("xtrprobe.xtr"), "Extras/probe.xtr");
    folder_.Write("SWPREFS.INI", "[ExtraIDs]\r\n1=probe.xtr\r\n");
    // The script has no quit line: the player ends when the events run out, and CLOSE has to be
    // sent then.
    ASSERT_EQ(Play("wait 200\n"
                   "menu Extras | Probe Extra\n"
                   "wait 100\n"
                   "menu Extras | Probe Extra\n"
                   "wait 100\n"),
              0)
        << Read("errors.txt");
    // The run number goes on from 1 to 2 after a single PARAM, and CLOSE comes last with the final
    // number.
    EXPECT_EQ(Read("log"), "PARAM\nRUN 1\nRUN 2\nCLOSE 2\n");
}

TEST_F(ExtrasEndToEnd, TheManagersDeleteAndAddRewriteTheSection) {
    // All three are copies of one module and share its menu name, so only the file names in the
    // preferences tell them apart.
    for (const char* n : {"a.xtr", "b.xtr", "d.xtr"})
        Install(BuildTestExtra("xtrprobe.xtr"), std::string("Extras/") + n);
    // Key 3 is missing: the list stops there, so d.xtr is not in it.
    folder_.Write("SWPREFS.INI", "[ExtraIDs]\r\n1=a.xtr\r\n2=b.xtr\r\n4=d.xtr\r\n");
    ASSERT_EQ(Play("wait 200\n"
                   "menu Extras | Extra Manager...\n"
                   "wait 100\n"
                   "key Down                 # the second, b.xtr, named as the first is\n"
                   "key alt+d                # Delete Extra\n"
                   "wait 100\n"
                   "answer OK                # Are you sure?\n"
                   "wait 100\n"
                   "key alt+a                # Add Extra...\n"
                   "wait 100\n"
                   "file Extras/d.xtr\n"
                   "wait 100\n"
                   "answer 3                 # Done\n"
                   "wait 100\n"),
              0)
        << Read("errors.txt");
    // The section is rewritten with fresh numbers: a.xtr keeps 1, b.xtr is gone, the added d.xtr
    // takes 2 and the old key 4 disappears.
    EXPECT_EQ(Read("SWPREFS.INI"), "[ExtraIDs]\r\n1=a.xtr\r\n2=d.xtr\r\n") << Read("errors.txt");
    const std::string errors = Read("errors.txt");
    EXPECT_NE(errors.find("alert: Are you sure you want to delete this Extra?"), std::string::npos) << errors;
    // One PARAM each for a.xtr and b.xtr at the start and one for d.xtr when it is added. Nothing
    // was run, and no CLOSE is logged.
    EXPECT_EQ(Read("log"), "PARAM\nPARAM\nPARAM\n");
}

TEST_F(ExtrasEndToEnd, FilesThatAreNoExtrasOrLieOutsideTheFolderAreRefusedAndNeverLoaded) {
    // This is a working Extra, so its place outside the Extras folder is the only ground for
    // refusing it.
    Install(BuildTestExtra("xtrprobe.xtr"), "outside.xtr");
    Install(BuildTestExtra("xtrmarker.xtr"), "Extras/marker.xtr");
    Install(BuildTestExtra("xtrmarker.xtr"), "elsewhere/marker.xtr");
    folder_.Write("SWPREFS.INI", "[ExtraIDs]\r\n1=..\\outside.xtr\r\n2=marker.xtr\r\n");
    ASSERT_EQ(Play("wait 200\n"
                   "menu Extras | Extra Manager...\n"
                   "wait 100\n"
                   "key alt+a                # Add Extra...\n"
                   "wait 100\n"
                   "file Extras/marker.xtr\n"
                   "wait 100\n"
                   "answer OK\n"
                   "wait 100\n"
                   "key alt+a\n"
                   "wait 100\n"
                   "file elsewhere/marker.xtr\n"
                   "wait 100\n"
                   "answer OK\n"
                   "wait 100\n"
                   "answer 3                 # Done\n"
                   "wait 100\n"),
              0)
        << Read("errors.txt");
    const std::string errors = Read("errors.txt");
    EXPECT_NE(errors.find("alert: Sorry, the Extra \"..\\outside.xtr\" named in SWPREFS.INI is not a file of the "
                          "Extras folder, so it is not loaded."),
              std::string::npos)
        << errors;
    EXPECT_NE(errors.find("alert: Sorry, \"marker.xtr\" is not an Extra: it has no ZEBMain entry for this computer."),
              std::string::npos)
        << errors;
    // Each module would leave its own trace if loaded: xtrmarker the marker file, xtrprobe a PARAM
    // line in the log.
    EXPECT_FALSE(fs::exists(folder_ / "marker")) << Read("marker");
    EXPECT_EQ(Read("log"), "");
    // The outside entry is dropped and marker.xtr moves from 2 to 1, kept in the list although it
    // was refused; neither attempt to add a file leaves a new line.
    EXPECT_EQ(Read("SWPREFS.INI"), "[ExtraIDs]\r\n1=marker.xtr\r\n");
}

}  // namespace
