#include "support/demo_stack.h"

#include <string>

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/picture_builder.h"

namespace demo_stack {

namespace {

// The stack's StackLogo workspace: the procedures the card's button calls.
// The ball moves from the top corner to below the panel (the move redraws
// the card, so it comes first); then a square, a square leaning toward the
// viewer in red and blue on a dark panel, and a line of text where the
// turtle stands.
const char* const kWorkspace =
    "TO SQUARE :SIDE\r"
    "REPEAT 4 [FD :SIDE RT 90]\r"
    "END\r"
    "\r"
    "TO DEMO\r"
    "SETITEMPOS [] \"Ball \"GRAPHIC [100 -110]\r"
    "PU SETPOS [-200 20] PD SETPC 4 SQUARE 80\r"
    "SETPC 0 PAINTRECT [20 120 220 -40]\r"
    "ST3D HT SETPC 7 PU SETPOS [80 -20] PD\r"
    "RO 40 SQUARE 80\r"
    "SETH3D 0 0 0 PU SETZ 0 ST HT\r"
    "SETPOS [-200 -60] PR [Drawn by StackLogo]\r"
    "END\r";

}  // namespace

void AddLogoCard(stack_builder::Stack& s) {
    stack_builder::Card& card = s.AddCard(9);
    card.name = "StackLogo";
    card.bkgndKind = 1;
    card.picture = picture_builder::CardPicture(
        picture_builder::Rows8(kWidth, kHeight, [](int, int) { return uint8_t(kWhite); }), ColourTable());
    // Runs its StackLogo text.
    stack_builder::Object draw = FramedButton(180, stack_builder::Rect{20, 20, 120, 50}, "Draw", 0x1000);
    const std::string program = "DEMO";
    draw.Add(stack_builder::Action(action_record::kLogo)
                 .R(action_record::kRect, stack_builder::Rect{20, 20, 120, 50})
                 .Data(stack_builder::Bytes(program.begin(), program.end())));
    card.Add(draw);
    const int size = 32;
    stack_builder::Object ball = picture_builder::GraphicObject(
        184, stack_builder::Rect{440, 10, 440 + size, 10 + size},
        picture_builder::Rows8(size, size, [](int, int) { return uint8_t(kGreen); }), false, {}, 2, kBlack + 1);
    ball.name = "Ball";
    card.Add(ball);
    card.Add(GoButton(181, kLeft, "Back", kBack));
    card.Add(GoButton(182, kMiddle, "Previous", kPrevious));
    card.Add(GoButton(183, kRight, "Next", kNext));
    const std::string workspace = kWorkspace;
    s.resources.push_back(stack_builder::Resource{stack_builder::Type("WkSp"), 128, "", 0,
                                                  stack_builder::Bytes(workspace.begin(), workspace.end())});
}

}  // namespace demo_stack
