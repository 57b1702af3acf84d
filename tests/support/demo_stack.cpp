#include "support/demo_stack.h"

#include <cstdlib>

#include "support/picture_builder.h"

namespace demo_stack {

namespace pb = picture_builder;
using stack_builder::Rect;

namespace {

std::vector<pb::Colour> Palette() {
    std::vector<pb::Colour> c(256);
    static const pb::Colour kStatic[20] = {{0, 0, 0},       {128, 0, 0},     {0, 128, 0},     {128, 128, 0},
                                           {0, 0, 128},     {128, 0, 128},   {0, 128, 128},   {192, 192, 192},
                                           {192, 220, 192}, {166, 202, 240}, {255, 251, 240}, {160, 160, 164},
                                           {128, 128, 128}, {255, 0, 0},     {0, 255, 0},     {255, 255, 0},
                                           {0, 0, 255},     {255, 0, 255},   {0, 255, 255},   {255, 255, 255}};
    for (int i = 0; i < 10; ++i) {
        c[size_t(i)] = kStatic[i];
        c[size_t(246 + i)] = kStatic[10 + i];
    }
    c[kRed] = {220, 30, 30};
    c[kGreen] = {30, 170, 60};
    c[kBlue] = {20, 40, 200};
    c[kYellow] = {250, 220, 40};
    c[kOrange] = {250, 140, 20};
    c[kGrass] = {60, 150, 40};
    c[kBrown] = {120, 70, 30};
    c[kPurple] = {110, 40, 160};
    for (int i = kSkyTop; i <= kSkyBottom; ++i) {
        int t = i - kSkyTop;  // 0..127
        c[size_t(i)] = {uint8_t(40 + t * 160 / 127), uint8_t(90 + t * 140 / 127), uint8_t(200 + t * 55 / 127)};
    }
    // The greys lie between black and white and pass over the static greys:
    // a picture brought back to the table finds each colour at one index.
    auto isStatic = [&](int v) {
        for (const pb::Colour& s : kStatic)
            if (s.r == v && s.g == v && s.b == v) return true;
        return false;
    };
    for (int i = kGreyFirst; i <= kGreyLast; ++i) {
        int v = 1 + (i - kGreyFirst) * 253 / (kGreyLast - kGreyFirst);
        while (isStatic(v)) ++v;
        c[size_t(i)] = {uint8_t(v), uint8_t(v), uint8_t(v)};
    }
    return c;
}

// Sky over grass, the sky a gradient; white above it.
uint8_t Landscape(int x, int y) {
    if (y < 24) return kWhite;
    if (y >= kHeight - 70) return kGrass;
    (void)x;
    return uint8_t(kSkyTop + (y - 24) * (kSkyBottom - kSkyTop) / (kHeight - 94));
}

// A checkerboard of two greys with a purple band.
uint8_t Checks(int x, int y) {
    if (y >= 150 && y < 180) return kPurple;
    return ((x / 32 + y / 32) & 1) ? uint8_t(kGreyFirst + 40) : uint8_t(kGreyFirst + 90);
}

}  // namespace

// Destinations: a card id, or -1 next, -2 previous, -4 Back. The buttons the
// demo walk uses keep "Fastest" (3), so that its pictures after short waits
// show whole cards; the others show the effects at speed 8.
stack_builder::Object GoButton(uint16_t id, Rect r, const std::string& name, int16_t destination, uint16_t transition) {
    stack_builder::Object b = stack_builder::Button(id, r, name);
    b.U16(16, uint16_t(destination))
        .U16(18, transition)
        .U16(20, 0x20)
        .U16(60, 2)
        .U16(64, 0x08)
        .U16(66, kBlack + 1)
        .U16(68, kWhite + 1)
        .U16(76, 8);
    return b;
}

namespace {

stack_builder::Object TextField(uint16_t id, uint16_t card, Rect r, const std::string& text) {
    stack_builder::Object f = stack_builder::Field(id, r, "Note");
    f.U16(30, kWhite + 1);
    stack_builder::TextSub sub;
    sub.cardID = card;
    sub.text.assign(text.begin(), text.end());
    f.texts.push_back(sub);
    return f;
}

bool InCircle(int x, int y, int size) {
    int r = size / 2, dx = x - r, dy = y - r;
    return dx * dx + dy * dy <= r * r;
}

}  // namespace

stack_builder::Bytes ColourTable() { return pb::ColourTable(Palette()); }

stack_builder::Stack DemoStack() {
    stack_builder::Stack s;
    s.cardWidth = kWidth;
    s.cardHeight = kHeight;
    s.depth = 8;
    s.nextCardID = 10;
    s.nextObjectID = 200;
    pb::Bytes table = ColourTable();

    // Card 1 owns the landscape that cards 2 and 4 share; its sun is a
    // background object shown on every card of the group.
    stack_builder::Card& sky = s.AddCard(1);
    sky.name = "Landscape";
    sky.bkgndKind = 1;
    sky.picture = pb::CardPicture(pb::Rows8(kWidth, kHeight, Landscape), table);
    {
        const int size = 64;
        pb::Bytes sun =
            pb::Rows8(size, size, [](int x, int y) { return uint8_t((x + y) % 16 < 8 ? kYellow : kOrange); });
        stack_builder::Object o = pb::GraphicObject(
            10, Rect{400, 40, 400 + size, 40 + size}, sun, true,
            pb::MaskBlock(size, size, [](int x, int y) { return InCircle(x, y, size); }), 2, kRed + 1);
        o.flags = 0x10;
        o.name = "Sun";
        sky.Add(o);
    }
    sky.Add(GoButton(11, kRight, "Next", kNext));
    sky.Add(GoButton(13, kLeft, "Back", kBack, 1));
    sky.Add(GoButton(14, kMiddle, "Previous", kPrevious, 19));
    // A welcome to read, not to edit: locked, it is not made the active
    // field, so Print on this card prints the cards.
    sky.Add(TextField(12, 1, Rect{20, 40, 260, 100}, "Welcome to the demo stack.").U16(26, 0x02));
    AddSoundButtons(sky);

    // Card 2: the shared landscape with a house in PackBits and a framed
    // rectangle frame.
    stack_builder::Card& town = s.AddCard(2);
    town.name = "House";
    town.bkgndKind = 3;
    town.bkgndCardID = 1;
    {
        pb::Bytes house = pb::Rows8(96, 80, [](int x, int y) {
            if (y < 30) return (x > 48 - y * 3 / 2 && x < 48 + y * 3 / 2) ? kRed : kWhite;
            if (x >= 40 && x < 56 && y >= 50) return kBrown;
            return kYellow;
        });
        stack_builder::Object o = pb::GraphicObject(20, Rect{80, 192, 176, 272}, house, false, {}, 3, kBlack + 1);
        o.name = "House";
        town.Add(o);
    }
    town.Add(GoButton(21, kLeft, "Back", kBack, 15));
    town.Add(GoButton(22, kRight, "Next", kNext));
    town.Add(GoButton(23, kMiddle, "Previous", kPrevious));

    // Card 3: its own picture, a masked diamond without a frame, a masked
    // ring with a wide outline.
    stack_builder::Card& checks = s.AddCard(3);
    checks.name = "Checks";
    checks.bkgndKind = 1;
    checks.picture = pb::CardPicture(pb::Rows8(kWidth, kHeight, Checks), table);
    {
        const int size = 80;
        pb::Bytes fill = pb::Rows8(size, size, [](int x, int) { return uint8_t(x < 40 ? kBlue : kGreen); });
        stack_builder::Object diamond = pb::GraphicObject(
            30, Rect{60, 60, 60 + size, 60 + size}, fill, false,
            pb::MaskBlock(size, size, [](int x, int y) { return std::abs(x - 40) + std::abs(y - 40) <= 40; }), 0, 0);
        diamond.name = "Diamond";
        checks.Add(diamond);
        stack_builder::Object ring = pb::GraphicObject(
            31, Rect{300, 100, 300 + size, 100 + size}, fill, true,
            pb::MaskBlock(size, size, [](int x, int y) { return InCircle(x, y, 80) && !InCircle(x - 20, y - 20, 40); }),
            4, kYellow + 1);
        ring.name = "Ring";
        checks.Add(ring);
    }
    checks.Add(GoButton(32, kLeft, "Back", kBack));
    checks.Add(GoButton(33, kRight, "Next", kNext, 7));
    checks.Add(GoButton(34, kMiddle, "Previous", kPrevious, 10));

    AddFieldsCard(s);
    AddSpritesCard(s);
    AddMoviesCard(s);
    AddModulesCard(s);
    AddLogoCard(s);
    AddQuizCard(s);

    // Card 4: the shared landscape again, with a field.
    stack_builder::Card& last = s.AddCard(4);
    last.name = "End";
    last.bkgndKind = 3;
    last.bkgndCardID = 1;
    last.Add(TextField(35, 4, Rect{20, 120, 300, 200}, "The end. Back to the first card?"));
    last.Add(GoButton(36, kRight, "First", 1, 22));
    last.Add(GoButton(37, kLeft, "Back", kBack, 2));
    last.Add(GoButton(38, kMiddle, "Previous", kPrevious, 8));
    // A person finds File, Edit, Move and Help over every card.
    for (stack_builder::Card& c : s.cards) c.menuBar = 1;
    return s;
}

}  // namespace demo_stack
