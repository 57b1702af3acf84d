/*
 * Checks that a file's type comes from the text after its last dot, in any letter case, with -1
 * when that is missing or unknown.
 */
#include <gtest/gtest.h>

#include "host/file_kinds.h"

namespace {

TEST(FileKinds, GetFileTypeIndex) {
    struct Case {
        const char* name;
        int index;
    };
    for (const Case& c : {Case{"DOG.JPG", 2}, Case{"dog", -1}, Case{"dog.", -1}, Case{"a.b.wav", 9},
                          Case{"C:\\x.y\\tune.AIF", 17}, Case{"pic.wmf", 19}, Case{"x.jpeg", -1}, Case{"t.Tw", 15}}) {
        EXPECT_EQ(GetFileTypeIndex(c.name), c.index) << c.name;
    }
    EXPECT_TRUE(IsImageFile("a.tga"));
    EXPECT_FALSE(IsImageFile("a.skx"));
}

}  // namespace
