// The StackLogo editor end to end: swplayer --stacklogo on a stack with a
// workspace, played by event scripts. What the windows hold is read back
// from the files Save As writes; what the screen shows from `screen`.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

using Image = png_picture::Picture;

// Carriage returns end the lines here and in the saved stack, while text files written by Save As
// have line feeds. The two empty lines in front belong to the workspace and not to GREET, so a
// test that edits the procedure gets text starting at TO.
constexpr char kWorkspace[] = "\r\rTO GREET\rPRINT \"HELLO\rEND\r";

// The text goes in byte for byte as the single WkSp resource, with no length or terminator added,
// so a test can search the saved stack for the same bytes.
stack_builder::Stack LogoStack(const std::string& workspace) {
    stack_builder::Stack s;
    s.AddCard(1);
    stack_builder::Resource r;
    r.type = stack_builder::Type("WkSp");
    r.id = 128;
    r.data.assign(workspace.begin(), workspace.end());
    s.resources.push_back(r);
    return s;
}

// Each test gets a fresh object, so its folder is its own and already holds logo.skx with the
// default workspace. A test that needs another workspace calls WriteStack again before Play, which
// replaces that file.
class StackLogoEditor : public ::testing::Test {
protected:
    void SetUp() override { WriteStack(kWorkspace); }
    void WriteStack(const std::string& workspace) {
        const stack_builder::Built built = stack_builder::Build(LogoStack(workspace));
        folder_.Write("logo.skx", std::string(built.bytes.begin(), built.bytes.end()));
    }
    // Running inside the folder lets the scripts use bare file names. A player that hangs is ended
    // after 120 seconds with a nonzero status, so the caller's check against 0 fails instead of
    // blocking the suite. Every run overwrites script.txt and err.txt.
    int Play(const std::string& script) {
        folder_.Write("script.txt", script);
        const std::string command = "cd '" + folder_.path() +
                                    "' && timeout 120 '" SW_SWPLAYER
                                    "' --stacklogo --events script.txt logo.skx 2> err.txt";
        return std::system(command.c_str());
    }
    std::string File(const std::string& name) const { return swtest::TempFolder::Read(folder_ / name); }
    // Asks the shell, so that absence is a plain answer; Shot would record a failure for it.
    bool Exists(const std::string& name) const {
        const std::string command = "test -e '" + (folder_ / name) + "'";
        return std::system(command.c_str()) == 0;
    }
    // Alerts appear here as lines starting with "alert: ", which is how the tests learn what a
    // message box said.
    std::string Errors() const { return File("err.txt"); }
    // ASSERT macros cannot be used in a function that returns a value, so an unreadable picture is
    // recorded as a failure and the test goes on with whatever the image holds.
    Image Shot(const std::string& name) const {
        Image im;
        EXPECT_TRUE(png_picture::ReadPng(folder_ / name, &im)) << name;
        return im;
    }
    swtest::TempFolder folder_;
};

uint32_t Rgb(const Image& im, int x, int y) { return im.At(x, y); }

TEST_F(StackLogoEditor, ScreenShowsTheFrameAndTheMaximizedScriptWhichSavesWithLfEnds) {
    ASSERT_EQ(Play("wait 200\n"
                   "screen frame.png\n"
                   "menu File | Save As...\n"
                   "file workspace.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    const Image im = Shot("frame.png");
    // The frame at the screen's corner: its active caption, its menu strip,
    // then the script filling the client with its scroll bar at the right
    // and no caption of its own (maximized).
    EXPECT_EQ(Rgb(im, 100, 10), 0x000080u);
    EXPECT_EQ(Rgb(im, 300, 31), 0xC0C0C0u);
    EXPECT_EQ(Rgb(im, 300, 60), 0xFFFFFFu);
    // A script window that was not maximized could show its own navy caption at this height, just
    // under the menu strip.
    EXPECT_NE(Rgb(im, 300, 48), 0x000080u);
    // Counts grey pixels along one row instead of naming a column, so the bar may lie anywhere
    // from x 400 to 519.
    int scrollBar = 0;
    for (int x = 400; x < 520; ++x) scrollBar += Rgb(im, x, 200) == 0xC0C0C0u;
    EXPECT_GE(scrollBar, 10);
    // The workspace's procedure in it, drawn in black.
    int ink = 0;
    for (int y = 40; y < 200; ++y)
        for (int x = 4; x < 200; ++x) ink += Rgb(im, x, y) == 0;
    EXPECT_GT(ink, 50);
    const std::string saved = File("workspace.txt");
    EXPECT_NE(saved.find("TO GREET\nPRINT \"HELLO\nEND\n"), std::string::npos) << saved;
    // The search above would still pass if other lines kept their carriage returns; this rules
    // them out in the whole file.
    EXPECT_EQ(saved.find('\r'), std::string::npos);
}

// GREET is not defined here: it runs because the workspace was loaded with the stack.
TEST_F(StackLogoEditor, ATextWindowRunsItsLinesAndReadsTheNextTypedOne) {
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | New Text Window\n"
                   "type PRINT 3 + 4\n"
                   "key Enter\n"
                   "type GREET\n"
                   "key Enter\n"
                   "type PRINT READLIST\n"
                   "key Enter\n"
                   "type hello world\n"
                   "key Enter\n"
                   "menu File | Save As...\n"
                   "file console.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    const std::string console = File("console.txt");
    EXPECT_NE(console.find("PRINT 3 + 4\n7\n"), std::string::npos) << console;
    EXPECT_NE(console.find("GREET\nHELLO\n"), std::string::npos) << console;
    // The words appear twice: once as the line typed for READLIST, once as what PRINT made of it.
    EXPECT_NE(console.find("PRINT READLIST\nhello world\nhello world\n"), std::string::npos) << console;
}

TEST_F(StackLogoEditor, EditOpensAProcedureInAnEditWindow) {
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | New Text Window\n"
                   "type EDIT \"GREET\n"
                   "key Enter\n"
                   "menu File | Save As...\n"
                   "file greet.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    // The whole file is compared, so neither the workspace's empty lines nor the text window's own
    // line may slip in.
    EXPECT_EQ(File("greet.txt"), "TO GREET\nPRINT \"HELLO\nEND\n");
}

TEST_F(StackLogoEditor, ATurtleWindowDrawsFromItsCentre) {
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | New Turtle Window\n"
                   "menu File | New Text Window\n"
                   "menu Window | Tile\n"
                   "type FD 50\n"
                   "key Enter\n"
                   "wait 100\n"
                   "screen turtle.png\n"),
              0)
        << Errors();
    const Image im = Shot("turtle.png");
    // One black vertical line of 50 pixels in the white of the turtle window.
    int bestX = -1, bestTop = 0, bestLength = 0;
    // The margin of two columns keeps x - 2 and x + 2 inside the picture.
    for (int x = 2; x + 2 < im.width; ++x)
        for (int y = 0, run = 0; y < im.height; ++y) {
            // White two pixels away on both sides rules out wide black areas, yet still accepts a
            // line up to three pixels thick.
            const bool line = Rgb(im, x, y) == 0 && Rgb(im, x - 2, y) == 0xFFFFFFu && Rgb(im, x + 2, y) == 0xFFFFFFu;
            run = line ? run + 1 : 0;
            // A run of 50 that ends at y = 149 gives a top of 149 - 50 + 1 = 100. Only a longer
            // run replaces the best one, so the first of equals stays.
            if (run > bestLength) bestLength = run, bestX = x, bestTop = y - run + 1;
        }
    ASSERT_GE(bestX, 0);
    EXPECT_NEAR(bestLength, 50, 1);
    // It starts at the centre of the white client area around it.
    const int baseY = bestTop + bestLength;
    // The walks go out to the first pixel that is not white. They run two rows below the line's
    // foot and three columns to its left, so the line itself does not stop them.
    int left = bestX, right = bestX, top = baseY, bottom = baseY;
    while (left > 0 && Rgb(im, left - 1, baseY + 2) == 0xFFFFFFu) --left;
    while (right + 1 < im.width && Rgb(im, right + 1, baseY + 2) == 0xFFFFFFu) ++right;
    while (top > 0 && Rgb(im, bestX - 3, top - 1) == 0xFFFFFFu) --top;
    while (bottom + 1 < im.height && Rgb(im, bestX - 3, bottom + 1) == 0xFFFFFFu) ++bottom;
    // With left 10 and right 109 the area is 100 wide and its centre is (10 + 109 + 1) / 2 = 60.
    EXPECT_NEAR(bestX, (left + right + 1) / 2, 1);
    EXPECT_NEAR(baseY, (top + bottom + 1) / 2, 1);
}

// Close acts on the window just opened, and the typing that follows lands in the text window
// again.
TEST_F(StackLogoEditor, AFileOpenedAndClosedDefinesItsProcedures) {
    folder_.Write("double.txt", "TO DOUBLE :X\nOUTPUT :X * 2\nEND\n");
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | New Text Window\n"
                   "menu File | Open...\n"
                   "file double.txt\n"
                   "wait 100\n"
                   "menu File | Close\n"
                   "wait 100\n"
                   "type PRINT DOUBLE 21\n"
                   "key Enter\n"
                   "menu File | Save As...\n"
                   "file console.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    EXPECT_NE(File("console.txt").find("PRINT DOUBLE 21\n42\n"), std::string::npos) << File("console.txt");
    // Unchanged, it closed without a question.
    EXPECT_EQ(Errors().find("alert:"), std::string::npos) << Errors();
}

TEST_F(StackLogoEditor, AFileTooLargeToEditOpensCutAndSavesOnlyUnderANewName) {
    // Each line is 36 bytes, so the loop stops at 1112 lines or 40032 bytes, well over the 32767
    // that the copy must stay below.
    std::string big;
    while (big.size() < 40000) big += "MAKE \"ITEM [A LINE OF A LARGE FILE]\n";
    folder_.Write("big.txt", big);
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | Open...\n"
                   "file big.txt\n"
                   "answer OK\n"
                   "wait 100\n"
                   "key ctrl+s\n"
                   "file copy.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    EXPECT_NE(Errors().find("alert: The file is too large.  It will be truncated."), std::string::npos) << Errors();
    // Ctrl+S asked for a name instead of writing the cut text over the full file.
    EXPECT_EQ(File("big.txt"), big);
    const std::string copy = File("copy.txt");
    EXPECT_GT(copy.size(), 30000u);
    EXPECT_LT(copy.size(), 32767u);
    // The copy must be an exact beginning of the original: cut at the end, with nothing altered
    // before.
    EXPECT_EQ(big.compare(0, copy.size(), copy), 0);
}

TEST_F(StackLogoEditor, AModifiedEditWindowAsksToSaveBeforeItCloses) {
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | New Edit Window\n"
                   "type TO TRIPLE :X\n"
                   "key Enter\n"
                   "type OUTPUT :X * 3\n"
                   "key Enter\n"
                   "type END\n"
                   "menu File | Close\n"
                   "answer Yes\n"
                   "file triple.txt\n"
                   "wait 100\n"
                   "menu File | New Text Window\n"
                   "type PRINT TRIPLE 5\n"
                   "key Enter\n"
                   "menu File | Save As...\n"
                   "file console.txt\n"
                   "wait 100\n"),
              0)
        << Errors();
    EXPECT_NE(Errors().find("alert: Save the changes to Untitled.1?"), std::string::npos) << Errors();
    // No Enter follows END in the script, so the file has no final line feed.
    EXPECT_EQ(File("triple.txt"), "TO TRIPLE :X\nOUTPUT :X * 3\nEND");
    EXPECT_NE(File("console.txt").find("PRINT TRIPLE 5\n15\n"), std::string::npos) << File("console.txt");
}

TEST_F(StackLogoEditor, TheScriptChangedAndKeptAtExitIsSavedWithTheStack) {
    // Ctrl+End puts the new line after the existing text. Yes answers the editor's question at
    // exit, and the later Ctrl+S saves the stack that is read back.
    ASSERT_EQ(Play("wait 200\n"
                   "key ctrl+End\n"
                   "type MAKE \"SCORE 42\n"
                   "key Enter\n"
                   "menu File | Exit StackLogo\n"
                   "answer Yes\n"
                   "wait 100\n"
                   "key ctrl+s\n"
                   "wait 300\n"),
              0)
        << Errors();
    EXPECT_NE(Errors().find("alert: Keep the changes to Script in the workspace?"), std::string::npos) << Errors();
    const std::string stack = File("logo.skx");
    EXPECT_NE(stack.find("MAKE \"SCORE 42"), std::string::npos);
    EXPECT_NE(stack.find("TO GREET\rPRINT \"HELLO\rEND"), std::string::npos);
}

TEST_F(StackLogoEditor, AWorkspaceTooLargeForTheScriptWindowIsKeptWhole) {
    std::string workspace;
    // Numbering the variables makes every statement unique, so the last one can be told from the
    // rest. The loop ends at V2936 with 40008 bytes.
    for (int i = 0; workspace.size() < 40000; ++i) workspace += "MAKE \"V" + std::to_string(i) + " " + "1\r";
    WriteStack(workspace);
    ASSERT_EQ(Play("wait 200\n"
                   "menu File | Exit StackLogo\n"
                   "wait 100\n"
                   "key ctrl+s\n"
                   "wait 300\n"),
              0)
        << Errors();
    EXPECT_NE(Errors().find("alert: The workspace is too large to edit all at once."), std::string::npos) << Errors();
    const std::string stack = File("logo.skx");
    EXPECT_NE(stack.find("MAKE \"V0 1\r"), std::string::npos);
    // Counts up while the next number is present. The space after the number keeps V1 from
    // matching V10.
    int lastIndex = 0;
    while (workspace.find("MAKE \"V" + std::to_string(lastIndex + 1) + " ") != std::string::npos) ++lastIndex;
    // The last statement lies beyond what the window can hold, so finding it shows that the tail
    // was not cut off.
    EXPECT_NE(stack.find("MAKE \"V" + std::to_string(lastIndex) + " 1\r"), std::string::npos);
}

// The player says goodbye for three seconds, then both windows are gone and
// the run ends before the script does.
TEST_F(StackLogoEditor, ClosingThePlayerWhileTheEditorIsOpenEndsBoth) {
    ASSERT_EQ(Play("wait 200\n"
                   "click 400 300\n"
                   "key alt+F4\n"
                   "wait 4000\n"
                   "screen after.png\n"
                   "wait 100\n"),
              0)
        << Errors();
    // The picture was due after four seconds, longer than the goodbye, so its absence shows that
    // the script was cut short. The zero status checked above rules out an end by the timeout.
    EXPECT_FALSE(Exists("after.png"));
}

}  // namespace
