// Cards with buttons for the button suites: a green card in a palette of
// white, red, green and blue, shown on the headless display.
#pragma once

#include <cstdint>
#include <vector>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "objects/button_record.h"
#include "support/picture_builder.h"
#include "support/stack_builder.h"

namespace button_fixture {

constexpr int kW = 160, kH = 100;
// Stored colour numbers (palette index + 1).
constexpr uint16_t kRed = 2, kGreen = 3, kBlue = 4;
constexpr uint32_t kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00, kBlueRgb = 0x0000FF;

inline std::vector<picture_builder::Colour> Colours() {
    std::vector<picture_builder::Colour> c(256);
    c[0] = {255, 255, 255};
    c[1] = {255, 0, 0};
    c[2] = {0, 255, 0};
    c[3] = {0, 0, 255};
    return c;
}

inline stack_builder::Stack GreenCard() { return picture_builder::OneColourCard(kW, kH, 2, Colours()); }

// A button of a shape, red with a blue name.
inline stack_builder::Object ShapedButton(uint16_t id, stack_builder::Rect r, uint16_t shape,
                                          const std::string& name = "", uint16_t look = 0) {
    stack_builder::Object b = stack_builder::Button(id, r, name);
    b.U16(button_record::kShape, shape)
        .U16(button_record::kLook, look)
        .U16(button_record::kTextColour, kBlue)
        .U16(button_record::kFillColour, kRed);
    return b;
}

inline DataBaseNode* Node(uint16_t id) { return LockNode(FindDataBaseObject(48, id)); }
inline void Unlock(uint16_t id) { UnlockNode(FindDataBaseObject(48, id)); }

}  // namespace button_fixture
