// Writes stack files for tests from a compact description, straight from the
// stored-format tables (big-endian fields, top-left-bottom-right rectangles,
// counted strings, 68-byte resource headers). Kept apart from the system's
// own writer so that a mistake shared by the reader and the writer shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace stack_builder {

using Bytes = std::vector<uint8_t>;

struct Rect {
    int16_t left = 0, top = 0, right = 0, bottom = 0;
};

// Stored file reference: counted path (':' separators), pad byte when the
// counted path is odd, six reserved bytes, counted name.
Bytes StoredFileRef(const std::string& storedPath, const std::string& name);

// A picture in the stored (uncompressed) LZRW1 form: 1, 0, 0, 0, the bytes.
Bytes StoredLZRW1(const Bytes& raw);

// A Macintosh colour table of n entries; entry i is (i, r, g, b) with the
// 16-bit components given as 0-255 in their first byte, or all 0xFFFF for
// entry 0 when firstWhite.
Bytes MacColourTable(int n, bool firstWhite);

struct Action {
    uint16_t kind = 0;
    std::map<int, uint16_t> u16;
    std::map<int, uint32_t> u32;
    std::map<int, Rect> rects;
    Bytes data;            // from offset 32
    bool padOdd = true;    // odd data gets a pad byte and flag 0x200
    int lengthAdjust = 0;  // added to the stored length (damage)

    explicit Action(uint16_t k) : kind(k) {}
    Action& U16(int offset, uint16_t v) {
        u16[offset] = v;
        return *this;
    }
    Action& U32(int offset, uint32_t v) {
        u32[offset] = v;
        return *this;
    }
    Action& R(int offset, Rect r) {
        rects[offset] = r;
        return *this;
    }
    Action& Data(const Bytes& b) {
        data.insert(data.end(), b.begin(), b.end());
        return *this;
    }
    Action& Ref(const std::string& storedPath, const std::string& name) {
        return Data(StoredFileRef(storedPath, name));
    }
};

struct TextSub {
    uint16_t cardID = 0;
    uint32_t flags = 0;
    Bytes text;
    Bytes styles;  // after the text, stored as given
};

struct Object {
    uint16_t kind = 0;
    uint16_t id = 0;
    Rect rect;
    uint16_t flags = 0;
    std::string name;
    std::map<int, uint16_t> u16;
    std::map<int, uint32_t> u32;
    std::map<int, Rect> rects;
    std::vector<Action> actions;  // buttons
    std::vector<TextSub> texts;   // text fields
    Bytes body;                   // graphic: picture or stored file reference
    Bytes mask;                   // graphic: whole mask block (its length goes at 60)
    Bytes extra;                  // graphic: data after the mask (its length at 64)
    bool pad = false;             // graphic: a pad byte at the end, flag 0x200

    Object& U16(int offset, uint16_t v) {
        u16[offset] = v;
        return *this;
    }
    Object& U32(int offset, uint32_t v) {
        u32[offset] = v;
        return *this;
    }
    Object& Add(const Action& a) {
        actions.push_back(a);
        return *this;
    }
};

Object Button(uint16_t id, Rect r = {10, 20, 110, 60}, const std::string& name = "");
Object Graphic(uint16_t id, Rect r = {0, 0, 32, 16}, const std::string& name = "");
Object Field(uint16_t id, Rect r = {0, 0, 200, 100}, const std::string& name = "");

struct Picture {
    uint16_t format = 2;
    Bytes colourTable;
    uint32_t prefix[4] = {0, 0, 0, 0};  // lead word, lead count, trail word, trail count
    Bytes data;
};

struct Resource {
    uint32_t type = 0;
    uint16_t id = 0;
    std::string name;
    uint32_t attributes = 0;
    Bytes data;
};

struct Card {
    uint16_t id = 0;
    uint16_t bkgndKind = 0;
    uint16_t bkgndCardID = 0;
    uint16_t flags = 0;
    std::string name;
    uint16_t depth = 8, width = 512, height = 342;
    uint16_t arrive = 0, leave = 0, click = 0, cursor = 0;
    uint16_t menuBar = 0;  // 1: the player shows its menu bar on this card
    Picture picture;       // written when bkgndKind is 1
    std::vector<Object> objects;
    // Resources its objects use, written after the stack's own.
    std::vector<Resource> resources;

    Card& Add(const Object& o) {
        objects.push_back(o);
        return *this;
    }
};

constexpr uint32_t Type(const char (&s)[5]) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 8) |
           uint32_t(uint8_t(s[3]));
}

struct Stack {
    uint16_t autoSave = 0, experiencedUser = 0, reserved6 = 0, version = 5;
    uint16_t nextCardID = 0, nextObjectID = 0, flags = 0, depth = 8, timersOn = 1;
    uint16_t locked = 0, showCardNumber = 0;
    std::string password;  // at most 16 bytes are written
    uint16_t presentMode = 0, presentValue = 1, presentFlags = 0;
    uint16_t cardWidth = 512, cardHeight = 342;
    uint32_t lastResID = 0;
    uint16_t arrive = 0, leave = 0, cursor = 0, click = 0;
    int cardCount = -1;  // -1: the number of cards
    long resCount = -1;  // -1: the number of resources
    std::vector<Card> cards;
    std::vector<Resource> resources;

    Card& AddCard(uint16_t id);
};

// A length, count or offset field of the built file, for damage tests.
struct LengthField {
    size_t offset;           // in the file
    int width;               // 1, 2 or 4
    uint32_t pastContainer;  // a value that reaches one byte past what holds it
    std::string what;
};

struct Built {
    Bytes bytes;
    std::vector<size_t> cardOffsets;
    size_t resAreaOffset = 0;
    std::vector<size_t> blobOffsets;
    std::vector<LengthField> lengths;
};

Built Build(const Stack& s);

// 'Hlnk' data in stored form: 24-byte head (fields at 0, 2, 4, 6 and the
// flag word at 8), the link word from 23, the second string from
// 24 + word length, then the button record when one is given.
Bytes HotLinkData(uint16_t f0, uint16_t f2, const std::string& word, const std::string& second, const Object* button,
                  std::vector<LengthField>* lengths = nullptr);
// A button record alone in stored form ('Actn' data).
Bytes ButtonRecord(const Object& button);

// A small but complete stack: three cards (one owns a picture, one shares it,
// one plain), buttons with sound, stack, launch, animation and laserdisc
// actions, a graphic with a file reference and a mask, a text field, an
// 'Actn' and an 'Hlnk' resource.
Stack SmallStack();

// Writes the bytes to a new file (extension .skx) in the temporary folder;
// its host path.
std::string WriteTempFile(const Bytes& bytes, const std::string& tag = "stk");

}  // namespace stack_builder
