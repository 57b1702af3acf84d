/*
 * Assembles complete stack files from plain descriptions: a 128-byte head, the cards with their
 * pictures and objects, then the resources, all big-endian. Build drives the work, and each level
 * below it makes a zeroed head, appends its contents and stores its length once the size is known.
 * Alongside the bytes, the levels collect notes on where length and count fields lie and which
 * value would reach too far. Those offsets start out relative to the record and are shifted at
 * each level until they count from the start of the file. SmallStack supplies a varied example,
 * and WriteTempFile puts built bytes on disk.
 */
#include "support/stack_builder.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "objects/action_record.h"
#include "objects/button_record.h"

namespace stack_builder {

namespace {

// A growing byte buffer. The u8, u16, u32, zeros and bytes calls append, while the ones named "at"
// overwrite bytes that must exist already, which is how heads are filled in after their contents.
struct W {
    Bytes b;
    size_t size() const { return b.size(); }
    void u8(uint8_t v) { b.push_back(v); }
    void u16(uint16_t v) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    void u32(uint32_t v) {
        u16(uint16_t(v >> 16));
        u16(uint16_t(v));
    }
    void at16(size_t pos, uint16_t v) {
        b[pos] = uint8_t(v >> 8);
        b[pos + 1] = uint8_t(v);
    }
    void at32(size_t pos, uint32_t v) {
        at16(pos, uint16_t(v >> 16));
        at16(pos + 2, uint16_t(v));
    }
    void atRect(size_t pos, Rect r) {  // stored top, left, bottom, right
        at16(pos, uint16_t(r.top));
        at16(pos + 2, uint16_t(r.left));
        at16(pos + 4, uint16_t(r.bottom));
        at16(pos + 6, uint16_t(r.right));
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
    void bytes(const Bytes& x) { b.insert(b.end(), x.begin(), x.end()); }
    // One length byte, then at most fieldLen - 1 characters: a field of 16 keeps 15 and cuts the
    // rest. The bytes after the text are left as they were, zero in a fresh head.
    void countedAt(size_t pos, const std::string& s, size_t fieldLen) {
        size_t n = s.size() < fieldLen - 1 ? s.size() : fieldLen - 1;
        b[pos] = uint8_t(n);
        std::memcpy(&b[pos + 1], s.data(), n);
    }
};

using Lengths = std::vector<LengthField>;

// Turns offsets within an inner record into offsets within the one around it, which holds it at
// by. The bounds stay as they are, since they do not depend on the position.
void Shift(Lengths* out, const Lengths& in, size_t by) {
    if (!out) return;
    for (LengthField f : in) {
        f.offset += by;
        out->push_back(f);
    }
}

// Notes the two counted-string lengths of a stored reference at refStart.
void NoteFileRef(Lengths* out, const Bytes& b, size_t refStart, size_t recordEnd) {
    // An empty record has no length byte to read.
    if (refStart >= recordEnd) return;
    size_t n = b[refStart];
    size_t past = recordEnd - refStart;  // 1 + n would reach past the record
    // The field is a single byte, so a bound above 255 could not be stored and gets no note.
    if (past <= 255) out->push_back({refStart, 1, uint32_t(past), "file reference path length"});
    // Follows the layout of StoredFileRef: count, path, a pad byte when these are odd together,
    // six bytes, then the name. A path of 18 characters puts the name at 1 + 18 + 1 + 6 = 26.
    size_t nameAt = refStart + 1 + n + ((1 + n) & 1) + 6;
    if (nameAt < recordEnd && recordEnd - nameAt <= 255)
        out->push_back({nameAt, 1, uint32_t(recordEnd - nameAt), "file reference name length"});
}

// Overwrites only, so each field must lie within what w holds. Where fields overlap, 32-bit values
// win over 16-bit ones and rectangles over both.
void PutFields(W& w, const std::map<int, uint16_t>& u16, const std::map<int, uint32_t>& u32,
               const std::map<int, Rect>& rects) {
    for (auto& [o, v] : u16) w.at16(o, v);
    for (auto& [o, v] : u32) w.at32(o, v);
    for (auto& [o, r] : rects) w.atRect(o, r);
}

// Tells a sprite record from a frame list, as both can be the data of a kind 56 action.
bool IsSprite(const Bytes& d) { return d.size() >= 4 && d[0] == 'S' && d[1] == 'p' && d[2] == 'r' && d[3] == 't'; }

// A 32-byte head, then the data. Kind, flags and length are written after the free fields, so an
// entry for offset 0 or 12 has no effect, while one for the flags at 22 is picked up and merged.
Bytes ActionBytes(const Action& a, Lengths* lf) {
    W w;
    w.zeros(32);
    w.bytes(a.data);
    PutFields(w, a.u16, a.u32, a.rects);  // fields may lie in the data too
    w.at16(0, a.kind);
    uint16_t flags = a.u16.count(22) ? a.u16.at(22) : 0;
    // The head is even, so the data alone decides. With 5 bytes of data the record takes 32 + 5 +
    // 1 = 38 bytes; the stored length counts the pad and 0x0200 records it.
    if (a.padOdd && (a.data.size() & 1)) {
        w.u8(0);
        flags |= 0x0200;
    }
    w.at16(22, flags);
    // lengthAdjust alters the stored length alone; the notes below use the true end.
    w.at32(12, uint32_t(int64_t(w.size()) + a.lengthAdjust));
    size_t end = w.size();
    if (lf) {
        if (a.kind == 59) {
            lf->push_back({18, 4, uint32_t(end - 32 + 1), "launch first reference length"});
            NoteFileRef(lf, w.b, 32, end);
            uint32_t l1 = a.u32.count(18) ? a.u32.at(18) : 0;
            // The second reference starts right after the first, whose length is at 18: with a
            // first one of 33 bytes it lies at 65. A length that leads past the end gives no note.
            if (32 + l1 < end) NoteFileRef(lf, w.b, 32 + l1, end);
        } else if (a.kind == 60 || a.kind == 82 || a.kind == 89) {
            NoteFileRef(lf, w.b, 32, end);
        } else if (a.kind == 56 && !IsSprite(a.data) && a.data.size() >= 18) {
            uint16_t count = uint16_t((a.data[8] << 8) | a.data[9]);
            // An item takes at least 12 bytes, so this is one more than could fit. Two items of 14
            // bytes end at 78, and (78 - 50) / 12 + 1 = 3.
            lf->push_back({32 + 8, 2, uint32_t((end - 50) / 12 + 1), "frame item count"});
            size_t p = 32 + 18;
            for (int i = 0; i < count && p + 12 <= end; ++i) {
                uint32_t len = (uint32_t(w.b[p + 8]) << 24) | (uint32_t(w.b[p + 9]) << 16) |
                               (uint32_t(w.b[p + 10]) << 8) | w.b[p + 11];
                lf->push_back({p + 8, 4, uint32_t(end - p + 1), "frame item length"});
                // Without a length there is no way on to the next item.
                if (len == 0) break;
                p += len;
            }
        }
    }
    return w.b;
}

// One layout for each family: actions follow the head in kind 48; body, mask and extra bytes
// follow it in kind 16; text sub-records follow it in any other kind. The free fields go in first,
// so kind, id, rectangle, name, flags and length from the object itself replace entries at the
// same offsets.
Bytes ObjectBytes(const Object& o, Lengths* lf) {
    W w;
    Lengths inner;
    size_t head = o.kind == 48 ? 136 : o.kind == 16 ? 80 : 128;
    w.zeros(head);
    PutFields(w, o.u16, o.u32, o.rects);
    w.at16(0, o.kind);
    w.at16(2, o.id);
    w.atRect(4, o.rect);
    uint16_t flags = o.flags;
    if (o.kind == 48) {
        w.countedAt(28, o.name, 32);
        for (const Action& a : o.actions) {
            size_t at = w.size();
            Lengths al;
            Bytes ab = ActionBytes(a, &al);
            w.bytes(ab);
            // A bound of 0 means "not known yet": it depends on where the object ends and is
            // filled in at the bottom of this method.
            inner.push_back({at + 12, 4, 0, "action length"});
            Shift(&inner, al, at);
        }
    } else if (o.kind == 16) {
        w.countedAt(38, o.name, 16);
        // Mask and extra bytes have their lengths stored here; no length is written for the body,
        // which is what lies between the head and the mask.
        w.at32(60, uint32_t(o.mask.size()));
        w.at32(64, uint32_t(o.extra.size()));
        size_t bodyAt = w.size();
        w.bytes(o.body);
        // Flag 0x40 marks a body that is a file reference instead of picture data, so it has
        // string lengths to note.
        if (flags & 0x40) NoteFileRef(&inner, w.b, bodyAt, bodyAt + o.body.size());
        w.bytes(o.mask);
        w.bytes(o.extra);
        // Follows o.pad alone, whether the size is odd or even, unlike the padding of actions and
        // pictures.
        if (o.pad) {
            w.u8(0);
            flags |= 0x0200;
        }
    } else {
        w.countedAt(72, o.name, 16);
        for (const TextSub& t : o.texts) {
            size_t at = w.size();
            w.u16(99);
            w.u16(t.cardID);
            w.u32(t.flags);
            w.u32(uint32_t(t.text.size()));
            // The total counts the 16 bytes of the sub-record's own head: 5 bytes of text and 8 of
            // styles make 29.
            w.u32(uint32_t(16 + t.text.size() + t.styles.size()));
            w.bytes(t.text);
            w.bytes(t.styles);
            inner.push_back({at + 12, 4, 0, "text sub-record length"});
            inner.push_back({at + 8, 4, uint32_t(w.size() - at - 16 + 1), "text length"});
        }
    }
    // Written after the contents, because padding may have added 0x0200.
    w.at16(22, flags);
    w.at32(12, uint32_t(w.size()));
    if (lf) {
        size_t end = w.size();
        for (LengthField f : inner) {
            // An open bound belongs to a length at byte 12 of its record, so offset - 12 is the
            // record's start. An action at 136 in an object that ends at 200 gets 200 - 136 + 1 =
            // 65, one byte too many.
            if (f.pastContainer == 0) f.pastContainer = uint32_t(end - (f.offset - 12) + 1);
            lf->push_back(f);
        }
        if (o.kind == 16) {
            lf->push_back({60, 4, uint32_t(end - 80 + 1), "mask length"});
            lf->push_back({64, 4, uint32_t(end - 80 + 1), "data after mask length"});
        }
    }
    return w.b;
}

// Head, colour table, for format 2 the fill words, then the data. The pad byte for an odd size is
// counted in the length at 12 and flagged with 0x0200.
Bytes PictureBytes(const Picture& p) {
    W w;
    w.zeros(24);
    w.at16(0, 8);
    w.at16(2, p.format);
    w.bytes(p.colourTable);
    if (p.format == 2)
        for (uint32_t v : p.prefix) w.u32(v);
    w.bytes(p.data);
    uint16_t flags = 0;
    if (w.size() & 1) {
        w.u8(0);
        flags = 0x0200;
    }
    w.at16(10, flags);
    w.at32(12, uint32_t(w.size()));
    w.at32(16, uint32_t(p.colourTable.size()));
    return w.b;
}

// A 96-byte head, the card's own picture if it has one, the objects and a closing mark. The result
// does not depend on where the card will lie in the file.
Bytes CardBytes(const Card& c, Lengths* lf) {
    W w;
    w.zeros(96);
    w.at16(0, c.id);
    w.at16(6, c.bkgndKind);
    w.at16(8, c.bkgndCardID);
    w.at16(10, c.flags);
    w.at16(16, c.menuBar);
    w.at16(18, c.depth);
    w.at16(20, c.width);
    w.at16(22, c.height);
    w.countedAt(32, c.name, 16);
    w.at16(48, c.arrive);
    w.at16(50, c.leave);
    w.at16(52, c.click);
    w.at16(54, c.cursor);
    Lengths inner;
    // Kind 1 alone stores a picture. It comes straight after the head, so its fields are at fixed
    // offsets from 96.
    if (c.bkgndKind == 1) {
        Bytes pb = PictureBytes(c.picture);
        w.bytes(pb);
        inner.push_back({96 + 12, 4, 0, "picture block length"});
        inner.push_back({96 + 16, 4, uint32_t(pb.size() - 24 + 1), "colour table length"});
    }
    for (const Object& o : c.objects) {
        size_t at = w.size();
        Lengths ol;
        w.bytes(ObjectBytes(o, &ol));
        inner.push_back({at + 12, 4, 0, "object length"});
        Shift(&inner, ol, at);
    }
    w.u16(0);
    w.u16(0xFACE);
    // Taken after the closing 0 and 0xFACE, so the card length covers them.
    w.at32(2, uint32_t(w.size()));
    if (lf) {
        for (LengthField f : inner) {
            // The bounds still open here are those of the picture block and the objects, which
            // both keep their length at byte 12.
            if (f.pastContainer == 0) f.pastContainer = uint32_t(w.size() - (f.offset - 12) + 1);
            lf->push_back(f);
        }
    }
    return w.b;
}

}  // namespace

// Each string has a one-byte count, so neither may be longer than 255. The name's end is not
// padded, so a reference can have an odd length: "C::DOCS:READ.TXT" with "READ.TXT" takes 1 + 16 +
// 1 + 6 + 1 + 8 = 33 bytes.
Bytes StoredFileRef(const std::string& storedPath, const std::string& name) {
    W w;
    w.u8(uint8_t(storedPath.size()));
    w.bytes(Bytes(storedPath.begin(), storedPath.end()));
    if ((1 + storedPath.size()) & 1) w.u8(0);
    w.zeros(6);
    w.u8(uint8_t(name.size()));
    w.bytes(Bytes(name.begin(), name.end()));
    return w.b;
}

// The copied form of a block: the first of four head bytes is 1 and the bytes follow as they are,
// so tests can foresee the content without an encoder.
Bytes StoredLZRW1(const Bytes& raw) {
    Bytes out = {1, 0, 0, 0};
    out.insert(out.end(), raw.begin(), raw.end());
    return out;
}

Bytes MacColourTable(int n, bool firstWhite) {
    W w;
    w.u32(0x1234);
    w.u16(0);
    // The table stores the last index, not the count, so n must be at least 1. Four colours take 8
    // + 4 * 8 = 40 bytes.
    w.u16(uint16_t(n - 1));
    for (int i = 0; i < n; ++i) {
        w.u16(uint16_t(i));
        if (i == 0 && firstWhite) {
            w.u16(0xFFFF);
            w.u16(0xFFFF);
            w.u16(0xFFFF);
        } else {
            // Distinct multipliers keep the components apart, with the value in the high byte:
            // entry 3 gets 0x1500, 0x2700 and 0x5700.
            w.u16(uint16_t((i * 7 & 0xFF) << 8));
            w.u16(uint16_t((i * 13 & 0xFF) << 8));
            w.u16(uint16_t((i * 29 & 0xFF) << 8));
        }
    }
    return w.b;
}

Object Button(uint16_t id, Rect r, const std::string& name) {
    Object o;
    o.kind = 48;
    o.id = id;
    o.rect = r;
    o.name = name;
    return o;
}

Object Graphic(uint16_t id, Rect r, const std::string& name) {
    Object o;
    o.kind = 16;
    o.id = id;
    o.rect = r;
    o.name = name;
    // The same size as the object's rectangle, moved to start at 0, 0.
    o.rects[30] = {0, 0, int16_t(r.right - r.left), int16_t(r.bottom - r.top)};
    o.u16[54] = 8;
    return o;
}

Object Field(uint16_t id, Rect r, const std::string& name) {
    Object o;
    o.kind = 96;
    o.id = id;
    o.rect = r;
    o.name = name;
    return o;
}

// Finish with the returned card before adding another, as SmallStack does: growing the list may
// move the cards. Size and depth are copied from the stack now, so set those first.
Card& Stack::AddCard(uint16_t id) {
    Card c;
    c.id = id;
    c.width = cardWidth;
    c.height = cardHeight;
    c.depth = depth;
    cards.push_back(c);
    return cards.back();
}

Bytes ButtonRecord(const Object& button) { return ObjectBytes(button, nullptr); }

Bytes HotLinkData(uint16_t f0, uint16_t f2, const std::string& word, const std::string& second, const Object* button,
                  Lengths* lengths) {
    W w;
    w.zeros(24);
    w.at16(0, f0);
    w.at16(2, f2);
    w.at16(4, uint16_t(second.size()));
    w.at16(6, uint16_t(word.size()));
    w.at16(8, button ? 1 : 0);
    // Cuts the 24 zero bytes to 23 so that the word starts at byte 23; the zero after the word
    // brings the fixed part back to 24. For "dog" and "barks" the button then starts at 24 + 3 + 5
    // = 32, the sum Build uses to find it again.
    w.b.resize(23);
    w.bytes(Bytes(word.begin(), word.end()));
    w.u8(0);
    w.bytes(Bytes(second.begin(), second.end()));
    size_t buttonAt = w.size();
    Lengths bl;
    if (button) w.bytes(ObjectBytes(*button, &bl));
    if (lengths) {
        size_t end = w.size();
        // The second string comes after the word, so it has that much less room before the end.
        lengths->push_back({4, 2, uint32_t(end - 24 - word.size() + 1), "hot link second length"});
        lengths->push_back({6, 2, uint32_t(end - 24 + 1), "hot link word length"});
        if (button) {
            lengths->push_back({buttonAt + 12, 4, uint32_t(end - buttonAt + 1), "hot link button length"});
            for (LengthField f : bl) {
                f.offset += buttonAt;
                lengths->push_back(f);
            }
        }
    }
    return w.b;
}

// Lays out everything after the head first and fills the head last, when the resource offset and
// the counts are known. The returned cardOffsets and blobOffsets are file offsets in the order
// written.
Built Build(const Stack& s) {
    Built out;
    W w;
    w.zeros(128);
    std::vector<Lengths> cardLengths;
    for (const Card& c : s.cards) {
        out.cardOffsets.push_back(w.size());
        Lengths cl;
        w.bytes(CardBytes(c, &cl));
        cardLengths.push_back(cl);
    }
    out.resAreaOffset = w.size();
    Lengths resLengths;
    std::vector<Resource> resources = s.resources;
    // The stack's own resources come first, then those of the cards in card order; blobOffsets
    // follows this merged list.
    for (const Card& c : s.cards) resources.insert(resources.end(), c.resources.begin(), c.resources.end());
    for (const Resource& r : resources) {
        size_t at = w.size();
        out.blobOffsets.push_back(at);
        w.zeros(68);
        w.at32(at, r.type);
        w.at16(at + 4, r.id);
        w.countedAt(at + 8, r.name, 32);
        w.at32(at + 40, r.attributes);
        w.at32(at + 44, uint32_t(r.data.size()));
        // The space taken, rounded up to 4, is stored beside the true size: 5 bytes of data store
        // 5 and 8, and three zeros fill the gap.
        uint32_t next = uint32_t((r.data.size() + 3) & ~size_t(3));
        w.at32(at + 48, next);
        w.bytes(r.data);
        w.zeros(next - r.data.size());
        resLengths.push_back({at + 44, 4, 0, "resource size"});
        resLengths.push_back({at + 48, 4, 0, "resource next"});
        Lengths inner;
        // A resource carries bytes without notes, so the length fields are found again from the
        // data. Data shorter than the head that is read is passed over.
        if (r.type == Type("Hlnk") && r.data.size() >= 24) {
            Bytes again = r.data;
            // Find the lengths of the hot link from its own head.
            uint16_t slen = uint16_t((again[4] << 8) | again[5]);
            uint16_t wlen = uint16_t((again[6] << 8) | again[7]);
            size_t end = again.size();
            inner.push_back({4, 2, uint32_t(end - 24 - wlen + 1), "hot link second length"});
            inner.push_back({6, 2, uint32_t(end - 24 + 1), "hot link word length"});
            size_t b = 24 + wlen + slen;
            // The button's length is noted only when the head says there is one and 16 bytes of it
            // are present.
            if ((again[8] | again[9]) && b + 16 <= end)
                inner.push_back({b + 12, 4, uint32_t(end - b + 1), "hot link button length"});
        } else if (r.type == Type("Actn") && r.data.size() >= 16) {
            inner.push_back({12, 4, uint32_t(r.data.size() + 1), "'Actn' button length"});
        }
        for (LengthField f : inner) {
            // From an offset in the data to one in the file, past the 68-byte resource head.
            f.offset += at + 68;
            resLengths.push_back(f);
        }
    }
    size_t fileSize = w.size();
    w.at16(0, s.autoSave);
    w.at16(2, s.experiencedUser);
    // A negative cardCount stores the real number; any other value is stored as given, even when
    // it disagrees with the cards. resCount works the same way.
    w.at16(4, uint16_t(s.cardCount < 0 ? s.cards.size() : size_t(s.cardCount)));
    w.at16(6, s.reserved6);
    w.at16(8, s.version);
    // Zero asks for a default: with three cards the next card id is 4, which fits cards numbered
    // from 1.
    w.at16(10, s.nextCardID ? s.nextCardID : uint16_t(s.cards.size() + 1));
    w.at16(12, s.nextObjectID ? s.nextObjectID : 1000);
    w.at16(14, s.flags);
    w.at16(16, s.depth);
    w.at16(20, s.timersOn);
    w.at16(24, s.locked);
    w.at16(26, s.showCardNumber);
    // Up to 16 bytes without a count; a shorter password is followed by zeros.
    for (size_t i = 0; i < s.password.size() && i < 16; ++i) w.b[32 + i] = uint8_t(s.password[i]);
    w.at16(48, s.presentMode);
    w.at16(50, s.presentValue);
    w.at16(54, s.presentFlags);
    w.at16(56, s.cardWidth);
    w.at16(58, s.cardHeight);
    w.at32(60, uint32_t(out.resAreaOffset));
    w.at32(64, uint32_t(s.resCount < 0 ? resources.size() : size_t(s.resCount)));
    w.at32(68, s.lastResID);
    w.at16(72, s.arrive);
    w.at16(74, s.leave);
    w.at16(76, s.cursor);
    w.at16(78, s.click);

    out.lengths.push_back({4, 2, uint32_t(s.cards.size() + 1), "card count"});
    out.lengths.push_back({60, 4, uint32_t(fileSize + 1), "resource area offset"});
    out.lengths.push_back({64, 4, uint32_t(resources.size() + 1), "resource count"});
    for (size_t i = 0; i < s.cards.size(); ++i) {
        size_t at = out.cardOffsets[i];
        out.lengths.push_back({at + 2, 4, uint32_t(fileSize - at + 1), "card length"});
        Shift(&out.lengths, cardLengths[i], at);
    }
    for (LengthField f : resLengths) {
        if (f.pastContainer == 0) {
            // The two notes sit at 44 and 48 of the resource head, so the name tells which to take
            // off to get back to its start. The bound is one more than the bytes left in the file
            // after that head.
            size_t blob = f.what == "resource size" ? f.offset - 44 : f.offset - 48;
            f.pastContainer = uint32_t(fileSize - (blob + 68) + 1);
        }
        out.lengths.push_back(f);
    }
    out.bytes = std::move(w.b);
    return out;
}

// Three cards and three resources that between them reach the branches above: own and shared
// backgrounds, buttons, a text field, a graphic with a mask, and file references. Tests may depend
// on its ids, sizes and order.
Stack SmallStack() {
    Stack s;
    s.cardWidth = 128;
    s.cardHeight = 48;
    s.lastResID = 0;

    Card& c1 = s.AddCard(1);
    c1.name = "Start";
    c1.bkgndKind = 1;
    c1.picture.colourTable = MacColourTable(4, true);
    c1.picture.prefix[0] = 0x01010101;
    c1.picture.prefix[1] = 5632;
    c1.picture.prefix[2] = 0x02020202;
    c1.picture.prefix[3] = 200;
    // The fills and the middle must add up to the whole picture: 5632 + 312 + 200 = 6144 = 128 *
    // 48. Change a fill length and the middle follows.
    Bytes middle(128 * 48 - 5632 - 200);
    for (size_t i = 0; i < middle.size(); ++i) middle[i] = uint8_t(i * 3);
    c1.picture.data = StoredLZRW1(middle);
    Object sound = Button(10, {4, 4, 40, 20}, "Bell");
    sound.U16(button_record::kActionFlags, 0x0001 | 0x0020).U16(button_record::kDestination, 2);
    sound.Add(Action(action_record::kSoundFile)
                  .U16(action_record::kVolume, 200)
                  .U16(action_record::kSoundFlags, 1)
                  .Ref("C::SOUNDS:BELL.WAV", "BELL.WAV"));
    sound.Add(Action(action_record::kGoStack).Ref("Disk:Stacks:Other", "Other"));
    c1.Add(sound);
    Object bgField = Field(11, {0, 20, 60, 38}, "Title");
    bgField.flags = 0x10;
    TextSub t;
    t.cardID = 1;
    t.text = {'H', 'e', 'l', 'l', 'o'};
    t.styles = {0, 1, 0, 0, 0, 0, 0, 12};
    bgField.texts.push_back(t);
    c1.Add(bgField);

    Card& c2 = s.AddCard(2);
    c2.bkgndKind = 3;
    c2.bkgndCardID = 1;
    c2.name = "Second";
    Object launch = Button(20, {1, 1, 30, 30}, "Run");
    Bytes doc = StoredFileRef("C::DOCS:READ.TXT", "READ.TXT");
    Action la(action_record::kLaunch);
    // Must equal the size of the first reference, since ActionBytes looks for the second one right
    // behind it.
    la.U16(action_record::kLaunchOptions, 0x4000)
        .U32(action_record::kLaunchFirstRef, uint32_t(doc.size()))
        .Data(doc)
        .Ref("C::APPS:EDIT.EXE", "EDIT.EXE");
    launch.Add(la);
    // The 18-byte head keeps its count in bytes 8 and 9. Each item is 14 bytes and says so in the
    // last byte of its length at 8 to 11, which is how the walk in ActionBytes gets from one to
    // the next.
    Bytes frames(18);
    frames[9] = 2;  // two items
    for (int i = 0; i < 2; ++i) {
        Bytes item(14);
        item[1] = uint8_t(i + 1);
        item[11] = 14;
        frames.insert(frames.end(), item.begin(), item.end());
    }
    launch.Add(Action(action_record::kAnimation).R(action_record::kRect, {0, 0, 20, 20}).Data(frames));
    launch.Add(Action(action_record::kLaserdisc)
                   .R(action_record::kRect, {1, 2, 3, 4})
                   .U16(18, 7)
                   .U16(20, 8)
                   .U16(action_record::kLaserFlags, 9)
                   .Data(Bytes(64)));
    c2.Add(launch);
    Object pic = Graphic(21, {2, 2, 18, 10}, "Dog");
    pic.flags = 0x40;
    pic.body = StoredFileRef("Disk:Art:Dog.bmp", "Dog.bmp");
    // 24 bytes of head, 8 rows of 4 bytes and one more, which makes the length odd: 57.
    pic.mask = Bytes(24 + 4 * 8 + 1);
    pic.mask[1] = 16;
    pic.mask[3] = 8;
    c2.Add(pic);

    Card& c3 = s.AddCard(3);
    c3.name = "Third";
    Object movie = Button(30, {5, 5, 25, 25}, "Film");
    movie.Add(Action(action_record::kMovie)
                  .R(action_record::kRect, {0, 0, 32, 24})
                  .U32(action_record::kMovieOptions, 3)
                  .U16(action_record::kMovieVolume, 100)
                  .Ref("C::MOVIES:A.AVI", "A.AVI"));
    movie.Add(Action(action_record::kSoundResource)
                  .U16(action_record::kVolume, 255)
                  .U16(action_record::kSoundID, 128)
                  .U16(action_record::kSoundFlags, 0));
    movie.Add(Action(action_record::kButtonMask)
                  .U16(32, 5)
                  .U16(34, 6)
                  .U16(action_record::kButtonMaskX, 99)
                  .U16(action_record::kButtonMaskY, 98)
                  .Data(Bytes(8)));
    c3.Add(movie);

    Resource actn;
    actn.type = Type("Actn");
    actn.id = 1;
    Object ab = Button(0, {0, 0, 0, 0});
    ab.Add(Action(action_record::kSoundResource).U16(action_record::kSoundID, 128));
    actn.data = ButtonRecord(ab);
    s.resources.push_back(actn);
    Resource link;
    link.type = Type("Hlnk");
    link.id = 2;
    Object lb = Button(0, {0, 0, 0, 0});
    lb.Add(Action(action_record::kLogo).R(action_record::kRect, {0, 0, 1, 1}).Data({'f', 'd', ' ', '1', '0'}));
    link.data = HotLinkData(3, 4, "dog", "barks", &lb);
    s.resources.push_back(link);
    Resource snd;
    snd.type = Type("Snd ");
    snd.id = 128;
    snd.name = "Bell";
    // Five bytes, so the stored space is rounded up to 8.
    snd.data = Bytes(5, 0x55);
    s.resources.push_back(snd);
    return s;
}

// Creates a new file with a unique name, which the caller has to delete; throws when it cannot be
// created.
std::string WriteTempFile(const Bytes& bytes, const std::string& tag) {
    std::string pattern = "/tmp/sw_" + tag + "_XXXXXX.skx";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back(0);
    // The 4 is the length of ".skx", which mkstemps keeps while it replaces the six X in place;
    // hence the writable, zero-ended copy of the pattern.
    int fd = mkstemps(buf.data(), 4);
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    size_t done = 0;
    // write may take fewer bytes than asked, so it goes on from where the last call stopped.
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    close(fd);
    return buf.data();
}

}  // namespace stack_builder
