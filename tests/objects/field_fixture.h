// Cards with text fields for the field suites: a white card in a palette of
// white, black, red, green and blue, shown on the headless display with the
// text engine started; style runs and field records in stored form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_fixture.h"
#include "display/display_list.h"
#include "display/show_card.h"
#include "document/card_list.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "platform/byte_order.h"
#include "support/picture_builder.h"
#include "support/stack_builder.h"

namespace field_fixture {

constexpr int kW = 200, kH = 150;
// Stored colour numbers (palette index + 1).
constexpr uint16_t kWhite = 1, kBlack = 2, kRed = 3, kGreen = 4, kBlue = 5;
constexpr uint32_t kWhiteRgb = 0xFFFFFF, kRedRgb = 0xFF0000, kGreenRgb = 0x00FF00, kBlueRgb = 0x0000FF;

using stack_builder::Bytes;

inline std::vector<picture_builder::Colour> Colours() {
    std::vector<picture_builder::Colour> c(256, {128, 128, 128});
    c[0] = {255, 255, 255};
    c[1] = {0, 0, 0};
    c[2] = {255, 0, 0};
    c[3] = {0, 255, 0};
    c[4] = {0, 0, 255};
    c[5] = {192, 192, 192};
    return c;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Run {
    uint32_t start = 0;
    uint16_t fontId = 0;
    uint8_t face = 0;
    uint16_t size = 16;  // stored pixels
    uint8_t red = 0, green = 0, blue = 0;
};

// A StyleRuns in stored form.
inline Bytes Runs(const std::vector<Run>& runs, int count = -1) {
    Bytes b(2 + 20 * runs.size(), 0);
    PutBE16(b.data(), uint16_t(count < 0 ? runs.size() : count));
    for (size_t i = 0; i < runs.size(); ++i) {
        uint8_t* r = b.data() + 2 + 20 * i;
        PutBE32(r, runs[i].start);
        PutBE16(r + 4, 16);
        PutBE16(r + 6, 12);
        PutBE16(r + 8, runs[i].fontId);
        r[10] = runs[i].face;
        PutBE16(r + 12, runs[i].size);
        PutBE16(r + 14, uint16_t(runs[i].red << 8));
        PutBE16(r + 16, uint16_t(runs[i].green << 8));
        PutBE16(r + 18, uint16_t(runs[i].blue << 8));
    }
    return b;
}

// A field of one text for card 1.
inline stack_builder::Object TextField(uint16_t id, stack_builder::Rect r, const std::string& text,
                                       const Bytes& runs = {}, uint16_t fieldFlags = 0x08, uint16_t fill = kWhite) {
    stack_builder::Object f = stack_builder::Field(id, r, "field");
    f.U16(field_record::kFieldFlags, fieldFlags).U16(field_record::kFillColour, fill);
    stack_builder::TextSub t;
    t.cardID = 1;
    t.text = Text(text);
    t.styles = runs;
    f.texts.push_back(t);
    return f;
}

inline stack_builder::Stack WhiteCard() { return picture_builder::OneColourCard(kW, kH, 0, Colours()); }

class FieldTest : public DisplayTest {
protected:
    void Show(const stack_builder::Stack& s, int card = 1, int depth = 32) {
        StartDisplay(depth, kW, kH);
        LoadStack(s);
        InitTextEngine();
        gCurCard = GetCardByIndex(card);
        gCurCardID = GetCardID(gCurCard);
        ShowCard(gCurCard, 3, 8, 1);
    }
    // The node of a field and its engine document.
    static DataBaseHandle Node(uint16_t id) { return FindDataBaseObject(96, id); }
    static pg_ref Doc(uint16_t id) {
        DataBaseNode* n = LockNode(Node(id));
        pg_ref pg = n ? n->field.text : 0;
        UnlockNode(Node(id));
        return pg;
    }
    static std::string EngineText(pg_ref pg) {
        std::string s;
        int32_t at = 0, length = 0;
        while (const uint8_t* p = pgExamineText(pg, at, &length)) {
            s.append(reinterpret_cast<const char*>(p), size_t(length));
            at += length;
        }
        return s;
    }
    static void MarkDirty(uint16_t id) {
        DataBaseNode* n = LockNode(Node(id));
        if (n) n->field.textChanged = 1;
        UnlockNode(Node(id));
    }
    // The card's record of a field: its bytes, host order.
    static Bytes Record(uint16_t id, Handle card = 0) {
        Handle c = card ? card : gCurCard;
        uint32_t size = GetHandlSize(c);
        HandleLock l(c);
        for (uint32_t p = GetFirstObjOffset(c); p && IsObjectAt(l.get(), size, p);
             p = NextObjectOffset(l.get(), size, p))
            if (GetNative16(l.get() + p) == 96 && GetNative16(l.get() + p + 2) == id)
                return Bytes(l.get() + p, l.get() + p + GetNative32(l.get() + p + 12));
        return {};
    }
};

}  // namespace field_fixture
