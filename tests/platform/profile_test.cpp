/*
 * Checks reading and writing of INI files through the Windows profile calls, mostly by comparing
 * the whole file byte for byte after a write. Lookups ignore letter case, while the file keeps the
 * spelling it first had. Each test works in its own temporary folder, and Get does the
 * single-value reads, checking the returned length each time. The last test changes the Windows
 * folder, which is shared state, and puts it back at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/win/system/profile.h"
#include "support/temp_folder.h"

namespace {

using swtest::TempFolder;

// The buffer starts with "junk" so that a call that writes nothing is noticed. The length returned
// must leave out the terminator. size may be at most 256, the real size of the buffer.
std::string Get(const std::string& file, const char* section, const char* key, const char* def = "Bad",
                win::DWORD size = 64) {
    char out[256] = "junk";
    win::DWORD n = win::GetPrivateProfileString(section, key, def, out, size, file.c_str());
    EXPECT_EQ(n, std::string(out).size());
    return out;
}

TEST(Profile, RoundTripIgnoresCaseOfSectionsAndKeys) {
    TempFolder t;
    std::string ini = t / "SWPREFS.INI";
    EXPECT_EQ(Get(ini, "user", "advancedUser"), "Bad");  // no file yet
    ASSERT_TRUE(win::WritePrivateProfileString("user", "AdvancedUser", "Yes", ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("ZEBIDs", "7", "MOD7.ZEB", ini.c_str()));
    EXPECT_EQ(Get(ini, "USER", "advancedUser"), "Yes");
    EXPECT_EQ(Get(ini, "zebids", "7"), "MOD7.ZEB");
    // Same key in another letter case replaces, not duplicates.
    ASSERT_TRUE(win::WritePrivateProfileString("User", "ADVANCEDUSER", "No", ini.c_str()));
    // The new value sits under the first spelling of section and key, and a file made by these
    // calls gets CRLF line ends.
    EXPECT_EQ(TempFolder::Read(ini), "[user]\r\nAdvancedUser=No\r\n[ZEBIDs]\r\n7=MOD7.ZEB\r\n");
}

TEST(Profile, WritingKeepsEveryOtherLine) {
    TempFolder t;
    std::string before =
        "; settings\n"
        "[user]\n"
        "  SaveStackPath = C:\\Stacks  \n"
        "advancedUser=No\n"
        "\n"
        "[ExtraIDs]\n"
        "1=clock.xtr\n"
        "junk line\n";
    std::string ini = t.Write("p.ini", before);
    ASSERT_TRUE(win::WritePrivateProfileString("user", "advanceduser", "Yes", ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("user", "MultipleInstances", "Yes", ini.c_str()));
    ASSERT_TRUE(win::WritePrivateProfileString("ExtraIDs", "2", "calc.xtr", ini.c_str()));
    // Lines added take the file's own LF ends. A new key goes after the last line of its section
    // that is not blank, so MultipleInstances comes before the empty line.
    EXPECT_EQ(TempFolder::Read(ini),
              "; settings\n"
              "[user]\n"
              "  SaveStackPath = C:\\Stacks  \n"
              "advancedUser=Yes\n"
              "MultipleInstances=Yes\n"
              "\n"
              "[ExtraIDs]\n"
              "1=clock.xtr\n"
              "junk line\n"
              "2=calc.xtr\n");
    // Blanks around the key and value are dropped on reading, although the line in the file still
    // has them.
    EXPECT_EQ(Get(ini, "user", "savestackpath"), "C:\\Stacks");
}

TEST(Profile, DeletingKeysAndSections) {
    TempFolder t;
    std::string ini = t.Write("p.ini", "[a]\r\nx=1\r\ny=2\r\n[b]\r\nz=3\r\n");
    ASSERT_TRUE(win::WritePrivateProfileString("a", "X", nullptr, ini.c_str()));
    EXPECT_EQ(TempFolder::Read(ini), "[a]\r\ny=2\r\n[b]\r\nz=3\r\n");
    // A null value deletes one key; a null key deletes the whole section with its heading.
    ASSERT_TRUE(win::WritePrivateProfileString("A", nullptr, nullptr, ini.c_str()));
    EXPECT_EQ(TempFolder::Read(ini), "[b]\r\nz=3\r\n");
}

TEST(Profile, ValuesAreCutToTheBufferAndQuotesRemoved) {
    TempFolder t;
    std::string ini = t.Write("p.ini", "[s]\nk=\"quoted value\"\nlong=abcdefghij\n");
    EXPECT_EQ(Get(ini, "s", "k"), "quoted value");
    // A buffer of 5 holds four characters and the terminator.
    EXPECT_EQ(Get(ini, "s", "long", "", 5), "abcd");
    EXPECT_EQ(Get(ini, "s", "missing", "dflt  "), "dflt");  // trailing blanks of a default go
    EXPECT_EQ(Get(ini, "nosuch", "k"), "Bad");
}

TEST(Profile, ListsOfSectionsAndKeys) {
    TempFolder t;
    std::string ini = t.Write("p.ini", "[ExtraIDs]\n1=a\n2=b\n[user]\n");
    char out[64];
    win::DWORD n = win::GetPrivateProfileString("extraids", nullptr, "", out, sizeof out, ini.c_str());
    // A null key lists the section's keys, each ended by a zero. The literal is '1', 0, '2', 0, so
    // n is 4; the extra zero that closes the list is not counted and is checked next.
    EXPECT_EQ(std::string(out, n), std::string("1\0002\0", 4));
    EXPECT_EQ(out[n], 0);
    n = win::GetPrivateProfileString(nullptr, nullptr, "", out, sizeof out, ini.c_str());
    // 8 + 1 for ExtraIDs and 4 + 1 for user make 14; a section without keys is listed too.
    EXPECT_EQ(std::string(out, n), std::string("ExtraIDs\0user\0", 14));
}

TEST(Profile, WinIniLivesInTheWindowsFolder) {
    TempFolder t;
    std::string saved = win::GetWindowsFolder();
    win::SetWindowsFolder(t.path().c_str());
    ASSERT_TRUE(win::WriteProfileString("Desktop", "Wallpaper", "C:\\WINDOWS\\clouds.bmp"));
    char out[64];
    win::GetProfileString("desktop", "WALLPAPER", "", out, sizeof out);
    EXPECT_STREQ(out, "C:\\WINDOWS\\clouds.bmp");
    EXPECT_TRUE(TempFolder::Exists(t / "WIN.INI"));
    win::SetWindowsFolder(saved.c_str());
}

}  // namespace
