/*
 * Drives the open, save and missing-file dialogs with queued answers, and checks what each dialog
 * was shown, the slot it filled and the alerts it raised. A test fills the file slots, pushes the
 * answers it needs and then makes the call; an empty answer or an empty queue counts as a cancel.
 * A second fixture adds more drives and a stored reference for the search that comes before the
 * dialog.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_fixture.h"
#include "string_ids.h"

namespace {

using namespace filetest;
using swtest::TempFolder;
using win::headless::FileDialogLog;
using win::headless::PushFileDialogAnswer;

using FileDialogsTest = FileSlotsTest;

// A filter is a list of label and pattern pairs, each part ended by a zero. The empty string that
// closes the list comes from the literal's own final zero.
const char kTextFilter[] = "Text Files (*.txt)\0*.txt\0";

TEST_F(FileDialogsTest, OpenDialogFillsTheSlot) {
    Put(3, "C:\\docs\\old.txt", "old.txt");
    gFileSlots[3].filterIndex = 2;
    std::string title(70, 't');
    PushFileDialogAnswer(("C:\\docs\\" + title + ".txt").c_str());
    FileDialogRequest request;
    request.promptId = kStrSelectATextFile;
    request.filter = kTextFilter;
    request.slot = 3;
    ASSERT_EQ(GetFileDialog(0, &request), 1);
    EXPECT_EQ(Path(3), "C:\\docs\\" + title + ".txt");
    EXPECT_EQ(Name(3), std::string(63, 't'));  // a 70-character title keeps its first 63
    EXPECT_EQ(request.type, 11);
    ASSERT_EQ(FileDialogLog().size(), 1u);
    const auto& shown = FileDialogLog()[0];
    EXPECT_EQ(shown.title, "Please select a text file");
    EXPECT_EQ(shown.initialDir, "C:\\docs");
    EXPECT_EQ(shown.filterIndex, 2u);

    // Cancelled: the slot stays as it was.
    PushFileDialogAnswer("");
    // The pick accepted above overwrote slot 3, so it is filled again to show that a cancel
    // changes neither path nor name.
    Put(3, "C:\\docs\\old.txt", "old.txt");
    EXPECT_EQ(GetFileDialog(0, &request), 0);
    EXPECT_EQ(Path(3), "C:\\docs\\old.txt");
    EXPECT_EQ(Name(3), "old.txt");
}

TEST_F(FileDialogsTest, FindPromptsCarryTheFileName) {
    Put(0, "C:\\st\\dog.bmp", "dog.bmp");
    FileDialogRequest request;
    request.promptId = kStrFindThePicture;
    request.filter = "Pictures\0*.bmp\0";
    request.slot = 0;
    EXPECT_EQ(GetFileDialog(0, &request), 0);
    ASSERT_EQ(FileDialogLog().size(), 1u);
    EXPECT_EQ(FileDialogLog()[0].title, "Please find the picture named: dog.bmp");
}

TEST_F(FileDialogsTest, SuggestedNamesCountUpAndWrapAfter99) {
    std::vector<std::string> offered;
    // The number goes up each time a name is offered, even if the dialog is cancelled, so the
    // hundredth offer is 01 again.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(PutFileDialog(0, kSavePicture, nullptr, 0), 0);  // cancelled
        offered.push_back(FileDialogLog().back().initialFile);
    }
    EXPECT_EQ(offered[0], "Pict01.BMP");
    EXPECT_EQ(offered[3], "Pict04.BMP");
    EXPECT_EQ(offered[98], "Pict99.BMP");
    EXPECT_EQ(offered[99], "Pict01.BMP");
    PutFileDialog(0, kSaveText, nullptr, 0);
    EXPECT_EQ(FileDialogLog().back().initialFile, "Text01.TXT");
    EXPECT_EQ(FileDialogLog().back().title, "Please name this Text file");
    EXPECT_EQ(FileDialogLog().back().filter, "Text Files|*.txt|");
    SetStackName("My.Stack.skx");
    PutFileDialog(0, kSaveStack, nullptr, 0);
    EXPECT_EQ(FileDialogLog().back().initialFile, "My.Stack");
    PutFileDialog(0, kSaveMovie, nullptr, 0);
    EXPECT_EQ(FileDialogLog().back().initialFile, "Untitled");
    EXPECT_EQ(FileDialogLog().back().initialDir, "C:\\sw\\Movies");
}

TEST_F(FileDialogsTest, SaveDialogJudgesTheNameAsTyped) {
    disk.MakeFolder("out");
    struct Case {
        int kind;
        const char* typed;
        std::vector<int> alerts;  // refusals, in order
        const char* saved;        // the path that is finally accepted
    };
    // The extension decides the outcome. A matching one is kept as typed, a missing one or a bare
    // final dot becomes the kind's own, and an unfamiliar one stays in front of it, so a.b turns
    // into a.b.TXT. A sound refuses .aif, and the kinds other than a stack refuse .skx.
    const Case cases[] = {
        {kSaveSound, "C:\\out\\tune.aif", {kStrSoundsOnlyAsWav}, "C:\\out\\tune.WAV"},
        {kSaveSound, "C:\\out\\tune", {}, "C:\\out\\tune.WAV"},
        {kSaveSound, "C:\\out\\tune.wav", {}, "C:\\out\\tune.wav"},
        {kSaveSound, "C:\\out\\tune.", {}, "C:\\out\\tune.WAV"},
        {kSaveText, "C:\\out\\notes.skx", {kStrCannotSaveOverStack}, "C:\\out\\tune.TXT"},
        {kSaveText, "C:\\out\\notes.SkX", {kStrCannotSaveOverStack}, "C:\\out\\tune.TXT"},
        {kSavePicture, "C:\\out\\p.SKX", {kStrCannotSaveOverStack}, "C:\\out\\tune.BMP"},
        {kSaveSound, "C:\\out\\s.skx", {kStrCannotSaveOverStack}, "C:\\out\\tune.WAV"},
        {kSaveStack, "C:\\out\\home.skx", {}, "C:\\out\\home.skx"},
        {kSaveStack, "C:\\out\\home", {}, "C:\\out\\home.SKX"},
        {kSaveText, "C:\\out\\a.b", {}, "C:\\out\\a.b.TXT"},
    };
    for (const Case& c : cases) {
        gAlerts.clear();
        PushFileDialogAnswer(c.typed);
        // A refusal shows the dialog again, so a case with an alert needs a second answer, which
        // then takes the extension of its kind.
        if (!c.alerts.empty()) PushFileDialogAnswer("C:\\out\\tune");
        char full[300] = "junk";
        ASSERT_EQ(PutFileDialog(0, c.kind, full, sizeof full), 1) << c.typed;
        EXPECT_EQ(gAlerts, c.alerts) << c.typed;
        EXPECT_STREQ(full, c.saved) << c.typed;
    }
    // Slot 2 holds the last sound accepted, from the s.skx case; the stack and text saves after it
    // did not touch it.
    EXPECT_EQ(Path(2), "C:\\out\\tune.WAV");
    EXPECT_EQ(Name(2), "tune.WAV");
}

TEST_F(FileDialogsTest, SaveDialogAsksBeforeReplacing) {
    disk.Write("out/tune.wav", "old");
    gAlertAnswer = 2;  // "No"
    // TUNE gets its .WAV first and the check on disk ignores letter case, so it meets the existing
    // tune.wav. Answering no brings the dialog back for the second name.
    PushFileDialogAnswer("C:\\out\\TUNE");
    PushFileDialogAnswer("C:\\out\\fresh");
    char full[300];
    ASSERT_EQ(PutFileDialog(0, kSaveSound, full, sizeof full), 1);
    EXPECT_EQ(gAlerts, std::vector<int>{kStrReplaceExistingFile});
    EXPECT_STREQ(full, "C:\\out\\fresh.WAV");
    gAlerts.clear();
    gAlertAnswer = 1;  // "Yes"
    PushFileDialogAnswer("C:\\out\\tune.wav");
    ASSERT_EQ(PutFileDialog(0, kSaveSound, full, sizeof full), 1);
    EXPECT_EQ(gAlerts, std::vector<int>{kStrReplaceExistingFile});
    EXPECT_TRUE(ConfirmReplace(0, "C:\\out\\none.wav"));
}

TEST_F(FileDialogsTest, SaveDialogRefusesANameThatCannotTakeItsExtension) {
    std::string typed = "C:\\" + std::string(255, 'n');  // 258 characters: no room for ".WAV"
    PushFileDialogAnswer(typed.c_str());
    char full[8];
    EXPECT_EQ(PutFileDialog(0, kSaveSound, full, sizeof full), 0);
    EXPECT_EQ(gAlerts, std::vector<int>{kStrNameNotAllowed});
    PushFileDialogAnswer("C:\\a\\long-name.wav");
    // The result is still 1 when the caller's buffer is too small, so a caller has to check for an
    // empty string as well.
    ASSERT_EQ(PutFileDialog(0, kSaveSound, full, sizeof full), 1);
    EXPECT_EQ(std::string(full, sizeof full), std::string(8, '\0'));  // cleared, too long to give
}

// Prepares the search for a lost picture: slot 1 holds the stack C:\st\a.skx and slot 5 the
// reference D:\old\pics\dog.bmp. The drive loop leaves out C because the base fixture has already
// mapped it to the whole temporary folder.
class MissingFileTest : public FileSlotsTest {
protected:
    void SetUp() override {
        FileSlotsTest::SetUp();
        for (char d : std::string("ABDEFGHI")) {
            disk.MakeFolder(std::string("drive") + d);
            win::SetDriveRoot(d, (disk / (std::string("drive") + d)).c_str());
        }
        disk.MakeFolder("st");
        Put(1, "C:\\st\\a.skx", "a.skx");
        Put(5, "D:\\old\\pics\\dog.bmp", "dog.bmp");
        request.promptId = kStrFindThePicture;
        request.filter = "Pictures\0*.bmp\0";
        request.slot = 5;
    }
    FileDialogRequest request;
};

TEST_F(MissingFileTest, SearchOrderNearTheStackThenOnOtherDrives) {
    win::testing::RecordAttributeQueries(true);
    EXPECT_EQ(FindMissingFile(&request, 4, 1), 0);  // the dialog is cancelled
    const std::vector<std::string>& looked = win::testing::AttributeQueries();
    // The reference's tail grows by one folder at a time, from dog.bmp to old\pics\dog.bmp, first
    // below the stack's folder and then below its parent. Next come the recorded path and the same
    // path on the other drives. The parent is the root of C here, which is why C:\old\pics\dog.bmp
    // is asked for twice.
    const std::vector<std::string> expected = {
        "C:\\st\\dog.bmp",        "C:\\st\\pics\\dog.bmp",  "C:\\st\\old\\pics\\dog.bmp", "C:\\dog.bmp",
        "C:\\pics\\dog.bmp",      "C:\\old\\pics\\dog.bmp", "D:\\old\\pics\\dog.bmp",     "C:\\old\\pics\\dog.bmp",
        "A:\\old\\pics\\dog.bmp", "B:\\old\\pics\\dog.bmp", "E:\\old\\pics\\dog.bmp",     "F:\\old\\pics\\dog.bmp",
        "G:\\old\\pics\\dog.bmp", "H:\\old\\pics\\dog.bmp", "I:\\old\\pics\\dog.bmp",
    };
    EXPECT_EQ(looked, expected);
    ASSERT_EQ(FileDialogLog().size(), 1u);
    EXPECT_EQ(FileDialogLog()[0].title, "Please find the picture named: dog.bmp");
    EXPECT_EQ(FileDialogLog()[0].initialDir, "C:\\st");
    // A failed search leaves the request on slot 0, loaded with the stack's folder and the wanted
    // name for the dialog. Set the slot again before reusing the request.
    EXPECT_EQ(request.slot, 0);
    EXPECT_EQ(Path(0), "C:\\st\\dog.bmp");
}

TEST_F(MissingFileTest, TheNearestTailWins) {
    disk.Write("st/old/pics/dog.bmp");
    disk.Write("st/pics/Dog.BMP");
    Put(4, "", "");
    // The tail pics\dog.bmp is tried before old\pics\dog.bmp. The path found keeps the reference's
    // spelling, not the Dog.BMP on disk.
    ASSERT_EQ(FindMissingFile(&request, 4, 1), 1);
    EXPECT_EQ(Path(4), "C:\\st\\pics\\dog.bmp");
    EXPECT_EQ(Name(4), "dog.bmp");
    EXPECT_TRUE(FileDialogLog().empty());
    // Without the near search the stack's folder is not looked at.
    Put(5, "D:\\old\\pics\\dog.bmp", "dog.bmp");
    EXPECT_EQ(FindMissingFile(&request, 4, 0), 0);
}

TEST_F(MissingFileTest, FilesOutsideTheStacksFoldersAreNotTakenWithoutAsking) {
    disk.Write("dog.bmp");                  // C:\dog.bmp, the stack's parent folder
    disk.Write("driveD/old/pics/dog.bmp");  // where the reference says
    // Both files are on the search route, but neither lies in the stack's folder or a media
    // folder, so the dialog appears and, with no answer queued, is cancelled.
    ASSERT_EQ(FindMissingFile(&request, 4, 1), 0);
    EXPECT_EQ(FileDialogLog().size(), 1u);
    // The user may pick it.
    PushFileDialogAnswer("C:\\dog.bmp");
    request.slot = 5;
    ASSERT_EQ(FindMissingFile(&request, 4, 1), 1);
    EXPECT_EQ(Path(4), "C:\\dog.bmp");
}

TEST_F(MissingFileTest, SameFolderOnAnotherDrive) {
    disk.Write("sw/SWArt/dog.bmp");
    Put(5, "D:\\sw\\SWArt\\dog.bmp", "dog.bmp");
    gFileSlots[5].refWord = 7;
    // C:\sw\SWArt is a media folder beside the library, so a match there is taken without a
    // dialog.
    ASSERT_EQ(FindMissingFile(&request, 4, 0), 1);
    EXPECT_EQ(Path(4), "C:\\sw\\SWArt\\dog.bmp");
    EXPECT_EQ(gFileSlots[4].refWord, 7);  // the whole slot was copied
    disk.Write("st/here.bmp");
    Put(5, "C:\\st\\here.bmp", "here.bmp");
    ASSERT_EQ(FindMissingFile(&request, 4, 0), 1);
    EXPECT_EQ(Path(4), "C:\\st\\here.bmp");
}

TEST_F(FileDialogsTest, ImportTextFile) {
    disk.Write("docs/a.txt", "hello");
    PushFileDialogAnswer("C:\\docs\\a.txt");
    Handle h = 0;
    ASSERT_EQ(ImportTextFile(&h), 1);
    EXPECT_EQ(GetHandlSize(h), 5u);
    DisposeHandle(h);
    EXPECT_EQ(FileDialogLog().back().title, "Please select a text file");
    EXPECT_EQ(FileDialogLog().back().filter, "Text Files (*.txt)|*.txt|");

    PushFileDialogAnswer("C:\\docs\\a.txt");
    // Capping memory at what is already in use makes the next allocation fail, after the file has
    // been picked.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse());
    EXPECT_EQ(ImportTextFile(&h), 0);
    EXPECT_EQ(h, 0u);
    EXPECT_EQ(gAlerts, std::vector<int>{kStrNotEnoughMemory});
}

TEST_F(FileDialogsTest, StackDialogStartsInTheScratchSlot) {
    PushFileDialogAnswer("C:\\st\\Home");
    ASSERT_EQ(GetStackFileDialog(0), 1);
    EXPECT_EQ(Path(0), "C:\\st\\Home.skx");  // the filter's extension
    EXPECT_EQ(FileDialogLog().back().title, "Please select a stack");
    EXPECT_EQ(FileDialogLog().back().filter, "Stacks (*.SKX)|*.skx|");
}

}  // namespace
