// The field services through the host entry: reading and writing a field's
// text (stored or shown), its scrolling and selection, and the handles a
// caller hands over or gets back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "display/show_card.h"
#include "document/card_list.h"
#include "document/object_record.h"
#include "host/address_tokens.h"
#include "host/player_globals.h"
#include "modules/callback_block.h"
#include "modules/module_fixture.h"
#include "objects/field_editing.h"
#include "objects/field_record.h"
#include "objects/field_text.h"
#include "objects/hot_links.h"
#include "objects/tool_state.h"
#include "platform/byte_order.h"
#include "platform/textengine/text_engine.h"

namespace sb = stack_builder;

namespace {

constexpr uint16_t kMacOrder = 0x10;
constexpr uint16_t kField = 7, kLockedField = 8;

sb::Bytes Bytes(const std::string& s) { return sb::Bytes(s.begin(), s.end()); }

// One style run (big-endian, as stored) from 0 in font 3, size 12.
sb::Bytes OneRun() {
    sb::Bytes b(22, 0);
    b[1] = 1;        // count
    b[2 + 9] = 3;    // font id
    b[2 + 13] = 12;  // size
    return b;
}

sb::Object FieldWith(uint16_t id, sb::Rect r, const std::string& name, const sb::Bytes& text,
                     const sb::Bytes& styles = {}, uint16_t fieldFlags = 0x08) {
    sb::Object f = sb::Field(id, r, name);
    f.U16(field_record::kFieldFlags, fieldFlags);
    sb::TextSub t;
    t.cardID = 1;
    t.text = text;
    t.styles = styles;
    f.texts.push_back(t);
    return f;
}

class FieldServicesTest : public ModuleTest {
protected:
    // Card 1: the field "Note" and a locked field "Fixed"; card 5 empty.
    void OpenFields(const sb::Bytes& text, uint16_t stackFlags = 0, const sb::Bytes& styles = OneRun()) {
        sb::Stack s;
        s.flags = stackFlags;
        s.AddCard(1)
            .Add(FieldWith(kField, {10, 10, 200, 60}, "Note", text, styles))
            .Add(FieldWith(kLockedField, {10, 100, 200, 130}, "Fixed", Bytes("fixed"), styles, 0x0A));
        s.AddCard(5);
        Open(s);
    }
    void ShowFirstCard() {
        InitTextEngine();
        ShowCard(gCurCard, 3, 8, 1);
    }
    static int32_t Call(int16_t cmd, std::vector<uint32_t> p) { return Service(cmd, std::move(p)); }
    uint32_t Name(const std::string& s) {
        held_.emplace_back(1, uint8_t(s.size()));
        held_.back().insert(held_.back().end(), s.begin(), s.end());
        return RegisterRange(held_.back().data(), uint32_t(held_.back().size()), kTokenRead);
    }
    // The field of card 1 named, looked up by name.
    std::vector<uint32_t> Named(const std::string& name) { return {0, 1, Name(name)}; }
    // A handle as service 15 makes it for the caller.
    static Handle CallersHandle(const sb::Bytes& bytes) {
        Call(15, {uint32_t(bytes.size())});
        Handle h = Param(1);
        if (!bytes.empty()) std::memcpy(DerefHandle(h), bytes.data(), bytes.size());
        return h;
    }
    static sb::Bytes Contents(Handle h) {
        const uint8_t* p = static_cast<const uint8_t*>(DerefHandle(h));
        return p ? sb::Bytes(p, p + GetHandlSize(h)) : sb::Bytes();
    }
    // The stored text of the field's first sub-record on card 1.
    static sb::Bytes Stored(uint16_t id) {
        Handle card = GetCardByIndex(1);
        const uint8_t* c = DerefHandle(card);
        for (uint32_t p = GetFirstObjOffset(card); p && p < GetHandlSize(card);) {
            const uint8_t* r = c + p;
            if (GetNative16(r + object_record::kID) == id) {
                const uint8_t* sub = r + 128;
                return sb::Bytes(sub + 16, sub + 16 + GetNative32(sub + 8));
            }
            uint32_t length = GetNative32(r + object_record::kLength);
            if (!length) break;
            p += length;
        }
        return {};
    }
    static pg_ref Box(uint16_t id) {
        DataBaseHandle h = FindDataBaseObject(object_record::kText, id);
        DataBaseNode* n = LockNode(h);
        pg_ref box = n ? n->field.text : 0;
        UnlockNode(h);
        return box;
    }
    static std::string EngineText(pg_ref box) {
        Handle h = CopyEngineText(box);
        std::string s(reinterpret_cast<const char*>(DerefHandle(h)), GetHandlSize(h));
        DisposeHandle(h);
        return s;
    }
    std::vector<std::vector<uint8_t>> held_;
};

// What 58 reads, written back by 59, is what was stored, in either set.
TEST_F(FieldServicesTest, AFieldReadAndWrittenBackKeepsEveryCharacter) {
    sb::Bytes all;
    for (int c = 0x20; c < 0x100; ++c)
        if (c != 0x7F) all.push_back(uint8_t(c));
    for (uint16_t flags : {uint16_t(0), kMacOrder}) {
        SCOPED_TRACE(flags);
        OpenFields(all, flags);
        Call(58, Named("Note"));
        Handle text = Param(1), styles = Param(2);
        ASSERT_TRUE(IsHandleValid(text));
        sb::Bytes read = Contents(text);
        ASSERT_EQ(read.size(), all.size());
        // The Mac set is answered as the Windows set: Mac 0x80 is an A with diaeresis.
        EXPECT_EQ(read[0x80 - 0x21], flags ? 0xC4 : 0x80);
        std::vector<uint32_t> p = Named("Note");
        p[1] = text;
        p.resize(4);
        p.push_back(styles);
        Call(59, p);
        EXPECT_FALSE(IsHandleValid(text));
        EXPECT_FALSE(IsHandleValid(styles));
        EXPECT_EQ(Stored(kField), all);
    }
}

TEST_F(FieldServicesTest, ReadingAFieldAnswersCopiesTheCallerOwns) {
    OpenFields(Bytes("Hello"));
    struct Case {
        const char* what;
        std::vector<uint32_t> in;
        std::string text;
        bool styles;
    };
    const Case cases[] = {
        {"by name", Named("Note"), "Hello", true},
        {"by position", {2}, "fixed", true},
        {"no such name", Named("None"), "", false},
        {"a button's kind asked: still fields", {1, 0}, "Hello", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Call(58, c.in);
        if (c.text.empty()) {
            for (int i = 1; i <= 5; ++i) EXPECT_EQ(Param(i), 0u) << i;
            continue;
        }
        Handle text = Param(1), styles = Param(2);
        EXPECT_EQ(Contents(text), Bytes(c.text));
        EXPECT_EQ(styles != 0, c.styles);
        if (styles) { EXPECT_EQ(Contents(styles), OneRun()); }
        // Not shown: no selection and no box.
        EXPECT_EQ(Param(3) | Param(4) | Param(5), 0u);
        // The caller's own: 107 frees them.
        Call(107, {text});
        Call(107, {styles});
        EXPECT_FALSE(IsHandleValid(text));
        EXPECT_FALSE(IsHandleValid(styles));
    }
    // A field without styles answers none.
    OpenFields(Bytes("plain"), 0, {});
    Call(58, Named("Note"));
    EXPECT_EQ(Contents(Param(1)), Bytes("plain"));
    EXPECT_EQ(Param(2), 0u);
}

// 59 takes only the caller's own handles, and frees each it took on every path.
TEST_F(FieldServicesTest, WritingAFieldTakesOnlyTheCallersHandles) {
    struct Case {
        const char* what;
        bool ownText, ownStyles, found;
        bool stored;
    };
    const Case cases[] = {
        {"both the caller's, found", true, true, true, true},
        {"no style handle", true, false, true, true},
        {"not found", true, true, false, false},
        {"text not the caller's", false, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenFields(Bytes("old"));
        Handle text = c.ownText ? CallersHandle(Bytes("new")) : NewHandle(3);
        if (!c.ownText) std::memcpy(DerefHandle(text), "new", 3);
        Handle styles = c.ownStyles ? CallersHandle(OneRun()) : 0;
        std::vector<uint32_t> p = Named(c.found ? "Note" : "Nothing");
        p[1] = text;
        p.resize(4);
        p.push_back(styles);
        Call(59, p);
        EXPECT_EQ(Stored(kField), Bytes(c.stored ? "new" : "old"));
        EXPECT_EQ(IsHandleValid(text), !c.ownText);
        if (styles) { EXPECT_FALSE(IsHandleValid(styles)); }
        if (!c.ownText) DisposeHandle(text);
    }
    // One handle given as both is taken, and freed, once.
    OpenFields(Bytes("old"));
    Handle both = CallersHandle(Bytes("new"));
    Call(59, {0, both, Name("Note"), 0, both});
    EXPECT_EQ(Stored(kField), Bytes("new"));
    EXPECT_FALSE(IsHandleValid(both));
}

// A text of one control character is text, not a key: a back-space must not
// delete, an arrow must not move, and nothing is dropped.
TEST_F(FieldServicesTest, AFieldWrittenWithOneControlCharacterHoldsIt) {
    for (int c = 1; c < 32; ++c) {
        SCOPED_TRACE(c);
        OpenFields(Bytes("old text"));
        ShowFirstCard();
        std::vector<uint32_t> p = Named("Note");
        p[1] = CallersHandle(sb::Bytes{uint8_t(c)});
        Call(59, p);
        EXPECT_EQ(EngineText(Box(kField)), std::string(1, char(c)));
        EXPECT_EQ(Stored(kField), sb::Bytes{uint8_t(c)});
    }
}

TEST_F(FieldServicesTest, AShownFieldIsWrittenInItsTextBox) {
    OpenFields(Bytes("old text"));
    ShowFirstCard();
    pg_ref box = Box(kField);
    ASSERT_NE(box, 0u);
    std::vector<uint32_t> p = Named("Note");
    p[1] = CallersHandle(Bytes("new"));
    Call(59, p);
    // The redraw makes the field's box anew.
    box = Box(kField);
    EXPECT_EQ(EngineText(box), "new");
    // Stored back at once, and the unlocked field is the active one.
    EXPECT_EQ(Stored(kField), Bytes("new"));
    EXPECT_EQ(GetActiveFieldId(), kField);
    EXPECT_EQ(GetActiveField(), FindDataBaseObject(object_record::kText, kField));
    // A locked field is written but not made active.
    DeactivateField();
    p = Named("Fixed");
    p[1] = CallersHandle(Bytes("still"));
    Call(59, p);
    EXPECT_EQ(EngineText(Box(kLockedField)), "still");
    EXPECT_EQ(GetActiveFieldId(), 0);
    // Read back with the selection and the box while the browse tool is current.
    pgSetSelection(box, 1, 2, 0, 0);
    Call(58, Named("Note"));
    EXPECT_EQ(Contents(Param(1)), Bytes("new"));
    EXPECT_EQ(Param(3), 1u);
    EXPECT_EQ(Param(4), 2u);
    EXPECT_EQ(Param(5), box);
    SetCurrentTool(19);
    Call(58, Named("Note"));
    EXPECT_EQ(Param(3) | Param(4) | Param(5), 0u);
    SetCurrentTool(18);
    // 109 puts the selection at the start.
    Call(109, Named("Note"));
    int32_t begin = -1, end = -1;
    pgGetSelection(box, &begin, &end);
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 0);
}

// Reading a field stores the card's edited text first, which moves the
// records after the edited one: the field read is the one asked for.
TEST_F(FieldServicesTest, ReadingAFieldAfterAnEditedOneOnTheCard) {
    OpenFields(Bytes("old"));
    ShowFirstCard();
    DataBaseHandle note = FindDataBaseObject(object_record::kText, kField);
    DataBaseNode* n = LockNode(note);
    ASSERT_NE(n, nullptr);
    const std::string typed(300, 't');
    pgInsert(n->field.text, reinterpret_cast<const uint8_t*>(typed.data()), int32_t(typed.size()), 0, 2, 0,
             kPgDrawNone);
    n->field.textChanged = 1;
    UnlockNode(note);
    Call(58, Named("Fixed"));
    EXPECT_EQ(Contents(Param(1)), Bytes("fixed"));
    EXPECT_EQ(Stored(kField).size(), 303u);
}

TEST_F(FieldServicesTest, ScrollingAShownField) {
    std::string text;
    for (int i = 0; i < 60; ++i) text += "line " + std::to_string(i) + "\r";
    OpenFields(Bytes(text));
    ShowFirstCard();
    ASSERT_NE(Box(kField), 0u);
    auto vertical = [] {
        int16_t h = 0, v = 0, mh = 0, mv = 0;
        pgGetScrollValues(Box(kField), &h, &v, &mh, &mv);
        return v;
    };
    auto scroll = [&](uint32_t a) {
        // p2 names a box when given: none here.
        Call(44, {0, 0, Name("Note"), 0, a});
    };
    scroll(40);
    int16_t at40 = vertical();
    EXPECT_GT(at40, 0);
    EXPECT_EQ(Param(1), 0u);  // the end is not in view
    scroll(0x40000000u | 20);
    int16_t at20 = vertical();
    EXPECT_GT(at20, 0);
    EXPECT_LT(at20, at40);
    scroll(uint16_t(-20));
    EXPECT_LT(vertical(), at20);
    int16_t before = vertical();
    scroll(0x80000000u);
    EXPECT_GT(vertical(), before);
    // Far past the end: the end is in view.
    scroll(30000);
    EXPECT_EQ(Param(1), 1u);
    // An empty name, as none, takes the card's first field.
    Call(44, {0, 0, Name(""), 0, 0x40000000u});
    EXPECT_EQ(vertical(), 0);
    Call(44, {0, 0, 0, 0, 30000});
    EXPECT_EQ(Param(1), 1u);
    // No field of that name but one named at all: no box.
    scroll(0);
    Call(44, {0, 0, Name("None"), 0, 20});
    EXPECT_EQ(Param(1), 1u);
    // A card selector: nothing is looked up.
    Call(44, {0x00050000u, 0, Name("Note"), 0, 20});
    EXPECT_EQ(Param(1), 1u);
}

TEST_F(FieldServicesTest, TheCurrentNamesAreTheHostsToRead) {
    OpenFields(Bytes("x"));
    CurrentFieldName[0] = 4;
    std::memcpy(CurrentFieldName + 1, "Note", 4);
    CurrentLinkWord[0] = 3;
    std::memcpy(CurrentLinkWord + 1, "dog", 3);
    Call(71, {});
    for (int i : {2, 4}) {
        const auto* name = static_cast<const uint8_t*>(ResolveRange(Param(i), 0, 32, kTokenRead));
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(ResolveRange(Param(i), 0, 1, kTokenWrite), nullptr) << i;
        EXPECT_EQ(ResolveRange(Param(i), 0, 33, kTokenRead), nullptr) << i;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), i == 2 ? "Note" : "dog");
    }
    CurrentFieldName[0] = 0;
    CurrentLinkWord[0] = 0;
}

}  // namespace
