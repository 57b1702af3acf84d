#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win/system/resources.h"
#include "string_ids.h"
#include "support/temp_folder.h"

namespace {

std::string Load(int id) {
    char buffer[512];
    win::LoadString(0, win::UINT(id), buffer, sizeof buffer);
    return buffer;
}

// The generated names reach the texts the table gives them, including a
// text that starts with a space and the error code stored as its low half.
TEST(StringIds, NamesLoadTheirTexts) {
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {kStrSomeErrorOccurred, "02Sorry, some kind of error has occurred.~OK"},
        {kStrCardNumberPrefix, " - Card "},
        {kStrFirstHomeStackName, "Home.skx"},
        {kStrArtFolder, "SWArt\\"},
        {kStrStacksPattern, "*.skx"},
        {kStrFileLocked, "02Sorry, this file is locked.~OK"},
        {kStrCannotChangeFile,
         "42Sorry, you do not have the access to make changes to this file, or the file is locked.~OK"},
        {kStrError, "Error"},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.id), c.text) << c.id;
    // The file-error codes are the ids of their messages; the locked file's is
    // negative, as the file calls give it.
    EXPECT_EQ(kStrIoError, 2680);
    EXPECT_EQ(kStrFileLocked, -2688);
}

// tools/rescomp.py run on a table of its own.
class Rescomp : public ::testing::Test {
protected:
    swtest::TempFolder dir;

    static std::string Script() {
        if (const char* root = std::getenv("SW_SOURCE_DIR")) return std::string(root) + "/tools/rescomp.py";
        std::string here = __FILE__;
        return here.substr(0, here.rfind("/tests/")) + "/tools/rescomp.py";
    }

    // The exit status of a run on strings.txt holding table.
    int Run(const std::string& table) {
        dir.Write("res/strings.txt", table);
        std::string command = "python3 '" + Script() + "' '" + (dir / "res") + "' '" + (dir / "out.cpp") + "' '" +
                              (dir / "out.h") + "' 2>'" + (dir / "err.txt") + "'";
        return std::system(command.c_str());
    }
    std::string Errors() const { return swtest::TempFolder::Read(dir / "err.txt"); }
    std::string Header() const { return swtest::TempFolder::Read(dir / "out.h"); }
};

TEST_F(Rescomp, WritesANamedIdAsTheTableWritesIt) {
    ASSERT_EQ(Run("# comment\n7 unnamed\n8:kStrEight  two spaces\n-2688:kStrLocked locked\n"), 0) << Errors();
    std::string h = Header();
    EXPECT_NE(h.find("constexpr int kStrEight = 8;\n"), std::string::npos) << h;
    EXPECT_NE(h.find("constexpr int kStrLocked = -2688;\n"), std::string::npos) << h;
    EXPECT_EQ(h.find("= 7;"), std::string::npos) << h;
    // The text starts after the one space behind the name.
    std::string cpp = swtest::TempFolder::Read(dir / "out.cpp");
    EXPECT_NE(cpp.find("{8u, reinterpret_cast<const char*>(s1), 11u}"), std::string::npos) << cpp;
}

TEST_F(Rescomp, RefusesABadOrRepeatedName) {
    const char* tables[] = {
        "1:kStrOne one\n2:kStrOne two\n",  // the same name twice
        "1:strOne one\n",                  // not kCamelCase
        "1:kstrOne one\n",
        "1:kStr-One one\n",
        "1: one\n",     // an empty name
        "1:kStrOne\n",  // no text after the name
    };
    for (const char* table : tables) {
        EXPECT_NE(Run(table), 0) << table;
        EXPECT_NE(Errors().find("strings.txt:"), std::string::npos) << table << Errors();
    }
    Run("1:kStrOne one\n2:kStrOne two\n");
    EXPECT_NE(Errors().find("strings.txt:2: name kStrOne given twice"), std::string::npos) << Errors();
}

}  // namespace
