// The quiz end to end: a person answers a two-card quiz in the player (the
// name dialog typed into, a right answer on the first card after a wrong
// one, a wrong answer on the second), the score button shows the score
// service's answer, and QUIT appends the results to SWTest.txt beside the
// stack, byte for byte; a second run appends a second block, a quiz left
// unanswered writes nothing, and on a web page the results go to the
// stream's own folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <string>
#include <vector>

#include "support/png_picture.h"
#include "support/stack_builder.h"
#include "support/temp_folder.h"

namespace {

namespace sb = stack_builder;

sb::Object QuizButton(uint16_t id, sb::Rect r, const std::string& name) {
    sb::Object b = sb::Button(id, r, name);
    b.U16(60, 2).U16(64, 0x08).U16(66, 2).U16(68, 1).U16(76, 8);
    return b;
}

sb::Object Answer(uint16_t id, sb::Rect r, const std::string& name, int16_t answer) {
    return QuizButton(id, r, name).U16(62, uint16_t(answer));
}

sb::Object Logo(uint16_t id, sb::Rect r, const std::string& name, const std::string& program) {
    sb::Object b = QuizButton(id, r, name);
    b.U16(20, 0x1000);
    b.Add(sb::Action(64).R(4, r).Data(sb::Bytes(program.begin(), program.end())));
    return b;
}

// Cards 1035 and 1036, each with two answers in the top row, Name (on the
// first), Score and Quit in the second, and Next on the first.
sb::Stack Quiz() {
    sb::Stack s;
    s.nextCardID = 1040;
    s.nextObjectID = 100;
    for (uint16_t card : {1035, 1036}) {
        sb::Card& c = s.AddCard(card);
        const uint16_t base = uint16_t(card == 1035 ? 10 : 30);
        const bool first = card == 1035;
        c.Add(Answer(base, {20, 20, 120, 50}, first ? "Paris" : "Rome", 1));
        c.Add(Answer(uint16_t(base + 1), {140, 20, 240, 50}, "London", 2));
        if (first) c.Add(Answer(uint16_t(base + 2), {20, 80, 120, 110}, "Name", 3));
        c.Add(Logo(uint16_t(base + 3), {140, 80, 240, 110}, "Score",
                   "IF EQUALP 0 DOALERT 3 \"NOTE (SE [Score:] GETCURRENTSCORE) \"OK []"));
        c.Add(Logo(uint16_t(base + 4), {260, 80, 360, 110}, "Quit", "QUIT"));
        if (first)
            c.Add(QuizButton(uint16_t(base + 5), {20, 140, 120, 170}, "Next").U16(16, 0xFFFF).U16(18, 3).U16(20, 0x20));
    }
    return s;
}

std::string Bytes(const sb::Stack& s) {
    const sb::Built built = sb::Build(s);
    return std::string(built.bytes.begin(), built.bytes.end());
}

// The results of one run: the stack's file name, the name, the headless
// clock's date and time when QUIT ran, the two cards and the score.
std::string Block(const std::string& stackName) {
    return stackName +
           "\r\nAnn\r\n01/01/00    00:00:02\r\n1035\r\nParis\r\n1036\r\nLondon\r\nSCORE\r\n1\r\n2\r\n-END-\r\n";
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

class QuizEndToEnd : public ::testing::Test {
protected:
    // Plays the script in the folder on its stack quiz.skx; the standard
    // error is kept in errors.txt.
    static bool Play(const std::string& program, const std::string& folder, const std::string& script,
                     const std::string& environment = "") {
        const std::string command = "cd '" + folder + "' && " + environment + " '" + program + "' --events '" +
                                    SW_E2E_DIR "/" + script + "' quiz.skx 2> errors.txt";
        return std::system(command.c_str()) == 0;
    }
    swtest::TempFolder folder_;
};

TEST_F(QuizEndToEnd, QuitAppendsTheAnswersBesideTheStackOnceARun) {
    const std::string run = folder_.MakeFolder("player");
    folder_.Write("player/quiz.skx", Bytes(Quiz()));
    ASSERT_TRUE(Play(SW_SWPLAYER, run, "quiz_answers.txt"));
    // Two cards answered, one right, by Ann.
    EXPECT_NE(swtest::TempFolder::Read(folder_ / "player/errors.txt").find("alert: Score: 2 1 Ann"), std::string::npos)
        << swtest::TempFolder::Read(folder_ / "player/errors.txt");
    const std::string results = folder_ / "player/SWTest.txt";
    ASSERT_TRUE(swtest::TempFolder::Exists(results));
    EXPECT_EQ(swtest::TempFolder::Read(results), Block("quiz.skx"));
    ASSERT_TRUE(Play(SW_SWPLAYER, run, "quiz_answers.txt"));
    EXPECT_EQ(swtest::TempFolder::Read(results), Block("quiz.skx") + Block("quiz.skx"));
}

TEST_F(QuizEndToEnd, AQuizLeftUnansweredWritesNothing) {
    const std::string run = folder_.MakeFolder("unanswered");
    folder_.Write("unanswered/quiz.skx", Bytes(Quiz()));
    ASSERT_TRUE(Play(SW_SWPLAYER, run, "quiz_unanswered.txt"));
    EXPECT_FALSE(swtest::TempFolder::Exists(folder_ / "unanswered/SWTest.txt"));
}

// A streamed stack's folder is the plug-in's private folder for the stream:
// the results stay there when the page goes. The plug-in names the stream
// in the stack's slot by its path alone, so the stack's name line is empty.
TEST_F(QuizEndToEnd, OnAWebPageTheResultsStayInTheStreamsOwnFolder) {
    const std::string run = folder_.MakeFolder("page");
    const std::string tmp = folder_.MakeFolder("page/tmp");
    folder_.Write("page/quiz.skx", Bytes(Quiz()));
    ASSERT_TRUE(Play(SW_SWHOST, run, "quiz_answers.txt", "TMPDIR='" + tmp + "'"));
    const std::vector<std::string> kept = Entries(tmp);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].substr(0, 3), "skx");
    const std::string own = tmp + "/" + kept[0];
    EXPECT_EQ(Entries(own), std::vector<std::string>{"SWTest.txt"});
    EXPECT_EQ(swtest::TempFolder::Read(own + "/SWTest.txt"), Block(""));
}

// The demo's quiz card in the player, left by Ctrl+O.
TEST_F(QuizEndToEnd, TheDemosQuizCardRecordsItsAnswer) {
    const std::string run = folder_.MakeFolder("demo");
    folder_.Write("demo/demo.skx", swtest::TempFolder::Read(SW_DEMO_STACK_PATH));
    const std::string command =
        "cd '" + run + "' && '" SW_SWPLAYER "' --events '" SW_E2E_DIR "/quiz_demo.txt' demo.skx 2> errors.txt";
    ASSERT_EQ(std::system(command.c_str()), 0);
    png_picture::Picture shown;
    ASSERT_TRUE(png_picture::ReadPng(folder_ / "demo/quiz.png", &shown));
    EXPECT_EQ(shown.At(5, 5), 0xFADC28u);  // the quiz card's yellow band
    EXPECT_EQ(swtest::TempFolder::Read(folder_ / "demo/SWTest.txt"),
              "demo.skx\r\nEve\r\n01/01/00    00:00:04\r\n30\r\nParis\r\nSCORE\r\n1\r\n1\r\n-END-\r\n");
}

}  // namespace
