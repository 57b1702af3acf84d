// Stacks from anywhere, played end to end by the programs as a user would
// meet them: loops of arrive actions and stacks that open themselves,
// programs that never end by themselves, a changed stack left unattended,
// the plug-in's modules from its own folder, and links planted in a stack's
// folder, under strace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/demo_stack.h"
#include "support/picture_builder.h"
#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace sb = stack_builder;
namespace pb = picture_builder;
using swtest::TempFolder;

constexpr uint16_t kActGo = 0x20, kActModule = 0x08, kActLogo = 0x1000, kActSound = 0x01, kActMovie = 0x100;
constexpr int16_t kGoNext = -1, kGoStackFirst = -6;

std::string Folder(const std::string& path) { return path.substr(0, path.rfind('/')); }

// Runs a shell command line; its exit status, or -1.
int Shell(const std::string& command) {
    int rc = std::system(command.c_str());
    return rc != -1 && WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Plays a script on a stack file with a program, bounded in time: the
// program's exit status (124 when it ran out of time).
int Play(const std::string& program, const std::string& folder, const std::string& script, const std::string& stack,
         const std::string& options = "") {
    std::ofstream(folder + "/script.txt") << script;
    return Shell("cd " + Quoted(folder) + " && timeout 120 " + Quoted(program) + " " + options +
                 " --events script.txt " + Quoted(stack) + " >run.log 2>&1");
}

void Write(const std::string& path, const sb::Stack& s) {
    const sb::Bytes bytes = sb::Build(s).bytes;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A card of one colour, so that a picture tells which card it is.
sb::Card& ColouredCard(sb::Stack& s, uint16_t id, uint8_t colour) {
    sb::Card& card = s.AddCard(id);
    card.bkgndKind = 1;
    card.picture =
        pb::CardPicture(pb::Rows8(demo_stack::kWidth, demo_stack::kHeight, [colour](int, int) { return colour; }),
                        demo_stack::ColourTable());
    return card;
}

sb::Stack TwoColours() {
    sb::Stack s;
    s.nextCardID = 10;
    s.nextObjectID = 100;
    ColouredCard(s, 1, demo_stack::kRed);
    ColouredCard(s, 2, demo_stack::kBlue);
    return s;
}

// An 'Actn' resource that goes to a card by its code, or to a stack.
void AddGoAction(sb::Stack& s, uint16_t id, int16_t destination, const std::string& stackRef = "") {
    sb::Object b = sb::Button(0);
    b.U16(20, kActGo).U16(16, uint16_t(destination));
    if (!stackRef.empty()) b.Add(sb::Action(60).Ref(stackRef, stackRef.substr(stackRef.rfind(':') + 1)));
    s.resources.push_back({sb::Type("Actn"), id, "", 0, sb::ButtonRecord(b)});
}

sb::Object LogoButton(uint16_t id, sb::Rect r, const std::string& program) {
    sb::Object b = sb::Button(id, r, "");
    b.U16(20, kActLogo);
    b.Add(sb::Action(64).R(4, r).Data(sb::Bytes(program.begin(), program.end())));
    return b;
}

std::string Click(sb::Rect r) {
    return "click " + std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2) + "\n";
}

png_picture::Picture Picture(const std::string& path) {
    png_picture::Picture p;
    EXPECT_TRUE(png_picture::ReadPng(path, &p)) << path;
    return p;
}

class UntrustedStacks : public ::testing::Test {
protected:
    TempFolder work;
    const std::string player = SW_SWPLAYER, host = SW_SWHOST;
};

// Card 1 and card 2 go to the next card on arrival: the player and the
// plug-in page play the loop, Escape ends it, and so does the script's end.
TEST_F(UntrustedStacks, APingPongOfArriveActionsPlaysUntilEscapeOrTheScriptsEnd) {
    sb::Stack s = TwoColours();
    s.cards[0].arrive = s.cards[1].arrive = 50;
    AddGoAction(s, 50, kGoNext);
    const std::string stack = work / "pingpong.skx";
    Write(stack, s);
    for (const std::string& program : {player, host}) {
        SCOPED_TRACE(program);
        const std::string folder = work.MakeFolder(program == player ? "player" : "page");
        ASSERT_EQ(Play(program, folder, "wait 300\nkey Escape\nwait 200\npng a.png\nwait 300\npng b.png\n", stack), 0)
            << Read(folder + "/run.log");
        // Nothing moved after the Escape.
        EXPECT_EQ(Picture(folder + "/a.png"), Picture(folder + "/b.png"));
        ASSERT_EQ(Play(program, folder, "wait 300\n", stack), 0) << Read(folder + "/run.log");
    }
}

TEST_F(UntrustedStacks, AStackThatOpensItselfOnArrivalOpensOnce) {
    Write(work / "plain.skx", TwoColours());
    ASSERT_EQ(Play(player, work.path(), "wait 300\npng plain.png\n", work / "plain.skx"), 0);
    sb::Stack s = TwoColours();
    AddGoAction(s, 51, kGoStackFirst, "C::GONE:self.skx");
    s.arrive = 51;
    s.cards[0].arrive = 51;
    Write(work / "self.skx", s);
    ASSERT_EQ(Play(player, work.path(), "wait 300\npng self.png\n", work / "self.skx"), 0) << Read(work / "run.log");
    EXPECT_EQ(Picture(work / "self.png"), Picture(work / "plain.png"));
}

// Programs that only the user can end: the script's Escape ends them, and so
// does the script's end; a stack that grows a list for ever runs out of
// space first when left alone long enough (the logo suite shows that).
TEST_F(UntrustedStacks, RunawayProgramsEndByTheScriptsEscapeAndByItsEnd) {
    sb::Stack s = TwoColours();
    const std::vector<std::string> programs = {"WHILE 1 = 1 [MAKE \"X 1]", "REPEAT 2000000000 [MAKE \"X 1]",
                                               "MAKE \"L [] WHILE 1 = 1 [MAKE \"L FPUT 1 :L]", "WAIT 2000000000"};
    std::vector<sb::Rect> at;
    for (size_t i = 0; i < programs.size(); ++i) {
        at.push_back(sb::Rect{int16_t(20 + 90 * i), 20, int16_t(100 + 90 * i), 50});
        s.cards[0].Add(LogoButton(uint16_t(11 + i), at.back(), programs[i]));
    }
    s.cards[0].Add(demo_stack::GoButton(20, demo_stack::kRight, "Next", kGoNext, 0));
    const std::string stack = work / "runaway.skx";
    Write(stack, s);
    const std::string next = Click(demo_stack::kRight);
    ASSERT_EQ(Play(player, work.path(), "wait 100\n" + next + "wait 300\npng second.png\n", stack), 0);
    for (size_t i = 0; i < programs.size(); ++i) {
        SCOPED_TRACE(programs[i]);
        const std::string folder = work.MakeFolder("run" + std::to_string(i));
        // Left alone, the run ends with its script.
        ASSERT_EQ(Play(player, folder, "wait 100\n" + Click(at[i]) + "wait 300\n", stack), 0)
            << Read(folder + "/run.log");
        // Escape does not end a WAIT.
        if (programs[i].rfind("WAIT", 0) == 0) continue;
        ASSERT_EQ(
            Play(player, folder,
                 "wait 100\n" + Click(at[i]) + "wait 300\nkey Escape\nwait 100\n" + next + "wait 300\npng after.png\n",
                 stack),
            0)
            << Read(folder + "/run.log");
        // Stopped, the player took the click that follows.
        EXPECT_EQ(Picture(folder + "/after.png"), Picture(work / "second.png"));
    }
}

// A changed stack that the script leaves to a save question is not saved:
// unattended, the question is answered Don't Save.
TEST_F(UntrustedStacks, AnUnattendedSaveQuestionNeverWritesTheStack) {
    const std::string stack = work / "changed.skx";
    sb::Stack demo = demo_stack::DemoStack();
    std::erase_if(demo.cards, [](const sb::Card& c) { return c.id > 4; });
    Write(stack, demo);
    const std::string before = Read(stack);
    // OK in Preferences (Ctrl+;) changes the stack; Open (Ctrl+O) asks about it.
    const std::string change = "wait 100\nkey ctrl+;\nwait 100\nanswer OK\nwait 100\n";
    ASSERT_EQ(Play(player, work.path(), change + "key ctrl+o\n", stack), 0)
        << Read(work / "run.log");
    EXPECT_NE(Read(work / "run.log").find("alert: This stack was changed"), std::string::npos)
        << Read(work / "run.log");
    EXPECT_TRUE(Read(stack) == before);
    // Told to save, it does.
    ASSERT_EQ(Play(player, work.path(), change + "key ctrl+o\nanswer 1\nwait 100\n", stack), 0);
    EXPECT_FALSE(Read(stack) == before);
}

// The plug-in's installation is its own folder: modules come from the ZEBs
// folder beside the library, wherever it is, never from the browser's.
TEST_F(UntrustedStacks, ThePlugInTakesModulesFromItsOwnFolder) {
    sb::Stack s = demo_stack::DemoStack();
    std::erase_if(s.cards, [](const sb::Card& c) { return c.id != 1 && c.id != 8; });
    std::swap(s.cards[0], s.cards[1]);  // the modules card first
    const std::string stack = work / "modules.skx";
    Write(stack, s);
    const std::string builtLibrary = Folder(host) + "/libNPSWW.so";
    const std::string installed = work.MakeFolder("installed");
    ASSERT_EQ(Shell("cp " + Quoted(builtLibrary) + " " + Quoted(installed + "/libNPSWW.so")), 0);
    const std::string script = "wait 300\npng before.png\nclick 256 235\nwait 300\npng after.png\n";
    const std::string options = "--plugin " + Quoted(installed + "/libNPSWW.so");
    // The browser's folder (the one swhost is in) holds the sample modules.
    ASSERT_EQ(Play(host, work.path(), script, stack, options), 0) << Read(work / "run.log");
    EXPECT_EQ(Picture(work / "before.png"), Picture(work / "after.png"));
    // Beside the library, the module toggles the lamp.
    work.MakeFolder("installed/ZEBs");
    ASSERT_EQ(Shell("cp " + Quoted(Folder(host) + "/ZEBs/toggler.so") + " " + Quoted(installed + "/ZEBs/")), 0);
    ASSERT_EQ(Play(host, work.path(), script, stack, options), 0) << Read(work / "run.log");
    EXPECT_FALSE(Picture(work / "before.png") == Picture(work / "after.png"));
}

// Links planted in a disk stack's folder, to a folder and to files
// elsewhere, for every kind of path a stack names: StackLogo's files, a
// sound, a movie, another stack and a module. Under strace, no call that
// opens, makes, changes or removes a file reaches through them, and what
// they lead to stays as it was.
TEST_F(UntrustedStacks, LinksInAStacksFolderLeadNowhereForAnyKindOfPath) {
    if (Shell("command -v strace >/dev/null && strace -o /dev/null true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "strace cannot run here";
    const std::string outside = work.MakeFolder("outside");
    work.Write("outside/passwd", "root:x:0:0\n");
    work.Write("outside/secret.wav", "RIFF, not really");
    work.Write("outside/movie.avi", "not a movie");
    Write(outside + "/other.skx", TwoColours());
    ASSERT_EQ(Shell("cp " + Quoted(Folder(host) + "/ZEBs/probe.so") + " " + Quoted(outside + "/probe.so")), 0);
    const std::string dl = work.MakeFolder("dl");
    for (const auto& [link, target] :
         std::vector<std::pair<std::string, std::string>>{{"etclink", outside},
                                                          {"vlink", outside + "/passwd"},
                                                          {"vsound.wav", outside + "/secret.wav"},
                                                          {"vmovie.avi", outside + "/movie.avi"},
                                                          {"vstack.skx", outside + "/other.skx"},
                                                          {"vmod.so", outside + "/probe.so"}})
        ASSERT_EQ(symlink(target.c_str(), (dl + "/" + link).c_str()), 0) << link;

    sb::Stack s = TwoColours();
    std::string script = "wait 100\n";
    int n = 0;
    auto place = [&n]() {
        const int16_t x = int16_t(10 + 70 * (n % 7)), y = int16_t(10 + 40 * (n / 7));
        ++n;
        return sb::Rect{x, y, int16_t(x + 60), int16_t(y + 30)};
    };
    // StackLogo: the first write asks (Yes), each refusal is an error box.
    bool asked = false;
    for (const char* program :
         {"SAVE \"etclink/new.txt", "OPEN \"etclink/passwd", "OPEN \"vlink", "LOAD \"vlink", "LOAD \"etclink/passwd",
          "ERASEFILE \"etclink/passwd", "OPEN \"etclink/made.txt", "SAVE \"vlink"}) {
        const sb::Rect r = place();
        s.cards[0].Add(LogoButton(uint16_t(11 + n), r, program));
        script += Click(r) + (asked ? "" : "answer Yes\n") + "answer OK\nwait 100\n";
        asked = true;
    }
    // A sound, a movie and a stack through each kind of link: each is looked
    // for, refused, and then asked for with a file dialog, which is cancelled.
    auto refButton = [&](uint16_t flags, sb::Action action) {
        const sb::Rect r = place();
        sb::Object b = sb::Button(uint16_t(11 + n), r, "");
        b.U16(20, flags);
        if (flags == kActGo) b.U16(16, uint16_t(kGoStackFirst));
        b.Add(action);
        s.cards[0].Add(b);
        script += Click(r) + "answer Cancel\nwait 200\n";
    };
    for (const char* ref : {"C::GONE:etclink:secret.wav", "C::GONE:vsound.wav"})
        refButton(kActSound,
                  sb::Action(82).U16(4, 100).Ref(ref, std::string(ref).substr(std::string(ref).rfind(':') + 1)));
    for (const char* ref : {"C::GONE:etclink:movie.avi", "C::GONE:vmovie.avi"})
        refButton(kActMovie, sb::Action(89)
                                 .R(4, sb::Rect{0, 0, 80, 60})
                                 .Ref(ref, std::string(ref).substr(std::string(ref).rfind(':') + 1)));
    for (const char* ref : {"C::GONE:etclink:other.skx", "C::GONE:vstack.skx"})
        refButton(kActGo, sb::Action(60).Ref(ref, std::string(ref).substr(std::string(ref).rfind(':') + 1)));
    // A module named beside the stack, through a link.
    {
        sb::Resource zebs;
        zebs.type = sb::Type("ZEBs");
        zebs.id = 77;
        zebs.data.assign(561, 0);
        zebs.data[2] = 77;
        std::memcpy(zebs.data.data() + 48, "vmod.so", 7);
        s.resources.push_back(zebs);
        const sb::Rect r = place();
        sb::Object b = sb::Button(uint16_t(11 + n), r, "");
        b.U16(20, kActModule);
        b.Add(sb::Action(51).U16(16, 77).Data({0, 0, 0, 0}));
        s.cards[0].Add(b);
        script += Click(r) + "answer Yes\nwait 100\n";
    }
    script += "wait 200\npng end.png\n";
    Write(dl + "/links.skx", s);

    const std::string traced = work.MakeFolder("trace");
    std::ofstream(dl + "/script.txt") << script;
    const std::string calls =
        "open,openat,openat2,creat,truncate,unlink,unlinkat,rename,renameat,renameat2,mkdir,mkdirat,link,linkat,"
        "symlink,symlinkat,chmod,fchmodat,execve";
    // A sanitizer build's leak check cannot run under a tracer.
    ASSERT_EQ(Shell("cd " + Quoted(dl) +
                    " && ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" timeout 300 strace -ff -qq -e trace=" + calls +
                    " -o " + Quoted(traced + "/call") + " " + Quoted(player) + " --events script.txt links.skx >" +
                    Quoted(work / "run.log") + " 2>&1"),
              0)
        << Read(work / "run.log");
    // Every call that names a way through a link, or what the links lead to,
    // failed.
    int looked = 0;
    std::vector<std::string> reached;
    const std::string list = traced + "/list.txt";
    ASSERT_EQ(Shell("ls " + Quoted(traced) + " > " + Quoted(list)), 0);
    std::ifstream names(list);
    for (std::string name; std::getline(names, name);) {
        if (name.rfind("call", 0) != 0) continue;
        std::ifstream in(traced + "/" + name);
        for (std::string line; std::getline(in, line);) {
            ++looked;
            bool through = line.find(outside) != std::string::npos;
            for (const char* link : {"etclink", "vlink", "vsound.wav", "vmovie.avi", "vstack.skx", "vmod.so"})
                through = through || line.find(link) != std::string::npos;
            if (through && line.find("= -1 ") == std::string::npos) reached.push_back(line);
        }
    }
    EXPECT_GT(looked, 100);
    EXPECT_TRUE(reached.empty()) << ::testing::PrintToString(reached);
    // The questions and refusals were there: the run was not a quiet one.
    const std::string log = Read(work / "run.log");
    EXPECT_NE(log.find("asks to write files"), std::string::npos) << log;
    EXPECT_NE(log.find("Can't read from \"vlink"), std::string::npos) << log;
    // What the links lead to is as it was, and nothing new is there.
    EXPECT_EQ(Read(outside + "/passwd"), "root:x:0:0\n");
    EXPECT_FALSE(TempFolder::Exists(outside + "/new.txt"));
    EXPECT_FALSE(TempFolder::Exists(outside + "/made.txt"));
}

}  // namespace
