/*
 * Builds whole stacks out of draws from the caller's generator. RandomStack numbers its cards from
 * 1, gives some a packed picture, fills them with random buttons, fields and graphics, and then
 * lets MixInto add the extras its caller asked for. RandomCards builds such a stack without extras
 * and cuts the stored card records out of its bytes. All draws come from one generator, so adding,
 * removing or reordering a draw changes what is drawn after it.
 */
#include "random_stacks.h"

#include <string>

#include "objects/action_record.h"
#include "platform/byte_order.h"

namespace sb = stack_builder;

namespace random_stacks {

namespace {

// The first two values stay below 200 and the last two start at 200, so the rectangle is never
// empty or inverted.
sb::Rect RandomRect(Rng& rng) {
    return {int16_t(Pick(rng, 200)), int16_t(Pick(rng, 200)), int16_t(200 + Pick(rng, 300)),
            int16_t(200 + Pick(rng, 140))};
}

sb::Bytes RandomRef(Rng& rng) {
    static const char* const kPaths[] = {"C::SOUNDS:BELL.WAV", "Disk:Stacks:Other", "Vol:Apps:Edit",
                                         "C::DOCS:READ.TXT",   "Disk:Art:Dog.bmp",  "X"};
    std::string path = kPaths[Pick(rng, 6)];
    // A path without a colon, such as X, is its own name: rfind gives npos, and npos + 1 wraps to
    // 0.
    return sb::StoredFileRef(path, path.substr(path.rfind(':') + 1));
}

sb::Action RandomAction(Rng& rng) {
    static const uint16_t kKinds[] = {51, 56, 59, 60, 64, 80, 82, 83, 89, 119, 129, 130};
    sb::Action a(kKinds[Pick(rng, 12)]);
    // The high byte at offset 22 stays clear, because bit 0x0200 there marks a padded reference in
    // the held form.
    a.U16(2, uint16_t(rng()))
        .R(action_record::kRect, RandomRect(rng))
        .U16(16, uint16_t(rng()))
        .U16(22, uint16_t(rng() & 0x00FF));
    switch (a.kind) {
    case 59: {
        sb::Bytes doc = Pick(rng, 3) ? RandomRef(rng) : sb::Bytes();
        // Offset 18 gives the first reference's size, 0 when there is none, so that the second can
        // be found behind it.
        a.U32(18, uint32_t(doc.size())).Data(doc);
        if (Pick(rng, 4)) a.Data(RandomRef(rng));
        break;
    }
    case 56:
        if (Pick(rng, 2))
            a.Data({'S', 'p', 'r', 't', 1, 2});
        else {
            sb::Bytes head(36, 0);  // a frame head and items: count at 2 of the data
            int count = Pick(rng, 3);
            PutBE16(&head[2], uint16_t(count));
            for (int i = 0; i < count; ++i) {
                sb::Bytes item(12 + Pick(rng, 8), 0);
                PutBE32(&item[2], uint32_t(item.size()));
                head.insert(head.end(), item.begin(), item.end());
            }
            a.Data(head);
        }
        break;
    case 60:
    case 82:
    case 89: a.Data(RandomRef(rng)); break;
    case 130: a.Data(sb::Bytes(8)); break;
    default: a.Data(RandomBytes(rng, Pick(rng, 12)));
    }
    return a;
}

sb::Object RandomObject(Rng& rng, uint16_t id) {
    switch (Pick(rng, 3)) {
    case 0: {
        sb::Object b = sb::Button(id, RandomRect(rng), "B");
        for (int n = Pick(rng, 4); n > 0; --n) b.Add(RandomAction(rng));
        return b;
    }
    case 1: {
        sb::Object f = sb::Field(id, RandomRect(rng), "F");
        if (Pick(rng, 2)) f.flags = 0x40;
        for (int n = 1 + Pick(rng, 3); n > 0; --n) {
            sb::TextSub t;
            t.cardID = uint16_t(rng());
            // Only the first text of a flagged field is a file reference; later ones are plain
            // bytes.
            t.text = (f.flags && f.texts.empty()) ? RandomRef(rng) : RandomBytes(rng, Pick(rng, 30));
            t.styles = RandomBytes(rng, Pick(rng, 10));
            f.texts.push_back(t);
        }
        return f;
    }
    default: {
        sb::Object g = sb::Graphic(id, RandomRect(rng), "G");
        if (Pick(rng, 2)) {
            g.flags = 0x40;
            g.body = RandomRef(rng);
        } else {
            g.body = RandomBytes(rng, Pick(rng, 40));
        }
        if (Pick(rng, 2)) {
            g.mask = RandomBytes(rng, 24 + 4 * Pick(rng, 8) + 1);
            // A zero height covers masks that keep their own size instead of taking the object's.
            if (Pick(rng, 2)) PutBE16(&g.mask[2], 0);
        }
        if (Pick(rng, 3) == 0) g.extra = RandomBytes(rng, Pick(rng, 6));
        g.pad = Pick(rng, 2);
        return g;
    }
    }
}

// A graphic of 16 x 4 pixels at 8 bits whose picture decodes: rows of one
// colour each.
sb::Object DecodingGraphic(Rng& rng, uint16_t id) {
    sb::Object g = sb::Graphic(id, {0, 0, 16, 4}, "P");
    // 0xF1 is -15 as a signed byte, a PackBits run of 1 + 15 = 16 equal pixels: one whole row.
    for (int row = 0; row < 4; ++row) g.body.insert(g.body.end(), {0xF1, uint8_t(rng())});
    return g;
}

// The extras of a mix on one card's objects.
void MixInto(Rng& rng, const Mix& mix, sb::Card& card, int c) {
    for (sb::Object& o : card.objects) {
        if (mix.deletions && Pick(rng, 8) == 0) o.flags = uint16_t(o.flags | 0x01);
        if (mix.modules && o.kind == 48 && Pick(rng, 2))
            o.U16(20, 0x0008)
                .Add(sb::Action(action_record::kModule).U16(action_record::kModuleID, uint16_t(7 + Pick(rng, 3))));
    }
    if (mix.pictures && Pick(rng, 2)) card.Add(DecodingGraphic(rng, uint16_t(c * 10 + 9)));
    if (mix.deletions && Pick(rng, 10) == 0) card.flags = 0x01;
    // The card must have no picture of its own, and the pick from 1 to c - 1 keeps to cards that
    // already exist.
    if (mix.groups && c > 1 && card.bkgndKind == 0 && Pick(rng, 4) == 0) {
        card.bkgndKind = 3;
        card.bkgndCardID = uint16_t(1 + Pick(rng, c - 1));
    }
}

}  // namespace

// Gives 0 to n - 1; n must be above 0, as a remainder by zero is undefined.
int Pick(Rng& rng, int n) { return int(rng() % uint32_t(n)); }

sb::Bytes RandomBytes(Rng& rng, int n) {
    sb::Bytes b = sb::Bytes(size_t(n));
    for (uint8_t& x : b) x = uint8_t(rng());
    return b;
}

sb::Stack RandomStack(Rng& rng, int n, const Mix& mix) {
    sb::Stack s;
    for (int c = 1; c <= n; ++c) {
        sb::Card& card = s.AddCard(uint16_t(c));
        if (Pick(rng, 3) == 0) {
            card.bkgndKind = 1;
            card.picture.format = uint16_t(1 + Pick(rng, 2));
            if (Pick(rng, 2)) card.picture.colourTable = sb::MacColourTable(4, Pick(rng, 2));
            card.picture.data = RandomBytes(rng, Pick(rng, 40));
        }
        // Object ids stay apart within the stack: card 3 gets 31 to 35 here, and 39 for a graphic
        // from MixInto.
        for (int o = Pick(rng, 6); o > 0; --o) card.Add(RandomObject(rng, uint16_t(c * 10 + o)));
        MixInto(rng, mix, card, c);
    }
    return s;
}

std::vector<sb::Bytes> RandomCards(Rng& rng, int n) {
    sb::Built built = sb::Build(RandomStack(rng, n));
    std::vector<sb::Bytes> cards;
    for (size_t at : built.cardOffsets) {
        // The stored length is big-endian, 2 bytes into the record, and counts from the record's
        // start.
        uint32_t length = GetBE32(&built.bytes[at + 2]);
        cards.emplace_back(built.bytes.begin() + at, built.bytes.begin() + at + length);
    }
    return cards;
}

}  // namespace random_stacks
