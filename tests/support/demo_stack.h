// The demo stack that the player opens when it is given no stack: four
// 8-bit cards, two of them sharing a group background, graphic objects with
// PackBits and LZRW1 pictures, masks and frames, buttons and a text field.
// Every card has Back (the history) on the left and Previous in the middle;
// on the right cards 1 to 3 have Next and card 4 First (card 1 by id). The
// buttons the demo walk does not press move with transitions at speed 8.
#pragma once

#include "support/stack_builder.h"

namespace demo_stack {

constexpr int kWidth = 512;
constexpr int kHeight = 342;

// Palette indices of the demo's colours. The table keeps the 20 static
// colours at both ends, as a stack painted on an 8-bit display does, so an
// 8-bit player shows the demo in its own colours.
enum : uint8_t {
    kBlack = 0,
    kRed = 10,
    kGreen = 11,
    kBlue = 12,
    kYellow = 13,
    kOrange = 14,
    kGrass = 15,
    kBrown = 16,
    kPurple = 17,
    kSkyTop = 18,
    kSkyBottom = 145,
    kGreyFirst = 146,
    kGreyLast = 245,
    kWhite = 255,
};

stack_builder::Stack DemoStack();

// The demo's colours as a card colour table: a page whose objects use them
// needs a picture of its own to carry it.
stack_builder::Bytes ColourTable();

// Where the demo's pages on each kind of media are made, one file each
// (demo_<kind>.cpp). Their cards stand between card 3 and the last card, in
// this order; each takes card ids and object ids from its own range so that
// they never meet.
void AddSoundButtons(stack_builder::Card& first);  // objects 40-59
void AddFieldsCard(stack_builder::Stack& s);       // card 5, objects 100-119
void AddSpritesCard(stack_builder::Stack& s);      // card 6, objects 120-139
void AddMoviesCard(stack_builder::Stack& s);       // card 7, objects 140-159
void AddModulesCard(stack_builder::Stack& s);      // card 8, objects 160-179
void AddLogoCard(stack_builder::Stack& s);         // card 9, objects 180-199
void AddQuizCard(stack_builder::Stack& s);         // card 30, objects 300-319

// Buttons the media pages share with the first three cards.
stack_builder::Object GoButton(uint16_t id, stack_builder::Rect r, const std::string& name, int16_t destination,
                               uint16_t transition = 3);
constexpr int16_t kNext = -1, kPrevious = -2, kBack = -4;
constexpr stack_builder::Rect kLeft{20, 300, 100, 330}, kMiddle{216, 300, 296, 330}, kRight{420, 300, 500, 330};

}  // namespace demo_stack
