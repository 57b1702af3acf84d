/*
 * Checks what LaunchApplication asks the user, which program then runs with which arguments, and
 * whether the player window is told to close. A test puts the program's path in file slot 9, the
 * document's in slot 15, or just one of them, and queues its alert answers with Answer before
 * launching, since alerts are answered while the launch runs. The program is a real shell script
 * that leaves argv.txt beside itself, which StartedWith reads back. Closing shows as WM_CLOSE in
 * gPlayerWindow's queue, which ClosesPosted empties. Slots, window and XDG_DATA_HOME belong to the
 * whole process, so the fixture sets them for each test.
 */
#include "media/launch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/alerts.h"
#include "host/file_dialogs.h"
#include "host/file_slots.h"
#include "host/handles.h"
#include "host/player_globals.h"
#include "platform/win/system/files.h"
#include "platform/win/headless/headless.h"
#include "platform/win/headless/headless_files.h"
#include "platform/win/system/shell.h"
#include "platform/win/controls/controls.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/windows/messages.h"
#include "platform/win/windows/window.h"
#include "host/file_fixture.h"
#include "support/temp_folder.h"

using swtest::TempFolder;

namespace {

// Control ids in the alert's dialog: Answer sends BM_CLICK to the control with the given id.
constexpr int kYes = 52;
constexpr int kNo = 53;

// A program that writes how it was started beside itself: the argument
// count, its working folder, then each argument in brackets.
const char* kArgvScript =
    "#!/bin/sh\n"
    "out=\"$(dirname \"$0\")/argv.txt\"\n"
    "{ echo \"$#\"; pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > \"$out\"\n";

// Leaves each message to the default handling. A WM_CLOSE dispatched here would destroy the
// window, but ClosesPosted takes it from the queue without dispatching, so one window lasts
// through the loops of a test.
win::LRESULT PlainProc(win::HWND w, win::UINT m, win::WPARAM wp, win::LPARAM lp) {
    return win::DefWindowProc(w, m, wp, lp);
}

// Drive C: on a fresh folder, the stack at C:\stack\demo.skx, a player
// window, and the desktop's answers from a stand-in query program.
class Launch : public filetest::FileSlotsTest {
protected:
    std::vector<std::string> alerts;  // the texts of the alerts shown, in order
    std::string savedDataHome;
    bool hadDataHome = false;

    void SetUp() override {
        // Windows, scripted dialogs and alert globals outlive a single test, so they are cleared
        // before this one builds its own. An answer left over in the script would otherwise be
        // given to the wrong question.
        win::testing::ResetWindowSystem();
        win::headless::ClearScript();
        FileSlotsTest::SetUp();
        FreeAlertList();
        gAdvancedUser = 0;
        gAlertText = nullptr;
        win::WNDCLASS wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "LaunchTestPlayer";
        win::RegisterClass(&wc);
        // The window has to exist before a launch, because the close is looked for in its queue.
        gPlayerWindow = win::CreateWindowEx(0, "LaunchTestPlayer", "", win::WS_POPUP, 0, 0, 512, 342, 0, 0, 0, nullptr);
        disk.Write("stack/demo.skx", "stack");
        // Slot 1 holds the running stack. Its folder, C:\stack, is also where a program missing
        // from its stored path is found.
        Put(1, "C:\\stack\\demo.skx", "demo.skx");
        // As the button's actions leave them for a launch without either.
        Put(9, "");
        Put(15, "");
        // The old value is copied into a string because setenv may invalidate the pointer getenv
        // returned. The flag keeps an unset variable apart from one set to an empty value, so that
        // TearDown can unset it again.
        if (const char* h = std::getenv("XDG_DATA_HOME")) {
            hadDataHome = true;
            savedDataHome = h;
        }
        // Points the lookup of desktop entries at the test's own share/applications, where
        // DesktopEntry writes, and not at the entries of whoever runs the tests.
        setenv("XDG_DATA_HOME", (disk / "share").c_str(), 1);
        win::testing::SetMimeQueryProgram(MimeScript().c_str());
    }

    void TearDown() override {
        // The started scripts run on their own and write into the test's folder, so they must have
        // ended before the fixture is taken down.
        win::testing::WaitForStartedPrograms();
        win::testing::SetMimeQueryProgram(nullptr);
        if (hadDataHome)
            setenv("XDG_DATA_HOME", savedDataHome.c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
        FreeAlertList();
        gPlayerWindow = 0;
        FileSlotsTest::TearDown();
        win::headless::ClearScript();
        win::testing::ResetWindowSystem();
    }

    // A slot naming a path, by the path's file name.
    static void PutPath(int slot, const std::string& path) {
        // The slot keeps the bare file name next to the path. For C:\stack\tools\show.sh the name
        // is show.sh.
        char name[kSlotPathSize];
        GetPathFileName(path.c_str(), name);
        Put(slot, path, name);
    }

    std::string Program(const std::string& relative, const std::string& text = kArgvScript) {
        std::string path = disk.Write(relative, text);
        chmod(path.c_str(), 0755);
        return path;
    }

    // The desktop's answers: .swt files are text/x-swtest, opened by
    // swtest-viewer.desktop; every other type has no default application.
    std::string MimeScript() {
        // The script is called as "query filetype FILE" or "query default TYPE", so $2 selects the
        // question and $3 is its subject. The closing exit 0 matters: for a type without a default
        // the bracket test fails, and the script would otherwise end with that failure instead of
        // with an empty answer.
        return Program("bin/xdg-mime",
                       "#!/bin/sh\n"
                       "case \"$2\" in\n"
                       "filetype) case \"$3\" in *.swt) echo text/x-swtest;; *) echo application/x-other;; esac;;\n"
                       "default) [ \"$3\" = text/x-swtest ] && echo swtest-viewer.desktop;;\n"
                       "esac\n"
                       "exit 0\n");
    }

    // The exec text goes into the entry unchanged, so quotes and field codes such as %f are up to
    // the caller.
    void DesktopEntry(const std::string& exec) {
        disk.Write("share/applications/swtest-viewer.desktop",
                   "[Desktop Entry]\nType=Application\nName=Viewer\nExec=" + exec + "\n");
    }

    // The next alert is read and answered with the button id (0: left to the
    // headless user, who presses Enter on the default).
    void Answer(int button) {
        // One call covers one alert, in the order they come up: a test expecting a question and
        // then a failure notice calls this twice. The text is read before the click, since the
        // click ends the dialog.
        win::headless::PushDialogScript("DOGIEHELP", [this, button](win::HWND dlg) {
            char text[1000];
            win::GetDlgItemText(dlg, 51, text, sizeof text);
            alerts.push_back(text);
            if (button) win::SendDlgItemMessage(dlg, button, win::BM_CLICK, 0, 0);
        });
    }

    // What the started program wrote, once it has ended.
    std::vector<std::string> StartedWith(const std::string& programFolder) {
        // Waiting first avoids reading a file that is still being written. No argv.txt gives an
        // empty list, which the tests take to mean that nothing ran. The folder must end in a
        // slash, as the file name is appended directly.
        win::testing::WaitForStartedPrograms();
        std::vector<std::string> lines;
        std::string text =
            TempFolder::Exists(programFolder + "argv.txt") ? TempFolder::Read(programFolder + "argv.txt") : "";
        size_t start = 0;
        // Splits at line feeds: "0\n/x\n" gives "0" and "/x", with no empty line after the last
        // feed. A last line without a feed is still kept.
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

    // Counts the closes posted since the last call. PM_REMOVE takes each one out, which both ends
    // the loop and lets the next round start from zero.
    int ClosesPosted() {
        int n = 0;
        win::MSG m;
        while (win::PeekMessage(&m, gPlayerWindow, win::WM_CLOSE, win::WM_CLOSE, win::PM_REMOVE)) ++n;
        return n;
    }
};

TEST_F(Launch, TheProgramStartsOnlyWhenTheUserSaysYes) {
    Program("stack/tools/show.sh");
    disk.Write("stack/picture.swt", "x");
    // Yes comes last, so the two refusals are checked before any round has started the script.
    for (int answer : {kNo, 0, kYes}) {
        SCOPED_TRACE(answer);
        // Without this, argv.txt from an earlier round or run could pass for a start in this one.
        std::remove((disk / "stack/tools/argv.txt").c_str());
        alerts.clear();
        // Filled anew in each round because a launch can write to the slots, as it does to slot 9
        // when it looks up a default application.
        PutPath(9, "C:\\stack\\tools\\show.sh");
        PutPath(15, "C:\\stack\\picture.swt");
        Answer(answer);
        LaunchApplication(kLaunchClosesPlayer);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find("C:\\stack\\tools\\show.sh"), std::string::npos) << alerts[0];
        EXPECT_NE(alerts[0].find("C:\\stack\\picture.swt"), std::string::npos) << alerts[0];
        auto lines = StartedWith(disk / "stack/tools/");
        if (answer == kYes) {
            ASSERT_EQ(lines.size(), 3u);
            EXPECT_EQ(lines[0], "1");
            // pwd prints no slash at the end while the expected folder has one, so it is added
            // before comparing. The program's own folder must be its working folder.
            EXPECT_EQ(lines[1] + "/", disk / "stack/tools/");
            EXPECT_EQ(lines[2], "[" + (disk / "stack/picture.swt") + "]");
            EXPECT_EQ(ClosesPosted(), 1);
        } else {
            // No, and Enter on its default.
            EXPECT_TRUE(lines.empty());
            EXPECT_EQ(ClosesPosted(), 0);
        }
    }
}

TEST_F(Launch, HeadlessWithoutAnAnswerNothingStarts) {
    Program("stack/tools/show.sh");
    PutPath(9, "C:\\stack\\tools\\show.sh");
    LaunchApplication(kLaunchClosesPlayer);
    // No answer is queued here, so alerts stays empty and the dialog log has to show that the
    // question was asked.
    ASSERT_EQ(win::headless::DialogLog().size(), 1u);
    EXPECT_TRUE(StartedWith(disk / "stack/tools/").empty());
    EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(Launch, AProgramWithoutADocumentGetsNoArgument) {
    Program("stack/tools/show.sh");
    PutPath(9, "C:\\stack\\tools\\show.sh");
    Answer(kYes);
    LaunchApplication(0);
    auto lines = StartedWith(disk / "stack/tools/");
    // Just the count and the working folder: with no arguments the script's loop prints nothing.
    // An empty slot 15 must not turn into an empty argument, which would give "1" and "[]".
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "0");
    EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(Launch, ADocumentNameReachesTheProgramAsOneArgumentWhateverItHolds) {
    Program("stack/my tools/show it.sh");
    // Passed through a shell, this name would split at its blanks, run touch and id, and redirect
    // into out.txt. The script's working folder is its own folder, so the stray files pwned and
    // out.txt are looked for there.
    const std::string name = "a doc; $(touch pwned) && `id` | 'q' \"x\" * > out.txt";
    disk.Write("stack/docs/" + name, "x");
    PutPath(9, "C:\\stack\\my tools\\show it.sh");
    PutPath(15, "C:\\stack\\docs\\" + name);
    Answer(kYes);
    LaunchApplication(0);
    auto lines = StartedWith(disk / "stack/my tools/");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1");
    EXPECT_EQ(lines[2], "[" + (disk / ("stack/docs/" + name)) + "]");
    EXPECT_FALSE(TempFolder::Exists(disk / "stack/my tools/pwned"));
    EXPECT_FALSE(TempFolder::Exists(disk / "stack/my tools/out.txt"));
}

TEST_F(Launch, TheDocumentsDefaultApplicationIsFoundAndStarted) {
    std::string viewer = Program("apps/viewer/view.sh");
    // The path is quoted in the Exec line, and %f marks where the document goes. The argument
    // checked below is the document's host path, so neither the quotes nor the code may reach the
    // program.
    DesktopEntry("\"" + viewer + "\" %f");
    disk.Write("stack/picture.swt", "x");
    PutPath(15, "C:\\stack\\picture.swt");
    Answer(kYes);
    LaunchApplication(kLaunchClosesPlayer);
    // Asked before the program is looked up, the question names the document.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].find("Program: the program your computer opens the document with\nDocument: "
                             "C:\\stack\\picture.swt"),
              std::string::npos)
        << alerts[0];
    // The program found is stored back in slot 9 as a drive path: apps/viewer/view.sh under the
    // test's folder becomes C:\apps\viewer\view.sh.
    EXPECT_STREQ(gFileSlots[9].path, "C:\\apps\\viewer\\view.sh");
    auto lines = StartedWith(disk / "apps/viewer/");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "[" + (disk / "stack/picture.swt") + "]");
    EXPECT_EQ(ClosesPosted(), 1);
}

TEST_F(Launch, NoDefaultApplicationIsSaidAndStartsNothing) {
    // Each case breaks one link in the chain from document to type to desktop entry to program.
    // Where the program is not the broken link, as in the first and last case, Exec names
    // /bin/true, so that a wrong lookup would start something and be noticed.
    struct Case {
        const char* why;
        const char* document;
        const char* exec;  // the desktop entry's Exec line, null for no entry
        const char* mimeProgram;
    } cases[] = {
        {"a type without a default", "stack\\notes.abc", "/bin/true", nullptr},
        {"a default without its desktop file", "stack\\picture.swt", nullptr, nullptr},
        {"a desktop file naming no program there", "stack\\picture.swt", "/nonexistent/viewer %f", nullptr},
        {"a desktop file whose program is a field code", "stack\\picture.swt", "%f", nullptr},
        {"no query program", "stack\\picture.swt", "/bin/true", "/nonexistent/xdg-mime"},
    };
    disk.Write("stack/notes.abc", "x");
    disk.Write("stack/picture.swt", "x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // An entry left by the case before would supply the program that this case needs to be
        // absent.
        std::remove((disk / "share/applications/swtest-viewer.desktop").c_str());
        if (c.exec) DesktopEntry(c.exec);
        if (c.mimeProgram) win::testing::SetMimeQueryProgram(c.mimeProgram);
        alerts.clear();
        Put(9, "");
        PutPath(15, std::string("C:\\") + c.document);
        // Yes to the question, then Enter on the failure notice.
        Answer(kYes);
        Answer(0);
        LaunchApplication(kLaunchClosesPlayer);
        ASSERT_EQ(alerts.size(), 2u);
        EXPECT_EQ(alerts[1], "Sorry, I was not able to launch the requested application.");
        EXPECT_EQ(ClosesPosted(), 0);
        win::testing::SetMimeQueryProgram(MimeScript().c_str());
    }
}

TEST_F(Launch, TheDesktopsHelpersDoNotRunOnTheDocumentBeforeTheUserSaysYes) {
    // A query program that notes each time it runs.
    const std::string noted = disk / "queried.txt";
    // The script notes its arguments but prints no type. After a Yes the lookup therefore fails,
    // and a second alert needs its answer.
    win::testing::SetMimeQueryProgram(
        Program("bin/noting-xdg-mime", "#!/bin/sh\necho \"$@\" >> '" + noted + "'\nexit 0\n").c_str());
    disk.Write("stack/picture.swt", "x");
    for (int answer : {kNo, 0}) {
        SCOPED_TRACE(answer);
        alerts.clear();
        Put(9, "");
        PutPath(15, "C:\\stack\\picture.swt");
        Answer(answer);
        LaunchApplication(0);
        EXPECT_EQ(alerts.size(), 1u);
        EXPECT_FALSE(TempFolder::Exists(noted));
    }
    // The counterpart to the loop: once the user agrees, the same script does run, which shows
    // that the missing note above was not due to a script that could never write it.
    Put(9, "");
    PutPath(15, "C:\\stack\\picture.swt");
    Answer(kYes);
    Answer(0);
    LaunchApplication(0);
    EXPECT_TRUE(TempFolder::Exists(noted));
}

TEST_F(Launch, TheQuestionShowsWhereThePathsReallyLeadLineByLine) {
    Program("stack/tools/show.sh");
    // Written out raw, this name would put a false "Program" line into the question. The line feed
    // and the carriage return each come out as a question mark.
    const std::string tricky = "a\nProgram - calc.exe\rb.txt";
    disk.Write("stack/" + tricky, "x");
    disk.Write("elsewhere/secret.swt", "x");
    PutPath(9, "C:\\stack\\tools\\..\\tools\\show.sh");
    PutPath(15, "C:\\stack\\" + tricky);
    Answer(kNo);
    LaunchApplication(0);
    ASSERT_EQ(alerts.size(), 1u);
    // The name's line breaks show as marks: the question keeps its four lines.
    EXPECT_EQ(std::count(alerts[0].begin(), alerts[0].end(), '\n'), 3) << alerts[0];
    EXPECT_NE(alerts[0].find("Program: C:\\stack\\tools\\show.sh\n"), std::string::npos) << alerts[0];
    EXPECT_NE(alerts[0].find("a?Program - calc.exe?b.txt"), std::string::npos) << alerts[0];
    // A climb shows where it ends, and a long path is cut in its middle:
    // both its ends show.
    const std::string deep(80, 'e');
    disk.Write("stack/" + deep + "/doc.swt", "x");
    // The folder has to exist for the ".." after it to have something to climb out of.
    disk.MakeFolder("stack/" + std::string(70, 'd'));
    // The first path has 94 characters but resolves to the 20 of C:\stack\picture.swt and is shown
    // whole, so resolving comes before cutting. The second has 97 and is cut to 60: the first 28,
    // three dots and the last 29.
    for (const auto& [document, shown] :
         {std::pair<std::string, std::string>{"C:\\stack\\" + std::string(70, 'd') + "\\..\\picture.swt",
                                              "Document: C:\\stack\\picture.swt\n"},
          {"C:\\stack\\" + deep + "\\doc.swt",
           "Document: C:\\stack\\" + std::string(19, 'e') + "..." + std::string(21, 'e') + "\\doc.swt\n"}}) {
        disk.Write("stack/picture.swt", "x");
        alerts.clear();
        PutPath(9, "C:\\stack\\tools\\show.sh");
        PutPath(15, document);
        Answer(kNo);
        LaunchApplication(0);
        ASSERT_EQ(alerts.size(), 1u);
        EXPECT_NE(alerts[0].find(shown), std::string::npos) << alerts[0];
    }
}

TEST_F(Launch, AMissingProgramIsSearchedThenAskedForAndNothingStarts) {
    // Neither this path nor C:\stack holds a gone.sh, so the search fails and the user is asked to
    // point to the program. No file is chosen here, and the launch ends quietly.
    PutPath(9, "C:\\elsewhere\\gone.sh");
    LaunchApplication(kLaunchClosesPlayer);
    const auto& dialogs = win::headless::FileDialogLog();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_NE(dialogs[0].title.find("Please find the application: "), std::string::npos) << dialogs[0].title;
    EXPECT_EQ(dialogs[0].filter, "Applications (*.exe)|*.exe|");
    EXPECT_TRUE(win::headless::DialogLog().empty());  // neither asked nor told
    EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(Launch, AProgramMovedBesideTheStackIsFound) {
    Program("stack/show.sh");
    // The stored folder does not exist; only the name show.sh matches the file beside the stack.
    PutPath(9, "C:\\old place\\show.sh");
    Answer(kYes);
    LaunchApplication(0);
    EXPECT_TRUE(win::headless::FileDialogLog().empty());
    EXPECT_EQ(StartedWith(disk / "stack/").size(), 2u);
}

TEST_F(Launch, AProgramThatCannotStartIsSaidAndDoesNotClose) {
    std::string path = disk.Write("stack/tools/plain.sh", kArgvScript);  // not executable
    // The file exists, so it is neither searched for nor asked about. It lacks the execute bit, so
    // the failure comes only after the user has said yes.
    chmod(path.c_str(), 0644);
    PutPath(9, "C:\\stack\\tools\\plain.sh");
    Answer(kYes);
    Answer(0);
    LaunchApplication(kLaunchClosesPlayer);
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[1], "Sorry, I was not able to launch the requested application.");
    EXPECT_EQ(ClosesPosted(), 0);
}

TEST_F(Launch, NamesCannotAddOrChooseTheQuestionsButtons) {
    Program("stack/tools/show.sh");
    // If ~^Yes in the name acted on the alert's buttons, Enter could land on a Yes and start the
    // program. No argv.txt means that Enter still refuses.
    disk.Write("stack/x~^Yes.txt", "x");
    PutPath(9, "C:\\stack\\tools\\show.sh");
    PutPath(15, "C:\\stack\\x~^Yes.txt");
    Answer(0);  // Enter: the default
    LaunchApplication(0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(StartedWith(disk / "stack/tools/").empty());
}

// These calls need no slots or alerts. A return of 0 means failure: for a verb that is not
// accepted, an empty name, a path that does not exist and a path that is no program file.
TEST(Shell, StartsOnlyRealProgramsWithPlainVerbs) {
    EXPECT_EQ(win::ShellExecute(0, "print", "C:\\bin\\sh", "", "", win::SW_SHOWNORMAL), 0u);
    EXPECT_EQ(win::ShellExecute(0, nullptr, "", "", "", win::SW_SHOWNORMAL), 0u);
    EXPECT_EQ(win::ShellExecute(0, nullptr, "C:\\nonexistent\\program", "", "", win::SW_SHOWNORMAL), 0u);
    EXPECT_EQ(win::ShellExecute(0, nullptr, "C:\\bin", "", "", win::SW_SHOWNORMAL), 0u);
    // Filled beforehand, so that the empty string below proves a failed lookup clears the buffer
    // and does not merely leave it alone.
    char result[win::MAX_PATH] = "x";
    EXPECT_EQ(win::FindExecutable("C:\\nonexistent\\file.txt", "", result), 0u);
    EXPECT_STREQ(result, "");
}

}  // namespace
