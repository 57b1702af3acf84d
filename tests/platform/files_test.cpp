#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include <unistd.h>

#include "platform/win/system/files.h"
#include "support/temp_folder.h"

namespace {

using swtest::TempFolder;

// The Windows form of a host path (drive C: is the host root).
std::string Win(const std::string& host) {
    // A path that has no Windows form becomes "?", which matches no mapped path, so the comparison
    // that uses it fails visibly.
    char out[win::MAX_PATH];
    return win::MapFromHostPath(host.c_str(), out, sizeof out) ? out : "?";
}

TEST(Files, ReadWriteSeekTruncate) {
    TempFolder t;
    std::string path = t / "data.bin";
    win::HFILE f = win::_lcreat(path.c_str(), 0);
    ASSERT_NE(f, win::HFILE_ERROR);
    // The position is traced from here: ten bytes written leave it at 10, three back from the end
    // is 7, and a read of 8 from there gets the last 3 bytes. buf starts zeroed, which gives "789"
    // its terminator.
    EXPECT_EQ(win::_lwrite(f, "0123456789", 10), 10u);
    EXPECT_EQ(win::_llseek(f, 0, win::FILE_CURRENT), 10);
    EXPECT_EQ(win::_llseek(f, -3, win::FILE_END), 7);
    char buf[8] = {};
    EXPECT_EQ(win::_lread(f, buf, 8), 3u);  // short read at the end
    EXPECT_STREQ(buf, "789");
    // A seek to before the start answers -1; the next seek is absolute, so it does not depend on
    // where this one left the position.
    EXPECT_EQ(win::_llseek(f, -1, win::FILE_BEGIN), -1);
    EXPECT_EQ(win::_llseek(f, 4, win::FILE_BEGIN), 4);
    // The file is cut at the current position, which the seek above put at 4, so "0123" stays.
    EXPECT_TRUE(win::SetEndOfFile(f));
    EXPECT_EQ(win::GetFileSize(f, nullptr), 4u);
    EXPECT_EQ(win::_lclose(f), 0);
    // A closed handle is dead: a second close fails, and a read gives the error form of a byte
    // count.
    EXPECT_EQ(win::_lclose(f), win::HFILE_ERROR);
    EXPECT_EQ(win::_lread(f, buf, 1), win::HFILE_ERROR_COUNT);
    EXPECT_EQ(TempFolder::Read(path), "0123");
}

TEST(Files, ReadOnlyAttributeRefusesWritingEvenForTheSuperuser) {
    TempFolder t;
    std::string path = t.Write("locked.txt", "x");
    // The superuser passes the host's permission checks, so the refusals below cannot rest on the
    // host's open alone.
    ASSERT_TRUE(win::SetFileAttributes(path.c_str(), win::FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(win::GetFileAttributes(path.c_str()) & win::FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(win::_lopen(path.c_str(), win::OF_READWRITE), win::HFILE_ERROR);
    EXPECT_EQ(win::_lcreat(path.c_str(), 0), win::HFILE_ERROR);
    win::HFILE f = win::_lopen(path.c_str(), win::OF_READ);
    EXPECT_NE(f, win::HFILE_ERROR);
    win::_lclose(f);
    EXPECT_EQ(win::GetFileAttributes((t / "none").c_str()), win::INVALID_FILE_ATTRIBUTES);
    // Compared for equality, not with a mask: a plain folder carries the directory bit and no
    // other.
    EXPECT_EQ(win::GetFileAttributes(t.path().c_str()), win::FILE_ATTRIBUTE_DIRECTORY);
}

TEST(Files, TempNamesAreUniqueAndCreated) {
    TempFolder t;
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) {
        char out[win::MAX_PATH];
        // The number 0 asks for a unique name and creates its file. Three characters of the prefix
        // are used, so "skxtra" gives "skx".
        win::UINT n = win::GetTempFileName(t.path().c_str(), "skxtra", 0, out);
        ASSERT_NE(n, 0u);
        std::string name = out;
        // rfind with position 0 can match at the very start alone, so this is a starts-with test.
        EXPECT_EQ(name.rfind(t.path() + "skx", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".TMP");
        EXPECT_TRUE(TempFolder::Exists(name));
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
    char out[win::MAX_PATH];
    // A number other than 0 is used as given, in upper-case hex, and comes back as the result; no
    // file is created for it.
    EXPECT_EQ(win::GetTempFileName(t.path().c_str(), "SWT", 0x1A, out), 0x1Au);
    EXPECT_EQ(std::string(out), t.path() + "SWT1A.TMP");
    EXPECT_FALSE(TempFolder::Exists(out));
    // The folder part alone is over 250 characters, so with the file name added it cannot fit
    // MAX_PATH and the answer is 0.
    std::string deep = t.path() + std::string(250, 'd');
    EXPECT_EQ(win::GetTempFileName(deep.c_str(), "SWT", 0, out), 0u);
}

TEST(Files, TempPathFollowsTmpdir) {
    TempFolder t;
    const char* old = getenv("TMPDIR");
    // setenv may invalidate the pointer from getenv, so the value is copied first; old then serves
    // just to tell unset from set.
    std::string saved = old ? old : "";
    // The trailing slash is cut off here, yet the path that comes back must end in a backslash.
    setenv("TMPDIR", t.path().substr(0, t.path().size() - 1).c_str(), 1);
    char out[win::MAX_PATH];
    std::string expected = Win(t.path());
    EXPECT_EQ(expected.back(), '\\');
    // On success the length leaves out the terminator; with a buffer too small, the size needed
    // counts it, hence the + 1 below.
    EXPECT_EQ(win::GetTempPath(sizeof out, out), expected.size());
    EXPECT_EQ(std::string(out), expected);
    EXPECT_EQ(win::GetTempPath(3, out), expected.size() + 1);  // too small: the size needed
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(Files, ARelativeTmpdirIsMadeAbsoluteOnce) {
    TempFolder t;
    const char* old = getenv("TMPDIR");
    std::string saved = old ? old : "";
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_EQ(chdir(t.path().c_str()), 0);
    // The name is relative to the temporary folder entered above. If it were resolved again after
    // the move to "/", the second call would give the folder under the root instead.
    setenv("TMPDIR", "scratch", 1);
    char out[win::MAX_PATH];
    ASSERT_GT(win::GetTempPath(sizeof out, out), 0u);
    std::string first = out;
    // A later change of the working folder moves nothing.
    ASSERT_EQ(chdir("/"), 0);
    ASSERT_GT(win::GetTempPath(sizeof out, out), 0u);
    EXPECT_EQ(std::string(out), first);
    EXPECT_EQ(first, Win(t.path() + "scratch/"));
    // Later tests share the working folder, and the temporary one goes away with t.
    ASSERT_EQ(chdir(cwd), 0);
    if (old)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

TEST(Files, ALockIsRefusedToOtherHandlesUntilItsHandleCloses) {
    TempFolder t;
    std::string path = t.Write("stream.TMP", "x");
    // Both handles are in one process, so the lock has to belong to the handle: a lock owned by
    // the process would let b in as well.
    win::HFILE a = win::_lopen(path.c_str(), win::OF_READ);
    win::HFILE b = win::_lopen(path.c_str(), win::OF_READ);
    // Failing at once matters here: a waiting lock would hang the test, as the one thread that
    // could release it is the one waiting.
    constexpr win::DWORD kTry = win::LOCKFILE_EXCLUSIVE_LOCK | win::LOCKFILE_FAIL_IMMEDIATELY;
    ASSERT_TRUE(win::LockFileEx(a, kTry));
    EXPECT_FALSE(win::LockFileEx(b, kTry));
    EXPECT_TRUE(win::UnlockFileEx(a));
    EXPECT_TRUE(win::LockFileEx(b, kTry));
    EXPECT_FALSE(win::LockFileEx(a, kTry));
    // Closing b without unlocking it must free the lock, so that a can take it again.
    win::_lclose(b);
    EXPECT_TRUE(win::LockFileEx(a, kTry));
    win::_lclose(a);
    EXPECT_FALSE(win::LockFileEx(a, kTry));  // a closed handle
}

// The system's paths reach the host through the drive table, each name
// found ignoring case, whichever call takes them.
TEST(Files, WindowsFormPathsFindHostNamesIgnoringCase) {
    TempFolder t;
    t.Write("Pics/Dog.bmp", "12");
    // With D: on the temporary folder, D:\PICS\dog.BMP has to find Pics/Dog.bmp, folder and file
    // both spelt differently.
    win::SetDriveRoot('D', t.path().c_str());
    win::HFILE f = win::_lopen("D:\\PICS\\dog.BMP", win::OF_READ);
    ASSERT_NE(f, win::HFILE_ERROR);
    char buf[4] = {};
    EXPECT_EQ(win::_lread(f, buf, 3), 2u);
    EXPECT_STREQ(buf, "12");
    win::_lclose(f);
    EXPECT_EQ(win::GetFileAttributes("d:/pics/DOG.bmp"), win::FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(win::GetFileAttributes("D:\\pics"), win::FILE_ATTRIBUTE_DIRECTORY);
    win::WIN32_FIND_DATA d;
    win::HANDLE h = win::FindFirstFile("D:\\PICS\\*.BMP", &d);
    ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
    // The listing gives the name as the host spells it, not as the pattern does.
    EXPECT_STREQ(d.cFileName, "Dog.bmp");
    win::FindClose(h);
    char made[win::MAX_PATH];
    ASSERT_NE(win::GetTempFileName("D:\\pics\\", "SWT", 0, made), 0u);
    // The new name keeps the folder exactly as the caller wrote it, so it can go straight back
    // into DeleteFile.
    EXPECT_EQ(std::string(made).rfind("D:\\pics\\SWT", 0), 0u) << made;
    EXPECT_TRUE(win::DeleteFile(made));
    EXPECT_TRUE(win::DeleteFile("D:\\PICS\\DOG.BMP"));
    EXPECT_FALSE(TempFolder::Exists(t / "Pics/Dog.bmp"));
    // A folder must be empty to be removed, so this comes after both files are deleted.
    EXPECT_TRUE(win::RemoveDirectory("D:\\Pics"));
    EXPECT_EQ(win::_lopen("Q:\\x", win::OF_READ), win::HFILE_ERROR);  // unmapped drive
    win::testing::ResetDrives();
}

TEST(Files, FullPathNames) {
    struct Case {
        const char* path;
        // An empty string marks a path that must be refused with 0.
        const char* full;
    };
    // In the first case "." is dropped, ".." takes b away and the drive letter is raised: C:\a\c.
    // A rooted path without a drive lands on C:, and a server path is refused.
    const Case cases[] = {
        {"c:\\a\\.\\b\\..\\c", "C:\\a\\c"},
        {"C:\\..\\..\\x", "C:\\x"},  // ".." stays at the root
        {"D:x\\y\\", "D:\\x\\y\\"},
        {"\\st\\a.skx", "C:\\st\\a.skx"},
        {"/st/a.skx", "C:\\st\\a.skx"},
        {"\\\\server\\share\\x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        char out[win::MAX_PATH] = "?";
        win::DWORD n = win::GetFullPathName(c.path, sizeof out, out);
        if (!*c.full) {
            EXPECT_EQ(n, 0u) << c.path;
            continue;
        }
        EXPECT_EQ(n, std::strlen(c.full)) << c.path;
        EXPECT_STREQ(out, c.full) << c.path;
    }
    char cwd[4096], out[win::MAX_PATH];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    ASSERT_GT(win::GetFullPathName("a\\b.skx", sizeof out, out), 0u);
    // A relative path starts from the host's working folder, seen through drive C:.
    EXPECT_EQ(std::string(out), Win(std::string(cwd) + "/a/b.skx"));
    // "C:\abc" is 6 characters and its terminator makes 7.
    EXPECT_EQ(win::GetFullPathName("C:\\abc", 4, out), 7u);  // too small: the size needed
}

TEST(Files, FolderListingMatchesIgnoringCase) {
    TempFolder t;
    t.Write("Dog.BMP", "12");
    t.Write("cat.bmp");
    t.Write("notes.txt");
    win::WIN32_FIND_DATA d;
    win::HANDLE h = win::FindFirstFile((t / "*.bmp").c_str(), &d);
    ASSERT_NE(h, win::INVALID_HANDLE_VALUE);
    // FindFirstFile already delivers the first match, so it goes in before the loop. A set is used
    // because a folder has no fixed order.
    std::set<std::string> seen{d.cFileName};
    while (win::FindNextFile(h, &d)) seen.insert(d.cFileName);
    EXPECT_TRUE(win::FindClose(h));
    EXPECT_EQ(seen, (std::set<std::string>{"Dog.BMP", "cat.bmp"}));
    EXPECT_EQ(win::FindFirstFile((t / "*.wav").c_str(), &d), win::INVALID_HANDLE_VALUE);
}

TEST(Files, ModulePathAndDrives) {
    char out[win::MAX_PATH];
    win::testing::SetModulePath("");
    // The file that holds the code that asks: here the suite's own program.
    ASSERT_GT(win::GetModuleFileName(0, out, sizeof out), 0u);
    char self[4096];
    // readlink writes no terminator, so one byte is held back and the zero is put at n.
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    char expected[win::MAX_PATH];
    ASSERT_TRUE(win::MapFromHostPath(self, expected, sizeof expected));
    EXPECT_STREQ(out, expected);
    win::testing::SetModulePath("/opt/sw/NPSWW.DLL");
    // A buffer too small gives 0 here, unlike GetTempPath, which answers the size needed.
    EXPECT_EQ(win::GetModuleFileName(0, out, 5), 0u);
    EXPECT_EQ(win::GetModuleFileName(0, out, sizeof out), 19u);
    EXPECT_STREQ(out, "C:\\opt\\sw\\NPSWW.DLL");

    win::testing::ResetDrives();
    // Bit 0 stands for A:, so C: is bit 2 and D: bit 3; with both mapped the mask is 4 + 8 = 12.
    EXPECT_EQ(win::GetLogicalDrives(), 1u << 2);
    EXPECT_STREQ(win::GetDriveRoot('c'), "/");
    win::SetDriveRoot('D', "/tmp");
    // A root given without its final slash gets one.
    EXPECT_STREQ(win::GetDriveRoot('D'), "/tmp/");
    EXPECT_EQ(win::GetLogicalDrives(), (1u << 2) | (1u << 3));
    win::DWORD spc = 0, bps = 0, freeC = 0, total = 0;
    EXPECT_TRUE(win::GetDiskFreeSpace("D:\\", &spc, &bps, &freeC, &total));
    // The sizes depend on the host's disk, so this checks that a sector size was filled in, not
    // its value.
    EXPECT_GT(bps, 0u);
    EXPECT_FALSE(win::GetDiskFreeSpace("Q:\\", &spc, &bps, &freeC, &total));
    win::testing::ResetDrives();
}

}  // namespace
