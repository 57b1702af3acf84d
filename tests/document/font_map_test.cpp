// The font map: ids for faces, logical fonts for ids, the stack's 'FntL'
// read whatever its size, and the map written back at a save.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "document/font_map.h"
#include "document/resource_store.h"
#include "platform/byte_order.h"
#include "platform/win/headless/headless.h"
#include "support/document_fixture.h"
#include "support/temp_folder.h"

namespace sb = stack_builder;

namespace {

// Builds a length-prefixed name: the count goes in byte 0 and no terminator is written. The
// family, character set and quality are distinct values, so each can be recognised in the
// FontEntry made from them.
font_info Face(const char* name) {
    font_info f;
    f.name[0] = uint8_t(std::strlen(name));
    std::memcpy(f.name + 1, name, f.name[0]);
    f.family_id = 0x22;
    f.char_set = 1;
    f.quality = 2;
    return f;
}

// One stored entry; count overrides the face's length byte.
std::vector<uint8_t> Entry(const char* face, uint16_t id, uint16_t marker = 0, int count = -1) {
    std::vector<uint8_t> e(kFontEntrySize, 0);
    size_t n = std::strlen(face);
    // A negative count means the true length. Any other value is stored as given, so an entry can
    // claim more characters than it holds.
    e[0] = uint8_t(count < 0 ? int(n) : count);
    // The length byte and at most 63 characters fill bytes 0 to 63, so a long face cannot run into
    // the id at byte 64.
    std::memcpy(e.data() + 1, face, std::min<size_t>(n, 63));
    PutBE16(e.data() + 64, id);
    PutBE16(e.data() + 66, marker);
    // This is the weight that MakeLogFont is later expected to return as 400.
    PutBE16(e.data() + 90, 400);
    return e;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::string FaceOf(const FontEntry& e) { return std::string(reinterpret_cast<const char*>(e.face + 1), e.face[0]); }

// Runs each test on a freshly initialised map. The base setup comes first, then InitFontMap.
class FontMapTest : public DocumentTest {
protected:
    void SetUp() override {
        DocumentTest::SetUp();
        InitFontMap();
    }
    // Loads a one-card stack whose 'FntL' 128 holds these bytes.
    void LoadMap(const std::vector<uint8_t>& bytes) {
        sb::Stack s;
        s.AddCard(1);
        sb::Resource r;
        r.type = kFontMapType;
        r.id = kFontMapID;
        r.data = bytes;
        s.resources = {r};
        // A failed ASSERT in a helper returns from the helper only, so the calling test would
        // carry on with whatever map is there.
        ASSERT_EQ(Load(s), 0);
    }
    // An absent resource and one of zero length both come back as an empty vector.
    std::vector<uint8_t> StoredMap() {
        Handle h = GetResource(kFontMapType, kFontMapID);
        return h ? HandleBytes(h) : std::vector<uint8_t>();
    }
    swtest::ScopedTmpdir tmp_;
};

TEST_F(FontMapTest, NewFacesGetIdsFromTheCounterAndOneFaceOneId) {
    font_info times = Face("times");
    // Size and width are passed with the whole number in the upper 16 bits: 12 << 16 is stored as
    // 12, and 0x00030000 as 3.
    EXPECT_EQ(FindOrAddFont(&times, 12 << 16, 0x00030000), 1000);
    font_info upper = Face("TIMES");
    // Faces match without regard to case, and the size plays no part: 14 points still finds the
    // entry made at 12.
    EXPECT_EQ(FindOrAddFont(&upper, 14 << 16, 0), 1000);
    font_info arial = Face("Arial");
    EXPECT_EQ(FindOrAddFont(&arial, 9 << 16, 0), 1001);
    FontEntry e;
    ASSERT_EQ(FindFontEntryByID(1000, &e), 1);
    EXPECT_EQ(FaceOf(e), "times");
    EXPECT_EQ(e.size, 12);
    EXPECT_EQ(e.width, 3);
    EXPECT_EQ(e.weight, 400);
    EXPECT_EQ(e.substitute, 0);
    EXPECT_EQ(e.pitchAndFamily, 0x22);
    EXPECT_EQ(e.charSet, 1u);
    EXPECT_EQ(e.quality, 2u);
    // Newest first.
    HandleLock l(gFontMap);
    EXPECT_EQ(GetBE16(l.get() + 64), 1001);
    EXPECT_EQ(GetBE16(l.get() + kFontEntrySize + 64), 1000);
    // The entry after the last font has id 0, which marks the end of the map.
    EXPECT_EQ(GetBE16(l.get() + 2 * kFontEntrySize + 64), 0);
}

TEST_F(FontMapTest, IdsTakenByTheStackAreSkipped) {
    LoadMap(Join({Entry("Geneva", 1000), Entry("Monaco", 1002), Entry("", 0)}));
    font_info a = Face("A"), b = Face("B"), c = Face("C");
    // The counter steps over 1000 and 1002, which the stack holds, so the three new faces get
    // 1001, 1003 and 1004.
    EXPECT_EQ(FindOrAddFont(&a, 0, 0), 1001);
    EXPECT_EQ(FindOrAddFont(&b, 0, 0), 1003);
    EXPECT_EQ(FindOrAddFont(&c, 0, 0), 1004);
    // A new stack empties the map; the counter goes on.
    ResetFontMap();
    EXPECT_EQ(FindFontEntryByID(1000, nullptr), 0);
    // Face A had 1001 before the reset. With the map empty it counts as new and takes the
    // counter's next id.
    EXPECT_EQ(FindOrAddFont(&a, 0, 0), 1005);
}

TEST_F(FontMapTest, LogicalFontsForIds) {
    // The third argument is the marker. Geneva is stored both with and without it, to show that
    // the marker, not the name alone, decides on substitution.
    LoadMap(Join({Entry("Geneva", 2000, 1), Entry("Monaco", 2001, 1), Entry("Geneva", 2002),
                  Entry("Helvetica", 2003, 1), Entry("Courier New", 2004)}));
    struct Case {
        uint16_t id;
        const char* face;
    };
    const Case cases[] = {
        {2000, "arial"},  // a Macintosh face, substituted
        {2001, "courier new"},
        {2002, "Geneva"},  // no marker: kept
        {2003, "ms sans serif"},
        {2004, "Courier New"},
        {7, "Arial"},  // no such id
        {0, "Arial"},
    };
    for (const Case& c : cases) {
        win::LOGFONT lf;
        MakeLogFont(c.id, &lf, 12);
        EXPECT_STREQ(lf.lfFaceName, c.face) << c.id;
        EXPECT_EQ(lf.lfHeight, -16) << c.id;  // 12 points at 96 pixels per inch
        // The three fields are unsigned bytes, so a sum of 0 means each of them is 0.
        EXPECT_EQ(lf.lfItalic + lf.lfUnderline + lf.lfStrikeOut, 0);
    }
    win::LOGFONT lf;
    MakeLogFont(2004, &lf, 12);
    EXPECT_EQ(lf.lfWeight, 400);
    MakeLogFont(7, &lf, 12);
    // With no entry there is no stored weight, and 0 leaves the choice to the font mapper.
    EXPECT_EQ(lf.lfWeight, 0);
}

TEST_F(FontMapTest, AFaceThatIsNotThereIsNamedAfterTheFaceReallyChosen) {
    font_info odd = Face("Zapf Nowhere Display");
    uint16_t id = FindOrAddFont(&odd, 12 << 16, 0);
    win::LOGFONT lf;
    MakeLogFont(id, &lf, 10);
    EXPECT_STRNE(lf.lfFaceName, "Zapf Nowhere Display");
    EXPECT_GT(std::strlen(lf.lfFaceName), 0u);
    // 10 points at 96 pixels per inch is 10 * 96 / 72 = 13.3, cut to 13. The minus sign asks for
    // character height rather than cell height.
    EXPECT_EQ(lf.lfHeight, -13);
}

// Whatever the size of the stored map: whole entries up to the end entry,
// faces held to 63 characters.
TEST_F(FontMapTest, StoredMapsOfAnyShape) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<uint16_t> ids;
    };
    std::vector<uint8_t> partial = Entry("Cut", 1300);
    // Fifty bytes end before the id at byte 64, so this entry has a face but no id to read.
    partial.resize(50);
    const Case cases[] = {
        {"ended", Join({Entry("A", 1100), Entry("B", 1101), Entry("", 0)}), {1100, 1101}},
        {"no end entry", Join({Entry("A", 1100), Entry("B", 1101)}), {1100, 1101}},
        {"a partial last entry", Join({Entry("A", 1100), partial}), {1100}},
        {"entries after the end", Join({Entry("A", 1100), Entry("", 0), Entry("B", 1101)}), {1100}},
        {"empty", {}, {}},
        {"shorter than an entry", std::vector<uint8_t>(91, 0x41), {}},
    };
    for (const Case& c : cases) {
        // Repeats the fixture's setup so that a case starts from an initialised map and not from
        // the entries of the case before.
        SetUp();
        LoadMap(c.bytes);
        for (uint16_t id : c.ids) EXPECT_EQ(FindFontEntryByID(id, nullptr), 1) << c.what << " " << id;
        EXPECT_EQ(FindFontEntryByID(1301, nullptr), 0) << c.what;
        // The map in memory carries one end entry whether or not the stored one did: two fonts
        // stored without an end still give three entries.
        EXPECT_EQ(GetHandlSize(gFontMap), (c.ids.size() + 1) * kFontEntrySize) << c.what;
        HandleLock l(gFontMap);
        EXPECT_EQ(GetBE16(l.get() + c.ids.size() * kFontEntrySize + 64), 0) << c.what;
    }
    // The length byte claims 200 while only 63 characters are stored. A reader that believed it
    // would run on into the id and the fields after it.
    LoadMap(Join({Entry(std::string(70, 'x').c_str(), 1200, 0, 200)}));
    FontEntry e;
    ASSERT_EQ(FindFontEntryByID(1200, &e), 1);
    EXPECT_EQ(e.face[0], 63);
    win::LOGFONT lf;
    MakeLogFont(1200, &lf, 12);
    // lfFaceName has LF_FACESIZE characters including the terminator, so a 63-character face has
    // to be cut again here.
    EXPECT_LT(std::strlen(lf.lfFaceName), size_t(win::LF_FACESIZE));
}

TEST_F(FontMapTest, AMapHoldingEveryIdGivesUpOnce) {
    std::vector<uint8_t> bytes;
    // The counter is wider than an id, so the loop still ends if the last id is the largest 16-bit
    // value.
    for (uint32_t id = kFirstFontID; id <= kLastFontID; ++id) {
        auto e = Entry("f", uint16_t(id));
        bytes.insert(bytes.end(), e.begin(), e.end());
    }
    LoadMap(bytes);
    const size_t boxes = win::headless::MessageBoxLog().size();
    font_info fresh = Face("Fresh");
    // Both calls return 0 for want of a free id, and between them they may add just one message
    // box.
    EXPECT_EQ(NewFontID(), 0);
    EXPECT_EQ(FindOrAddFont(&fresh, 0, 0), 0);
    ASSERT_EQ(win::headless::MessageBoxLog().size(), boxes + 1);
    EXPECT_NE(win::headless::MessageBoxLog().back().text.find("foundFont.ID != 0"), std::string::npos);
    EXPECT_NE(win::headless::MessageBoxLog().back().text.find("File: Fontmap\nLine: 156"), std::string::npos);
    // A face already there is still found.
    font_info f = Face("F");
    // All the entries share the face "f", so the search returns the first in the map, which holds
    // the first id.
    EXPECT_EQ(FindOrAddFont(&f, 0, 0), kFirstFontID);
}

TEST_F(FontMapTest, SaveWritesTheMapWhenItGainedEntries) {
    LoadMap(Join({Entry("Geneva", 1000, 1), Entry("", 0)}));
    int file = OpenScratchResFile();
    ASSERT_NE(file, 0);
    SaveFontMap();
    // The loaded stack has a map of its own, yet none is found once the scratch file is open.
    // Whatever StoredMap returns from here on was therefore written by SaveFontMap.
    EXPECT_TRUE(StoredMap().empty());  // nothing new
    font_info times = Face("Times");
    uint16_t id = FindOrAddFont(&times, 12 << 16, 0);
    SaveFontMap();
    std::vector<uint8_t> stored = StoredMap();
    // Times, Geneva and the end entry, newest first.
    ASSERT_EQ(stored.size(), 3 * kFontEntrySize);
    EXPECT_EQ(GetBE16(stored.data() + 64), id);
    EXPECT_EQ(GetBE16(stored.data() + kFontEntrySize + 64), 1000);
    // A second face replaces the stored map; one 'FntL' 128 stays.
    font_info courier = Face("Courier");
    FindOrAddFont(&courier, 10 << 16, 0);
    SaveFontMap();
    EXPECT_EQ(CountResources(kFontMapType), 1);
    EXPECT_EQ(StoredMap().size(), 4 * kFontEntrySize);
    // And it reads back as the map.
    ResetFontMap();
    LoadFontMap();
    FontEntry e;
    ASSERT_EQ(FindFontEntryByFace(&times, &e), 1);
    // The id comes from the stored entry. Had the face been added again, the counter would have
    // given it a different one.
    EXPECT_EQ(e.ID, id);
    CloseResFile(file);
}

}  // namespace
