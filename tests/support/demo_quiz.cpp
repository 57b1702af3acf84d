// The quiz card: a question with one right and two wrong answers, a button
// that asks the user's name and one that shows the score so far. The
// answers are written to SWTest.txt beside the stack when it is left.
#include <algorithm>
#include <string>

#include "support/demo_stack.h"
#include "support/picture_builder.h"

namespace demo_stack {

namespace {

using stack_builder::Rect;

constexpr uint16_t kCardId = 30, kFirstObject = 300, kLastObject = 319;

stack_builder::Object QuizButton(uint16_t id, Rect r, const std::string& name, int16_t answer) {
    stack_builder::Object b = stack_builder::Button(id, r, name);
    b.U16(60, 2).U16(62, uint16_t(answer)).U16(64, 0x08).U16(66, kBlack + 1).U16(68, kWhite + 1).U16(76, 8);
    return b;
}

// Answered cards, right answers and the name, in an alert; its answer is
// dropped without a variable, so the workspace stays unchanged.
const char* const kScoreProgram =
    "IF EQUALP 0 DOALERT 3 \"NOTE (SE [Answered, right and name:] GETCURRENTSCORE) \"OK []";

}  // namespace

void AddQuizCard(stack_builder::Stack& s) {
    stack_builder::Card& card = s.AddCard(kCardId);
    card.name = "Quiz";
    card.bkgndKind = 1;
    card.picture = picture_builder::CardPicture(
        picture_builder::Rows8(kWidth, kHeight, [](int, int y) { return uint8_t(y < 90 ? kYellow : kWhite); }),
        ColourTable());
    stack_builder::Object question = stack_builder::Field(kFirstObject, Rect{20, 20, 492, 76}, "Question");
    question.U16(26, 0x02).U16(30, kYellow + 1);
    stack_builder::TextSub text;
    text.cardID = kCardId;
    const std::string words =
        "Which city is the capital of France? Tell us your name first; the score shows how "
        "you did.";
    text.text.assign(words.begin(), words.end());
    question.texts.push_back(text);
    card.Add(question);
    card.Add(QuizButton(301, Rect{40, 110, 160, 140}, "Paris", 1));
    card.Add(QuizButton(302, Rect{196, 110, 316, 140}, "London", 2));
    card.Add(QuizButton(303, Rect{352, 110, 472, 140}, "Rome", 2));
    card.Add(QuizButton(304, Rect{40, 200, 160, 230}, "Name", 3));
    stack_builder::Object score = QuizButton(305, Rect{196, 200, 316, 230}, "Score", 0);
    score.U16(20, 0x1000);  // runs its StackLogo text
    const std::string program = kScoreProgram;
    score.Add(stack_builder::Action(64)
                  .R(4, Rect{196, 200, 316, 230})
                  .Data(stack_builder::Bytes(program.begin(), program.end())));
    card.Add(score);
    card.Add(GoButton(306, kLeft, "Back", kBack));
    card.Add(GoButton(307, kMiddle, "Previous", kPrevious));
    card.Add(GoButton(308, kRight, "Next", kNext));
    s.nextCardID = std::max<uint16_t>(s.nextCardID, kCardId + 1);
    s.nextObjectID = std::max<uint16_t>(s.nextObjectID, kLastObject + 1);
}

}  // namespace demo_stack
