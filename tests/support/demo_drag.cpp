// The drag card: a ball to drag over the card and a green button that takes
// drops. Dropped on the button, the button goes on to the next card; dropped
// on the bare card, the ball's own action says its name; it stays where it
// was dropped.
#include <algorithm>
#include <string>

#include "support/demo_stack.h"
#include "support/picture_builder.h"

namespace demo_stack {

namespace {

using stack_builder::Rect;

constexpr uint16_t kCardId = 32, kFirstObject = 320, kLastObject = 339;
constexpr uint16_t kBallAction = 320;
constexpr int kBallSize = 64;

const char* const kSayName =
    "IF EQUALP 0 DOALERT 3 \"NOTE (SE [You dropped the] GETGRAPHICNAME [on the card.]) \"OK []";

bool InBall(int x, int y) {
    const int r = kBallSize / 2, dx = x - r, dy = y - r;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

void AddDragCard(stack_builder::Stack& s) {
    stack_builder::Card& card = s.AddCard(kCardId);
    card.name = "Drag";
    card.bkgndKind = 1;
    card.picture = picture_builder::CardPicture(picture_builder::Rows8(kWidth, kHeight,
                                                                       [](int, int y) {
                                                                           if (y < 80) return uint8_t(kWhite);
                                                                           return uint8_t(kGreyFirst + 85);
                                                                       }),
                                                ColourTable());
    stack_builder::Object note = stack_builder::Field(kFirstObject, Rect{20, 16, 492, 64}, "Drag note");
    note.U16(26, 0x02).U16(30, kWhite + 1);
    stack_builder::TextSub text;
    text.cardID = kCardId;
    const std::string words =
        "Drag the ball onto the green button to go on, or drop it anywhere on the card to hear its name.";
    text.text.assign(words.begin(), words.end());
    note.texts.push_back(text);
    card.Add(note);

    // The button lies behind the ball, which is shown over it once dropped.
    stack_builder::Object target = GoButton(322, Rect{330, 130, 470, 220}, "Drop here", kNext);
    target.flags = 0x100;  // takes drops
    target.U16(68, kGreen + 1);
    card.Add(target);

    const picture_builder::Bytes stripes = picture_builder::Rows8(
        kBallSize, kBallSize, [](int x, int y) { return uint8_t((x + 2 * y) % 24 < 12 ? kOrange : kRed); });
    stack_builder::Object ball =
        picture_builder::GraphicObject(321, Rect{80, 140, 80 + kBallSize, 140 + kBallSize}, stripes, true,
                                       picture_builder::MaskBlock(kBallSize, kBallSize, InBall), 2, kBrown + 1);
    ball.flags = 0x80;  // draggable
    ball.name = "Ball";
    ball.U16(56, kBallAction);
    card.Add(ball);
    stack_builder::Resource say;
    say.type = stack_builder::Type("Actn");
    say.id = kBallAction;
    const std::string program = kSayName;
    say.data = stack_builder::ButtonRecord(
        stack_builder::Button(0)
            .U16(20, 0x1000)
            .Add(stack_builder::Action(64).Data(stack_builder::Bytes(program.begin(), program.end()))));
    card.resources.push_back(say);

    card.Add(GoButton(323, kLeft, "Back", kBack));
    card.Add(GoButton(324, kMiddle, "Previous", kPrevious));
    card.Add(GoButton(325, kRight, "Next", kNext));
    s.nextCardID = std::max<uint16_t>(s.nextCardID, kCardId + 1);
    s.nextObjectID = std::max<uint16_t>(s.nextObjectID, kLastObject + 1);
}

}  // namespace demo_stack
