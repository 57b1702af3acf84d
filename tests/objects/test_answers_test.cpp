// The test answers: each card's answer record from a button or a hot link,
// a later answer replacing the earlier one; the name dialog; the results
// appended to SWTest.txt beside the stack, line by line with CR LF, when the
// stack is left; and what a file that cannot be written does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/card_list.h"
#include "document/card_record.h"
#include "document/stack_open.h"
#include "document/stack_save.h"
#include "host/file_slots.h"
#include "host/mac_helpers.h"
#include "objects/button_actions.h"
#include "objects/hot_links.h"
#include "objects/test_answers.h"
#include "platform/byte_order.h"
#include "platform/win/controls/dialogs.h"
#include "platform/win/controls/message_box.h"
#include "platform/win/headless/headless.h"
#include "platform/win/system/clock.h"
#include "platform/win/windows/messages.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;
namespace ar = answer_record;

namespace {

constexpr uint16_t kParis = 10, kLondon = 11, kName = 12, kLink = 300;

// Three cards: 1035 and 1036 hold the quiz buttons, 1037 none; a hot link
// on the word "Rome" answers right.
sb::Stack Quiz() {
    sb::Stack s;
    s.nextCardID = 1040;
    s.nextObjectID = 400;
    for (uint16_t id : {1035, 1036, 1037}) s.AddCard(id);
    s.cards[0].Add(sb::Button(kParis, {10, 10, 60, 30}, "Paris").U16(62, 1));
    s.cards[0].Add(sb::Button(kLondon, {70, 10, 120, 30}, "London").U16(62, 2));
    s.cards[0].Add(sb::Button(kName, {10, 40, 60, 60}, "Name").U16(62, 3));
    s.cards[1].Add(sb::Button(kLondon + 10, {70, 10, 120, 30}, "London").U16(62, 2));
    const sb::Object linked = sb::Button(kLink, {0, 0, 1, 1}).U16(62, 1);
    s.resources.push_back({sb::Type("Hlnk"), kLink, "", 0, sb::HotLinkData(0, 0, "Rome", "", &linked)});
    return s;
}

Handle AnswerOf(int cardIndex) { return Handle(Native32(GetCardByIndex(cardIndex), card_record::kAnswer)); }

std::string AnswerText(Handle answer) {
    HandleLock l(answer);
    return l ? std::string(reinterpret_cast<const char*>(l.get() + ar::kText)) : "";
}

uint32_t AnswerRight(Handle answer) { return Native32(answer, ar::kRight); }

class TestAnswersTest : public DocumentTest {
protected:
    // The stack as QUIZ.SKX in a folder of its own, opened; the current
    // card the first.
    void Open(const sb::Stack& s = Quiz()) {
        const sb::Built built = sb::Build(s);
        stack_ = folder_.Write("QUIZ.SKX", std::string(built.bytes.begin(), built.bytes.end()));
        SetSlotHostPath(1, stack_);
        ASSERT_EQ(LoadStack(), 0);
        GoTo(1);
    }
    static void GoTo(int index) {
        gCurCard = GetCardByIndex(index);
        gCurCardID = GetCardID(gCurCard);
    }
    std::string Results() const {
        const std::string path = folder_ / "SWTest.txt";
        return swtest::TempFolder::Exists(path) ? swtest::TempFolder::Read(path) : "<none>";
    }
    // The headless clock at 14:05:09 on its first day.
    static void AtFivePastTwo() { win::testing::SetClock(((14 * 60 + 5) * 60 + 9) * 1000); }
    static void NameIs(const std::string& typed, int button = win::IDOK) {
        static std::string text;
        static int press;
        text = typed;
        press = button;
        win::headless::PushDialogScript("ASKUSERNAME", [](win::HWND dialog) {
            win::SetDlgItemText(dialog, 1000, text.c_str());
            win::SendMessage(dialog, win::WM_COMMAND, win::WPARAM(press), 0);
        });
    }

    swtest::TempFolder folder_;
    std::string stack_;
};

TEST_F(TestAnswersTest, ButtonsAndHotLinksRecordOnTheCurrentCardAndALaterAnswerReplaces) {
    Open();
    DoButtonById(0, kLondon, 1);
    const Handle first = AnswerOf(1);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(GetHandlSize(first), ar::kSize);
    EXPECT_EQ(AnswerRight(first), 0u);
    EXPECT_EQ(AnswerText(first), "London");
    // The same record takes the later answer.
    DoButtonById(0, kParis, 1);
    EXPECT_EQ(AnswerOf(1), first);
    EXPECT_EQ(AnswerRight(first), 1u);
    EXPECT_EQ(AnswerText(first), "Paris");
    EXPECT_EQ(AnswerOf(2), 0u);
    // A hot link's word is its answer's text.
    GoTo(2);
    ASSERT_EQ(RunHotLink(kLink, 0), 1);
    EXPECT_EQ(AnswerRight(AnswerOf(2)), 1u);
    EXPECT_EQ(AnswerText(AnswerOf(2)), "Rome");
    // Other answer words record nothing and ask nothing.
    GoTo(3);
    for (int16_t word : {0, 4, -1, 300}) RecordAnswer(word, "x");
    EXPECT_EQ(AnswerOf(3), 0u);
    // A text is cut at 255 characters.
    RecordAnswer(2, std::string(400, 'w').c_str());
    EXPECT_EQ(AnswerText(AnswerOf(3)), std::string(255, 'w'));
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TestAnswersTest, TheNameDialogTakesAtMost32CharactersAndClosingItKeepsTheName) {
    Open();
    NameIs("Ann");
    DoButtonById(0, kName, 1);
    EXPECT_STREQ(gUserName, "Ann");
    EXPECT_EQ(AnswerOf(1), 0u);
    NameIs(std::string(40, 'N') + "ever");
    EXPECT_EQ(AskUserName(), 1);
    EXPECT_EQ(std::string(gUserName), std::string(32, 'N'));
    NameIs("Bob", win::IDCANCEL);
    EXPECT_EQ(AskUserName(), 0);
    EXPECT_EQ(std::string(gUserName), std::string(32, 'N'));
}

TEST_F(TestAnswersTest, LeavingTheStackAppendsItsAnswersLineByLine) {
    Open();
    std::strcpy(gUserName, "Ann");
    DoButtonById(0, kParis, 1);
    GoTo(2);
    DoButtonById(0, kLondon + 10, 1);
    const uint32_t handles = HandleCount();
    AtFivePastTwo();
    SaveTestResults();
    const std::string block =
        "QUIZ.SKX\r\nAnn\r\n01/01/00    14:05:09\r\n1035\r\nParis\r\n1036\r\nLondon\r\nSCORE\r\n1\r\n2\r\n-END-\r\n";
    EXPECT_EQ(Results(), block);
    // The records written are gone, and their cards' slots are clear.
    EXPECT_EQ(HandleCount(), handles - 2);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(AnswerOf(i), 0u) << i;
    // Nothing answered since: nothing more.
    SaveTestResults();
    EXPECT_EQ(Results(), block);
    // The stack answered and left again: a second whole block.
    GoTo(3);
    RecordAnswer(2, "Madrid");
    SaveTestResults();
    EXPECT_EQ(Results(),
              block + "QUIZ.SKX\r\nAnn\r\n01/01/00    14:05:09\r\n1037\r\nMadrid\r\nSCORE\r\n0\r\n1\r\n-END-\r\n");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TestAnswersTest, TheSaveQuestionWritesTheResultsOnlyWhenTheStackIsLeft) {
    Open();
    DoButtonById(0, kParis, 1);
    // Changed, and the user cancels: the stack stays, so do its answers.
    SetStackChanged();
    PushAlertAnswer(2);
    EXPECT_EQ(AskSaveChanges(), 0);
    EXPECT_EQ(Results(), "<none>");
    EXPECT_NE(AnswerOf(1), 0u);
    // Left without saving.
    PushAlertAnswer(3);
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_EQ(Results().substr(0, 14), "QUIZ.SKX\r\n\r\n01");
    EXPECT_EQ(AnswerOf(1), 0u);
}

TEST_F(TestAnswersTest, AStackWithoutAnswersWritesNothing) {
    Open();
    SaveTestResults();
    EXPECT_EQ(AskSaveChanges(), 1);
    EXPECT_EQ(Results(), "<none>");
    EXPECT_TRUE(Alerts().empty());
}

TEST_F(TestAnswersTest, AResultsFileThatCannotBeWrittenIsReportedOnceAndKeepsTheAnswers) {
    Open();
    folder_.MakeFolder("SWTest.txt");
    DoButtonById(0, kParis, 1);
    SaveTestResults();
    EXPECT_EQ(Alerts(), std::vector<int>{2235});
    EXPECT_EQ(AnswerText(AnswerOf(1)), "Paris");
}

// A stack never saved has no folder: nothing is written anywhere else.
TEST_F(TestAnswersTest, AStackWithoutAFileWritesNoResultsAndSaysSo) {
    Open();
    DoButtonById(0, kParis, 1);
    SetSlotPath(1, "");
    SetSlotName(1, "Untitled");
    SaveTestResults();
    EXPECT_EQ(Alerts(), std::vector<int>{2235});
    EXPECT_EQ(AnswerText(AnswerOf(1)), "Paris");
    EXPECT_EQ(Results(), "<none>");
}

TEST_F(TestAnswersTest, AnOpenedStackHasNoAnswersWhateverItsFileHolds) {
    sb::Stack s = Quiz();
    sb::Built built = sb::Build(s);
    for (size_t at : built.cardOffsets) PutBE32(built.bytes.data() + at + card_record::kAnswer, 0x00010203);
    const std::string path = folder_.Write("QUIZ.SKX", std::string(built.bytes.begin(), built.bytes.end()));
    SetSlotHostPath(1, path);
    ASSERT_EQ(LoadStack(), 0);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(AnswerOf(i), 0u) << i;
    SaveTestResults();
    EXPECT_EQ(Results(), "<none>");
}

}  // namespace
