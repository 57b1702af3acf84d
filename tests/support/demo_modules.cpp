#include <cstring>

#include "objects/action_record.h"
#include "objects/button_record.h"
#include "support/demo_stack.h"
#include "support/picture_builder.h"

namespace demo_stack {

namespace pb = picture_builder;

// Card 8: the landscape with a lamp and a button that runs the toggler
// module (module 17, TOGGLER.DLL in the modules folder): each press hides
// or shows the lamp, and the module counts the presses in its data.
void AddModulesCard(stack_builder::Stack& s) {
    stack_builder::Card& card = s.AddCard(8);
    card.name = "Modules";
    card.bkgndKind = 3;
    card.bkgndCardID = 1;
    const int size = 64;
    pb::Bytes light =
        pb::Rows8(size, size, [](int x, int y) { return uint8_t((x / 8 + y / 8) % 2 ? kYellow : kOrange); });
    stack_builder::Object lamp = pb::GraphicObject(
        160, stack_builder::Rect{224, 120, 224 + size, 120 + size}, light, false,
        pb::MaskBlock(size, size, [](int x, int y) { return (x - 32) * (x - 32) + (y - 32) * (y - 32) <= 32 * 32; }), 2,
        kBlack + 1);
    lamp.name = "Lamp";
    card.Add(lamp);
    stack_builder::Object press = stack_builder::Button(161, stack_builder::Rect{196, 220, 316, 250}, "Lamp on/off");
    press.U16(button_record::kActionFlags, 0x0008)
        .U16(button_record::kShape, 2)
        .U16(button_record::kLook, 0x08)
        .U16(button_record::kTextColour, kBlack + 1)
        .U16(button_record::kFillColour, kWhite + 1);
    press.Add(stack_builder::Action(action_record::kModule).U16(action_record::kModuleID, 17).Data({0, 0, 0, 0}));
    card.Add(press);
    card.Add(GoButton(162, kRight, "Next", kNext));
    card.Add(GoButton(163, kLeft, "Back", kBack));
    card.Add(GoButton(164, kMiddle, "Previous", kPrevious));

    // The module's record as the stack keeps it (numbers little-endian).
    stack_builder::Resource zebs;
    zebs.type = stack_builder::Type("ZEBs");
    zebs.id = 17;
    zebs.name = "Toggler";
    zebs.data.assign(561 + 20, 0);
    zebs.data[2] = 17;
    std::memcpy(zebs.data.data() + 16, "Toggler", 7);
    std::memcpy(zebs.data.data() + 48, "TOGGLER.DLL", 11);
    std::memcpy(zebs.data.data() + 560, "Toggles the lamp", 16);
    s.resources.push_back(zebs);
}

}  // namespace demo_stack
