// Card 5: text fields over the shared landscape. An editable field of mixed
// styles with a frame and a scroll bar, whose word "home" links to the first
// card; a locked field whose word "onward" links to the next card.
#include <cstring>

#include "objects/button_record.h"
#include "objects/field_record.h"
#include "support/demo_stack.h"

namespace demo_stack {

namespace {

using stack_builder::Bytes;
using stack_builder::Rect;

// These ids join two tables: FontMap gives each face its id and the style runs refer to it, so a
// font used in a run needs an entry there.
constexpr uint16_t kTimes = 1000, kCourier = 1001, kArial = 1002;

// High byte first, whatever the host's order: 1000 is stored as 03 E8. The buffer must already
// reach past at + 1, as nothing is appended here.
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = uint8_t(v >> 8);
    b[at + 1] = uint8_t(v);
}

void Put32(Bytes& b, size_t at, uint32_t v) {
    Put16(b, at, uint16_t(v >> 16));
    Put16(b, at + 2, uint16_t(v));
}

// The stack's font map: 92-byte entries, a zero entry at the end.
Bytes FontMap() {
    Bytes b;
    for (auto [face, id] : {std::pair{"Times New Roman", kTimes}, {"Courier New", kCourier}, {"Arial", kArial}}) {
        Bytes e(92, 0);
        // The name is a length byte and its characters without a terminator, so it must end before
        // the id at byte 64: 63 characters at most.
        e[0] = uint8_t(std::strlen(face));
        std::memcpy(e.data() + 1, face, e[0]);
        Put16(e, 64, id);
        Put16(e, 90, 400);
        b.insert(b.end(), e.begin(), e.end());
    }
    // Growing by one zero-filled entry ends the map: 3 x 92 = 276 bytes become 368.
    b.resize(b.size() + 92, 0);
    return b;
}

struct Style {
    const char* from;  // the run starts at this text
    uint16_t font;
    uint8_t face;
    uint16_t size;  // pixels
    uint8_t red, green, blue;
};

// Packs a count and one 20-byte record per style, so the locked field's three styles take 2 + 3 x
// 20 = 62 bytes. Bytes not written, such as the one after the face, stay zero.
Bytes Runs(const std::string& text, const std::vector<Style>& styles) {
    Bytes b(2 + 20 * styles.size(), 0);
    Put16(b, 0, uint16_t(styles.size()));
    for (size_t i = 0; i < styles.size(); ++i) {
        const Style& s = styles[i];
        size_t at = 2 + 20 * i;
        // Takes the first match in the whole text, not the next one after the previous run, so a
        // start string must not occur earlier. Plain runs restart at strings such as ", italic":
        // "bold" is at 47, ", italic" at 51 and "italic" at 53. A string that is not found gives
        // offset 0.
        size_t start = text.find(s.from);
        Put32(b, at, uint32_t(start == std::string::npos ? 0 : start));
        // A quarter more than the size, rounded down: 16 gives 20, 11 gives 13.
        Put16(b, at + 4, uint16_t(s.size + s.size / 4));
        Put16(b, at + 6, s.size);
        Put16(b, at + 8, s.font);
        b[at + 10] = s.face;
        Put16(b, at + 12, s.size);
        // Each 8-bit colour value fills the high byte of a 16-bit one: 220 becomes 56320.
        Put16(b, at + 14, uint16_t(s.red << 8));
        Put16(b, at + 16, uint16_t(s.green << 8));
        Put16(b, at + 18, uint16_t(s.blue << 8));
    }
    return b;
}

stack_builder::Object Field(uint16_t id, Rect r, const std::string& name, uint16_t fieldFlags, const std::string& text,
                            const Bytes& runs) {
    stack_builder::Object f = stack_builder::Field(id, r, name);
    f.U16(field_record::kFieldFlags, fieldFlags).U16(field_record::kFillColour, kWhite + 1);
    stack_builder::TextSub sub;
    // Must match the id AddFieldsCard passes to AddCard, since the text is stored under a card id.
    sub.cardID = 5;
    sub.text.assign(text.begin(), text.end());
    sub.styles = runs;
    f.texts.push_back(sub);
    return f;
}

// The button made here is not added to a card; it only carries the destination, transition and
// flags into HotLinkData. The destination is either a card id, such as 1, or a code such as kNext.
stack_builder::Resource Link(uint16_t id, uint16_t field, const std::string& word, int16_t destination) {
    stack_builder::Object go = stack_builder::Button(0, {0, 0, 0, 0});
    go.U16(button_record::kDestination, uint16_t(destination))
        .U16(button_record::kTransition, 3)
        .U16(button_record::kActionFlags, 0x20);
    stack_builder::Resource r;
    r.type = stack_builder::Type("Hlnk");
    r.id = id;
    r.data = stack_builder::HotLinkData(id, field, word, "", &go);
    return r;
}

}  // namespace

void AddFieldsCard(stack_builder::Stack& s) {
    stack_builder::Card& c = s.AddCard(5);
    c.name = "Fields";
    c.bkgndKind = 3;
    c.bkgndCardID = 1;

    const std::string text =
        "Text fields\r"
        "This text comes in several styles: bold, italic, underlined, red, blue, large and small, "
        "in Times, Courier and Arial.\r"
        "Drag to select, type to add text, and hold the arrows of the scroll bar to see the rest.\r"
        "Click the word home to go to the first card.\r"
        "One more line.\rAnd another.\rThe last line of the field.";
    c.Add(Field(100, Rect{20, 20, 300, 150}, "Styled", 0x09, text,
                Runs(text, {{"Text fields", kArial, 1, 20, 0, 0, 0}, {"This text", kTimes, 0, 16, 0, 0, 0},
                            {"bold", kTimes, 1, 16, 0, 0, 0},        {", italic", kTimes, 0, 16, 0, 0, 0},
                            {"italic", kTimes, 2, 16, 0, 0, 0},      {", underlined", kTimes, 0, 16, 0, 0, 0},
                            {"underlined", kTimes, 4, 16, 0, 0, 0},  {", red", kTimes, 0, 16, 0, 0, 0},
                            {"red", kTimes, 0, 16, 220, 30, 30},     {", blue", kTimes, 0, 16, 0, 0, 0},
                            {"blue", kTimes, 0, 16, 20, 40, 200},    {", large", kTimes, 0, 16, 0, 0, 0},
                            {"large", kTimes, 0, 24, 0, 0, 0},       {" and small", kTimes, 0, 16, 0, 0, 0},
                            {"small", kTimes, 0, 11, 0, 0, 0},       {", in Times", kTimes, 0, 16, 0, 0, 0},
                            {"Courier", kCourier, 0, 16, 0, 0, 0},   {" and Arial", kTimes, 0, 16, 0, 0, 0},
                            {"Arial", kArial, 0, 16, 0, 0, 0},       {".\rDrag", kTimes, 0, 16, 0, 0, 0},
                            {"home", kTimes, 4, 16, 20, 40, 200},    {" to go", kTimes, 0, 16, 0, 0, 0}})));
    const std::string note = "A locked field: click onward for the next card.";
    c.Add(Field(101, Rect{320, 120, 500, 200}, "Locked", 0x0A, note,
                Runs(note, {{"A locked", kArial, 0, 15, 0, 0, 0},
                            {"onward", kArial, 5, 15, 30, 170, 60},
                            {" for", kArial, 0, 15, 0, 0, 0}})));
    c.Add(GoButton(103, kLeft, "Back", kBack));
    c.Add(GoButton(104, kMiddle, "Previous", kPrevious));
    c.Add(GoButton(105, kRight, "Next", kNext));

    // Field ids and words must match the fields added above. The underline and colour in a word's
    // run only mark it; the destination comes from this resource.
    s.resources.push_back(Link(110, 100, "home", 1));
    s.resources.push_back(Link(111, 101, "onward", kNext));
    stack_builder::Resource fonts;
    fonts.type = stack_builder::Type("FntL");
    fonts.id = 128;
    fonts.data = FontMap();
    s.resources.push_back(fonts);
}

}  // namespace demo_stack
