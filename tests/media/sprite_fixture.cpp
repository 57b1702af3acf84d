/*
 * Builds small sprites and the card they run on, then drives and inspects them. The film, the card
 * and its palette share one colour table, so a colour index means the same colour in each. A test
 * starts the card first, hands sprite bytes over as a handle, moves the clock, and then reads
 * window pixels. Time passes only when the test advances it, which makes each step's moment exact.
 */
#include "media/sprite_fixture.h"

#include <cstring>

#include "display/show_card.h"
#include "document/card_list.h"
#include "media/sprite_host.h"
#include "platform/win/system/clock.h"
#include "support/picture_builder.h"

namespace sb = sprite_builder;
namespace pb = picture_builder;

namespace sprite_test {

std::vector<pb::Colour> CardColours() {
    std::vector<pb::Colour> colours(256);
    for (int i = 0; i < 6; ++i)
        colours[size_t(i)] = {uint8_t(kColour[i] >> 16), uint8_t(kColour[i] >> 8), uint8_t(kColour[i])};
    // Starts at 6 and not 0, since index 0 would give pure green here. No filler matches one of
    // the six known colours: 255, for one, gives (255, 0, 127), not red.
    for (int i = 6; i < 256; ++i) colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i / 2)};
    return colours;
}

sb::Bytes CardColourTable() { return pb::ColourTable(CardColours()); }

sb::Bytes BoxFilm(const std::vector<uint8_t>& colours, int w, int h) {
    int n = int(colours.size());
    sb::Film f;
    for (int i = 0; i < n; ++i) f.frames.push_back({{int16_t(i * w), 0, int16_t(i * w + w), int16_t(h)}});
    // x / w picks the colour: with three colours 8 wide, x = 17 gives 2, the third.
    f.block1 = sb::PixPak(n * w, h, 8, sb::Rows(n * w, h, 8, [&](int x, int) { return colours[size_t(x / w)]; }), 4,
                          CardColourTable());
    return sb::BuildFilm(f);
}

sb::Sprite PathSprite(const std::vector<sb::Point>& points, uint32_t interval, const sb::Bytes& film) {
    namespace f = sb::field;
    sb::Sprite s;
    // The box's top-left corner lands on the path's points. The size stays 8 x 8 whatever the
    // film, so a test playing larger frames sets dest itself.
    s.dest = {0, 0, 8, 8};
    s.U16(f::kAnimationKind, 2).U16(f::kContinueTest, 5).U16(f::kPathTiming, 2).U16(f::kPathIntervalSource, 0);
    s.U16(f::kPathStepMode, 1).U32(f::kPathInterval, interval).U32(f::kPathIncrement, 1);
    s.U32(f::kPointLimit, uint32_t(points.size())).U32(f::kFrameLimit, 1);
    s.path = sb::BuildPath(points);
    s.film = film;
    return s;
}

Handle ToHandle(const sb::Bytes& bytes) {
    Handle h = NewHandle(uint32_t(bytes.size()));
    // No memory gives a null handle back, and empty input a handle with nothing copied.
    if (h && !bytes.empty()) {
        std::memcpy(HLock(h), bytes.data(), bytes.size());
        HUnlock(h);
    }
    return h;
}

}  // namespace sprite_test

void SpriteTest::StartCard(int depth, const std::vector<stack_builder::Object>& objects) {
    using namespace sprite_test;
    StartDisplay(depth, kW, kH);
    stack_builder::Stack s = pb::OneColourCard(kW, kH, kWhite, CardColours());
    // The stack stays 8 bits deep; only the display takes the depth under test.
    s.depth = 8;
    stack_builder::Card& c = s.cards[0];
    for (const auto& o : objects) c.Add(o);
    LoadStack(s);
    ShowCard(GetCardByIndex(1), 3, 8, 1);
}

void SpriteTest::Run(int ms, int every) {
    // Rounds up to whole steps: 102 ms in steps of 5 moves the clock by 105. A step of 0 would
    // never end.
    for (int t = 0; t < ms; t += every) {
        win::testing::AdvanceClock(win::DWORD(every));
        SpriteIdle();
    }
}

bool SpriteTest::ShowsBox(int left, int top, int w, int h, uint32_t colour, uint32_t around) {
    for (int y = top; y < top + h; ++y)
        for (int x = left; x < left + w; ++x)
            if (WindowColour(x, y) != colour) return false;
    // One pixel beside and one above the top-left corner stand for the surroundings; at the
    // window's edge there is none to read.
    if (left > 0 && WindowColour(left - 1, top) != around) return false;
    if (top > 0 && WindowColour(left, top - 1) != around) return false;
    return true;
}
