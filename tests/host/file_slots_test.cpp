/*
 * Tests the table of file slots, each holding a path and a name, and the file operations that take
 * a slot number in place of a path. Windows paths are mapped onto a temporary host folder serving
 * as drive C, so a test can write a file on the host and reach it through its slot, or the
 * reverse. The later tests cover the buffered writer, the folders a stack may name, and the
 * preferences. Slot 1 stands for the current stack there, and slot 0 is scratch space that other
 * calls overwrite.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "file_fixture.h"
#include "host/mac_helpers.h"
#include "platform/byte_order.h"

namespace {

using namespace filetest;
using swtest::TempFolder;

TEST_F(FileSlotsTest, StartUpFillsTheDefaultFoldersBesideTheLibrary) {
    EXPECT_EQ(GetHandlSize(1), 7360u);
    EXPECT_EQ(Path(0), "C:\\sw\\NPSWW.DLL");
    EXPECT_EQ(Path(6), "C:\\sw\\NPSWW.DLL");
    // Slot numbers paired with the folders that start-up derives from the library's own folder.
    // The closing backslash is part of the stored path.
    const std::pair<int, const char*> folders[] = {{4, "SWArt\\"}, {2, "SWSounds\\"}, {14, "Movies\\"},
                                                   {12, "ZEBs\\"}, {17, "Extras\\"},  {18, "SWAnim\\"}};
    for (auto [slot, name] : folders) EXPECT_EQ(Path(slot), std::string("C:\\sw\\") + name);
    for (int i = 0; i < kFileSlotCount; ++i) {
        EXPECT_EQ(gFileSlots[i].flag, 0);
        EXPECT_EQ(gFileSlots[i].filterIndex, 0u);
        EXPECT_EQ(Name(i), "");
    }
}

TEST_F(FileSlotsTest, MappingFindsNamesOnDiskInAnyLetterCase) {
    std::string dog = disk.Write("St/Pics/Dog.BMP", "x");
    disk.MakeFolder("sw/ZEBs");
    disk.Write(
        "In\xc3\xad"
        "cio.skx");  // UTF-8 on disk, code page 1252 inside
    struct Case {
        const char* windows;
        std::string host;
    };
    // Existing parts of a path take the spelling found on disk, so c:/ST/pics/DOG.bmp leads to
    // St/Pics/Dog.BMP. Forward slashes work as separators, and a closing one is kept.
    const Case cases[] = {
        {"C:\\st\\PICS\\dog.bmp", dog},
        {"c:/ST/pics/DOG.bmp", dog},
        {"C:\\sw\\ZEBS\\", disk / "sw/ZEBs/"},
        {"C:\\sw\\ZEBs\\mod.zeb", disk / "sw/ZEBs/mod.zeb"},
        {"C:\\St\\New\\x.txt", disk / "St/New/x.txt"},  // what is not there stays as typed
        {"C:\\st\\..\\..\\St\\.\\Pics\\dog.bmp", dog},  // ".." stops at the drive's root
        {"C:\\IN\xcd"
         "CIO.SKX",
         disk / "In\xc3\xad"
                "cio.skx"},
    };
    for (const Case& c : cases) {
        char host[1024];
        ASSERT_TRUE(MapToHostPath(c.windows, host, sizeof host)) << c.windows;
        EXPECT_EQ(std::string(host), c.host) << c.windows;
    }
    char host[1024];
    // A path needs a mapped drive letter: an unmapped drive, a relative path and a network share
    // are all refused.
    EXPECT_FALSE(MapToHostPath("Q:\\x", host, sizeof host));
    EXPECT_FALSE(MapToHostPath("st\\x", host, sizeof host));
    EXPECT_FALSE(MapToHostPath("\\\\server\\share\\x", host, sizeof host));
    EXPECT_FALSE(MapToHostPath("C:\\st\\pics\\dog.bmp", host, dog.size()));  // no room for the zero
    EXPECT_TRUE(MapToHostPath("C:\\st\\pics\\dog.bmp", host, dog.size() + 1));

    EXPECT_EQ(Windows(dog), "C:\\St\\Pics\\Dog.BMP");
    EXPECT_EQ(Windows(disk / "sw/"), "C:\\sw\\");
    EXPECT_EQ(Windows(disk / "In\xc3\xad"
                             "cio.skx"),
              "C:\\In\xed"
              "cio.skx");
    EXPECT_EQ(Windows("/definitely/not/on/c"), "?");
    char small[8];
    EXPECT_FALSE(MapFromHostPath(dog.c_str(), small, sizeof small));
}

TEST_F(FileSlotsTest, PathsAtTheLimitOfTheSlot) {
    // The prefix is 3 characters, so 3 + 256 = 259, and the closing zero makes 260 bytes.
    std::string longest = "C:\\" + std::string(256, 'p');
    ASSERT_EQ(longest.size(), 259u);
    SetSlotPath(5, longest.c_str());
    EXPECT_EQ(Path(5), longest);
    char out[300];
    GetSlotPath(5, sizeof out, out);
    EXPECT_EQ(std::string(out), longest);
    // The size counts the zero, so 10 leaves nine characters: "C:\" and six p's.
    GetSlotPath(5, 10, out);
    EXPECT_STREQ(out, "C:\\pppppp");
    GetSlotPath(20, sizeof out, out);
    EXPECT_STREQ(out, "");
    // A path that is too long empties the slot instead of being cut, since a cut path could name
    // another file.
    SetSlotPath(5, (longest + "q").c_str());  // 260 characters do not fit
    EXPECT_EQ(Path(5), "");

    char path[kSlotPathSize];
    std::strcpy(path, longest.c_str());
    MakePathInFolder("ab", path);  // "C:" + "\ab"
    EXPECT_STREQ(path, "C:\\ab");
    // The folder is 3 + 250 = 253 characters. A backslash and the 12 of the file name would bring
    // it to 266, so the result is empty.
    std::string deep = "C:\\" + std::string(250, 'f') + "\\x";
    std::strcpy(path, deep.c_str());
    MakePathInFolder("longname.bmp", path);  // would pass 259 characters
    EXPECT_STREQ(path, "");

    char folder[kSlotPathSize], name[kSlotPathSize];
    GetPathFolder("C:\\a\\b.skx", folder);
    GetPathFileName("C:\\a\\b.skx", name);
    EXPECT_STREQ(folder, "C:\\a");
    EXPECT_STREQ(name, "b.skx");
    GetPathFolder("b.skx", folder);
    EXPECT_STREQ(folder, "");
}

// A reference is the path with its zero, padded to an even length, then a 2-byte word, a 4-byte
// long and the name with its zero. Eight path characters and the zero make 9, padded to 10; nine
// and the zero make 10 without padding. Both cases therefore have the word at 10, the long at 12
// and the name at 16, and a total of 10 + 2 + 4 + 5 = 21 bytes.
TEST_F(FileSlotsTest, FileRefPadsAfterAnEvenLengthPathAndRoundTrips) {
    struct Case {
        const char* path;
        uint32_t size;
    };
    for (const Case& c : {Case{"C:\\a.skx", 8 + 8 + 4 + 1}, Case{"C:\\ab.skx", 9 + 8 + 4}}) {
        Put(5, c.path, "Home");
        gFileSlots[5].refWord = 0x1234;
        gFileSlots[5].refLong = 0xA1B2C3D4;
        Handle h = 0;
        ASSERT_EQ(MakeFileRef(5, &h), 1);
        ASSERT_EQ(GetHandlSize(h), c.size) << c.path;
        HandleLock lock(h);
        const uint8_t* p = lock.get();
        EXPECT_EQ(GetNative16(p + 10), 0x1234);
        EXPECT_EQ(GetNative32(p + 12), 0xA1B2C3D4u);
        EXPECT_STREQ(reinterpret_cast<const char*>(p + 16), "Home");
        Put(7, "", "");
        ASSERT_EQ(SetFileSlot(7, p, GetHandlSize(h)), 1);
        EXPECT_EQ(Path(7), c.path);
        EXPECT_EQ(Name(7), "Home");
        EXPECT_EQ(gFileSlots[7].refWord, 0);  // not read back
    }
    // With no memory left the call reports 0 and clears the handle, so the 99 does not survive as
    // a stale handle.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse());
    Handle h = 99;
    EXPECT_EQ(MakeFileRef(5, &h), 0);
    EXPECT_EQ(h, 0u);
}

TEST_F(FileSlotsTest, DamagedReferencesLeaveTheSlotAlone) {
    Put(7, "C:\\keep.skx", "keep");
    const uint8_t noZero[] = {'C', ':', '\\', 'x'};
    EXPECT_EQ(SetFileSlot(7, noZero, sizeof noZero), 0);
    // The path has its zero, but 299 characters are more than a slot can hold, so the reference is
    // refused whole.
    std::vector<uint8_t> longPath(300, 'a');
    longPath[299] = 0;
    EXPECT_EQ(SetFileSlot(7, longPath.data(), uint32_t(longPath.size())), 0);
    EXPECT_EQ(Path(7), "C:\\keep.skx");
    // A name longer than the field is cut at 63; a name without its zero
    // stops at the end of the data.
    std::vector<uint8_t> ref = {'C', ':', '\\', 'a', 0, 0, 0, 0, 0, 0, 0, 0};
    // The four path characters, their zero and one pad byte make 6; the word and the long fill up
    // to 12, where the name starts. These 70 letters have no zero after them.
    ref.insert(ref.end(), 70, 'n');
    ASSERT_EQ(SetFileSlot(7, ref.data(), uint32_t(ref.size())), 1);
    EXPECT_EQ(Name(7), std::string(63, 'n'));
    EXPECT_EQ(SetFileSlot(20, ref.data(), uint32_t(ref.size())), 0);
}

TEST_F(FileSlotsTest, FilePrimitives) {
    disk.Write("st/data.bin", std::string(40, 'd'));
    Put(5, "C:\\ST\\DATA.BIN");
    win::HFILE f;
    ASSERT_EQ(OpenSlot(5, 2, &f), 0);
    EXPECT_EQ(GetFileLength(f), 40);
    // The second argument picks the origin: 0 is the start, 1 the current position and 2 the end.
    // Moving to 5 and then 10 further gives 15.
    EXPECT_EQ(SeekFile(f, 0, 5), 0);
    EXPECT_EQ(SeekFile(f, 1, 10), 0);
    int32_t pos = 0;
    EXPECT_EQ(GetFilePos(f, &pos), 0);
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(GetFileLength(f), 40);  // the position stays
    EXPECT_EQ(GetFilePos(f, &pos), 0);
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(SeekFile(f, 0, -1), -1);
    int32_t count = 30;
    char buf[64];
    // Only five bytes are left from here. A read of 30 answers -1, yet count tells how many did
    // arrive, so a caller can tell a short read from an empty one.
    EXPECT_EQ(SeekFile(f, 2, -5), 0);
    EXPECT_EQ(ReadFileBytes(f, &count, buf), -1);  // short read
    EXPECT_EQ(count, 5);
    count = 0;
    EXPECT_EQ(WriteFileBytes(f, &count, buf), 0);
    EXPECT_EQ(SetFileLength(f, 12), 0);
    EXPECT_EQ(GetFileLength(f), 12);
    CloseFile(f);
    // An unknown mode and a slot number outside the table both fail like a missing file.
    EXPECT_EQ(OpenSlot(5, 3, &f), -1);
    EXPECT_EQ(OpenSlot(21, 0, &f), -1);
    Put(5, "C:\\st\\none.bin");
    EXPECT_EQ(OpenSlot(5, 0, &f), -1);
    EXPECT_EQ(f, win::HFILE_ERROR);
    // CheckSlotFile answers 16 for a missing file where OpenSlot answers -1, so the two results
    // cannot be compared with each other.
    EXPECT_EQ(CheckSlotFile(5), 16);
}

TEST_F(FileSlotsTest, ReadSlotFileAnswersAnErrorWhenTheHandleCannotBeMade) {
    disk.Write("st/story.txt", "Once upon a time");
    disk.Write("st/empty.txt");
    Put(3, "C:\\st\\story.txt");
    Handle h = 0;
    ASSERT_EQ(ReadSlotFile(3, &h, 0), 0);
    ASSERT_EQ(GetHandlSize(h), 16u);
    EXPECT_EQ(0, std::memcmp(HandleLock(h).get(), "Once upon a time", 16));
    DisposeHandle(h);
    // The last argument is the number of bytes to read; 0 means the whole file.
    ASSERT_EQ(ReadSlotFile(3, &h, 4), 0);
    EXPECT_EQ(GetHandlSize(h), 4u);
    DisposeHandle(h);

    // Eight more bytes are too few for the 16 of the text, so making the handle fails although the
    // file itself can be read.
    win::testing::SetGlobalMemoryLimit(win::testing::GlobalBytesInUse() + 8);
    h = 77;
    EXPECT_EQ(ReadSlotFile(3, &h, 0), kFileNoMemory);
    EXPECT_EQ(h, 0u);
    win::testing::SetGlobalMemoryLimit(0);

    // An empty file is reported with the same -1 as a missing one.
    Put(3, "C:\\st\\empty.txt");
    EXPECT_EQ(ReadSlotFile(3, &h, 0), -1);
    Put(3, "C:\\st\\gone.txt");
    EXPECT_EQ(ReadSlotFile(3, &h, 0), -1);
    EXPECT_EQ(h, 0u);
}

TEST_F(FileSlotsTest, WriteSlotFileNeverWritesPastTheHandle) {
    disk.MakeFolder("out");
    Handle h = NewHandle(4);
    std::memcpy(HandleLock(h).get(), "abcd", 4);
    Put(5, "C:\\out\\a.bin");
    // The arguments are the handle, the byte count and the slot. Five bytes are more than the
    // handle's four, and the refusal comes before the file is created, so nothing is left on disk.
    EXPECT_EQ(WriteSlotFile(h, 5, 5), -1);
    EXPECT_FALSE(TempFolder::Exists(disk / "out/a.bin"));
    EXPECT_EQ(WriteSlotFile(h, 3, 5), 0);
    EXPECT_EQ(TempFolder::Read(disk / "out/a.bin"), "abc");
    Put(6, "C:\\out\\b.bin");
    EXPECT_EQ(CopySlotFile(5, 6), 0);
    EXPECT_EQ(TempFolder::Read(disk / "out/b.bin"), "abc");
    DisposeHandle(h);
}

TEST_F(FileSlotsTest, ReadOnlyFilesAreReportedAsLocked) {
    std::string host = disk.Write("st/locked.skx", "12345");
    win::SetFileAttributes(Windows(host).c_str(), win::FILE_ATTRIBUTE_READONLY);
    Put(1, "C:\\st\\locked.skx");
    int32_t length = 0;
    int readOnly = 0;
    ASSERT_EQ(GetSlotFileInfo(1, &length, &readOnly), 0);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(readOnly, 1);
    win::HFILE f;
    // A read-only file stops the open and records an error code; the missing file further down
    // records a second one.
    EXPECT_FALSE(OpenSlotForWrite(1, 100, &f));
    EXPECT_EQ(gFileErrors, std::vector<int>{-2688});

    win::SetFileAttributes(Windows(host).c_str(), 0);
    ASSERT_EQ(GetSlotFileInfo(1, &length, &readOnly), 0);
    EXPECT_EQ(readOnly, 0);
    ASSERT_TRUE(OpenSlotForWrite(1, 100, &f));
    CloseFile(f);
    Put(1, "C:\\st\\missing.skx");
    EXPECT_EQ(GetSlotFileInfo(1, &length, &readOnly), -1);
    EXPECT_FALSE(OpenSlotForWrite(1, 100, &f));
    EXPECT_EQ(gFileErrors.size(), 2u);
}

TEST_F(FileSlotsTest, CanWriteSlotLeavesNoFileBehind) {
    disk.MakeFolder("st");
    Put(1, "C:\\st\\a.skx");
    // The SWT* search that follows would find a probe file left in the stack's folder. A folder
    // that does not exist gives 0.
    EXPECT_EQ(CanWriteSlot(1), 1);
    win::WIN32_FIND_DATA d;
    EXPECT_EQ(win::FindFirstFile("C:\\st\\SWT*", &d), win::INVALID_HANDLE_VALUE);
    Put(1, "C:\\nowhere\\a.skx");
    EXPECT_EQ(CanWriteSlot(1), 0);
}

TEST_F(FileSlotsTest, DrivesAndFreeSpace) {
    win::SetDriveRoot('A', disk.path().c_str());
    win::SetDriveRoot('B', disk.path().c_str());
    // A, B and C are taken at this point, so D comes first. Once the letters up to Z are mapped
    // the answer is 0.
    EXPECT_EQ(FindFreeDriveLetter(), 'D');
    for (char d = 'D'; d <= 'Z'; ++d) win::SetDriveRoot(d, disk.path().c_str());
    EXPECT_EQ(FindFreeDriveLetter(), 0);
    uint32_t bytes = 0;
    EXPECT_EQ(GetFreeDiskSpace("C:\\sw\\x.skx", &bytes), 0);
    EXPECT_GT(bytes, 0u);
    win::SetDriveRoot('Q', nullptr);
    // The call returns 0 in all three cases, so the byte count carries the result. Starting from 5
    // shows that a missing drive really sets it to zero.
    bytes = 5;
    EXPECT_EQ(GetFreeDiskSpace("Q:\\x", &bytes), 0);
    EXPECT_EQ(bytes, 0u);
    EXPECT_EQ(GetFreeDiskSpace("\\\\server\\share\\x", &bytes), 0);
    EXPECT_EQ(bytes, 0u);
}

// Follows bytes through the write buffer. Of its size 8 bytes are not available for data, so 8 + 4
// holds four. Data leaves in full buffers, and the rest waits for a flush, which writes at the
// position given, moves that position on and leaves the buffer empty.
TEST_F(FileSlotsTest, BufferedWriter) {
    EXPECT_EQ(NewWriteBuffer(8), 0u);  // no room for data
    win::HGLOBAL buffer = NewWriteBuffer(8 + 4);
    ASSERT_NE(buffer, 0u);
    std::string host = disk.Write("out.bin");
    win::HFILE f = win::_lopen(Windows(host).c_str(), win::OF_READWRITE);
    // Ten bytes fill the buffer twice, which writes 01234567, and leave 89 waiting.
    EXPECT_EQ(WriteToBuffer(f, 10, "0123456789", buffer), 0);
    EXPECT_EQ(TempFolder::Read(host), "01234567");  // two full buffers went out
    int32_t position = 20;
    // The waiting 89 goes to offset 20, past the 8 bytes in the file, so the 12 bytes between read
    // as zeros and the position becomes 22.
    EXPECT_EQ(FlushWriteBuffer(buffer, 1, f, 0, &position), 0);
    EXPECT_EQ(position, 22);
    EXPECT_EQ(TempFolder::Read(host), std::string("01234567") + std::string(12, '\0') + "89");
    position = 0;
    EXPECT_EQ(FlushWriteBuffer(buffer, 1, f, 0, &position), 0);  // empty: nothing happens
    EXPECT_EQ(position, 0);
    // Without a buffer BufferedWrite still succeeds, while the flush and WriteToBuffer answer 16.
    EXPECT_EQ(BufferedWrite(f, 2, "xy", 0), 0);
    EXPECT_EQ(FlushWriteBuffer(0, 0, f, 0, &position), 16);
    EXPECT_EQ(WriteToBuffer(f, 1, "z", 0), 16);

    std::string source = disk.Write("in.bin", "abcdefghij");
    win::HFILE s = win::_lopen(Windows(source).c_str(), win::OF_READ);
    std::string copyHost = disk.Write("copy.bin");
    win::HFILE c = win::_lopen(Windows(copyHost).c_str(), win::OF_READWRITE);
    int32_t written = 0;
    // Written counts the 8 bytes that reached the file, not the 10 copied. The last two come out
    // only with a flush at position 8, without which the copy would be short.
    EXPECT_EQ(CopyFileBuffered(s, c, &written, 10, buffer), 0);
    EXPECT_EQ(written, 8);
    position = 8;
    EXPECT_EQ(FlushWriteBuffer(buffer, 0, c, 0, &position), 0);
    EXPECT_EQ(TempFolder::Read(copyHost), "abcdefghij");
    EXPECT_EQ(CopyFileBuffered(s, c, &written, 1, 0), 16);
    CloseFile(s);
    CloseFile(c);
    CloseFile(f);
    win::GlobalFree(buffer);
}

TEST_F(FileSlotsTest, StacksMayNameOnlyTheirFolderAndTheMediaFolders) {
    // Where the paths lead is decided on disk: the folders are there.
    for (const char* folder : {"st/sub", "stx", "sw/ZEBs", "sw/SWArt"}) disk.MakeFolder(folder);
    Put(1, "C:\\st\\a.skx", "a.skx");
    struct Case {
        const char* path;
        bool allowed;
    };
    const Case cases[] = {
        {"C:\\st\\x.bmp", true},
        {"c:\\ST\\sub\\x.bmp", true},
        {"C:\\sw\\ZEBS\\m.zeb", true},
        {"C:\\sw\\SWArt\\p.bmp", true},
        {"C:\\st\\sub\\..\\x.bmp", true},
        {"C:\\st\\..\\secret.txt", false},
        {"C:\\st\\..\\..\\..\\etc\\passwd", false},
        {"C:\\stx\\a.bmp", false},
        {"C:\\sw\\NPSWW.DLL", false},
        {"C:\\sw\\SWPREFS.INI", false},
        {"D:\\st\\x.bmp", false},
        {"C:\\st\\x.bmp:stream", false},
        {"st\\x.bmp", false},
        {"C:\\st", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathAllowedForStack(c.path), c.allowed) << c.path;
}

TEST_F(FileSlotsTest, LinksAndOtherSpellingsDoNotLeadOutOfTheStacksFolder) {
    // A stack in dl/, beside a folder DL/ of other things, with links in it
    // to a folder and a file elsewhere, and a link that stays inside.
    disk.Write("dl/a.skx");
    // The host disk must tell dl from DL, otherwise this file and secret.wav would land in one
    // folder.
    disk.Write("dl/sound.wav");
    disk.Write("DL/secret.wav");
    disk.Write("elsewhere/passwd");
    disk.Write("dl/inner/x.wav");
    ASSERT_EQ(symlink((disk / "elsewhere").c_str(), (disk / "dl/etclink").c_str()), 0);
    ASSERT_EQ(symlink((disk / "elsewhere/passwd").c_str(), (disk / "dl/vlink").c_str()), 0);
    ASSERT_EQ(symlink("inner", (disk / "dl/samelink").c_str()), 0);
    Put(1, "C:\\dl\\a.skx", "a.skx");
    // A path is judged by where it ends up after links are followed. That holds for a file that
    // does not exist yet too: etclink\new.txt is refused because its folder lies elsewhere. DL has
    // an exact match on disk, so it means that folder and not the stack's dl.
    struct Case {
        const char* path;
        bool allowed;
    } cases[] = {
        {"C:\\dl\\sound.wav", true},
        {"C:\\dl\\SOUND.WAV", true},  // the name is found ignoring case
        {"C:\\DL\\secret.wav", false},
        {"C:\\dl\\etclink\\passwd", false},
        {"C:\\dl\\etclink\\new.txt", false},
        {"C:\\dl\\vlink", false},
        {"C:\\dl\\inner\\x.wav", true},
        {"C:\\dl\\samelink\\x.wav", true},  // a link that stays inside leads inside
    };
    for (const Case& c : cases) EXPECT_EQ(IsPathAllowedForStack(c.path), c.allowed) << c.path;
    // A stack kept in a linked folder may still name its own files.
    ASSERT_EQ(symlink((disk / "dl").c_str(), (disk / "stacks").c_str()), 0);
    // The stack's own folder is resolved through its link as well; comparing the spelling alone
    // would turn down sound.wav beside the stack.
    Put(1, "C:\\stacks\\a.skx", "a.skx");
    EXPECT_TRUE(IsPathAllowedForStack("C:\\stacks\\sound.wav"));
    EXPECT_FALSE(IsPathAllowedForStack("C:\\stacks\\etclink\\passwd"));
}

TEST_F(FileSlotsTest, PreferencesLiveBesideTheLibrary) {
    char value[kPrefValueSize];
    // A key that was not written before reads as "Bad". Sections and keys match in any letter
    // case.
    GetPrefString("user", "advancedUser", value);
    EXPECT_STREQ(value, "Bad");
    SetPrefString("user", "AdvancedUser", "Yes");
    GetPrefString("USER", "advanceduser", value);
    EXPECT_STREQ(value, "Yes");
    EXPECT_TRUE(TempFolder::Exists(disk / "sw/SWPREFS.INI"));
    // Using the preferences puts their path in slot 0, so whatever slot 0 held before is gone.
    EXPECT_EQ(Path(0), "C:\\sw\\SWPREFS.INI");
    // A value is cut to 63 characters, so a longer path does not come back whole.
    SetPrefString("user", "SaveStackPath", std::string(80, 'p').c_str());
    GetPrefString("user", "SaveStackPath", value);
    EXPECT_EQ(std::string(value), std::string(63, 'p'));
}

TEST_F(FileSlotsTest, HomeStackNames) {
    EXPECT_TRUE(IsHomeStackName("HOME.SKX"));
    // Home names exist in more than one language, and the extension may be absent. Letter case is
    // ignored for accented letters too, but a longer word such as Homes does not match.
    EXPECT_TRUE(IsHomeStackName("pila base 2"));
    EXPECT_TRUE(
        IsHomeStackName("IN\xcd"
                        "CIO.SKX"));
    EXPECT_FALSE(IsHomeStackName("Homes.skx"));
    EXPECT_FALSE(IsHomeStackName("*"));
    Put(1, "C:\\st\\home.skx", "home.skx");
    Put(13, "", "");
    SetStackName("Stack One");
    // Slot 1 already holds home.skx, but the stack's name is Stack One, so slot 13 stays empty.
    // After SetStackNameFromSlot takes the name from slot 1, the same call copies the path to slot
    // 13.
    NoteHomeStack();
    EXPECT_EQ(Path(13), "");
    SetStackNameFromSlot();
    EXPECT_STREQ(GetStackName(), "home.skx");
    NoteHomeStack();
    EXPECT_EQ(Path(13), "C:\\st\\home.skx");
    SetUntitledStackName();
    EXPECT_STREQ(GetStackName(), "Untitled");
}

TEST_F(FileSlotsTest, SetSlotFromString) {
    Put(12, "C:\\sw\\ZEBs\\", "");
    // String 2518 is appended to the folder in slot 12, and the result goes to slot 5 as both path
    // and name. String 1 gives -1.
    EXPECT_EQ(SetSlotFromString(0, 12, 2518, 5), 0);
    EXPECT_EQ(Path(5), "C:\\sw\\ZEBs\\Sound");
    EXPECT_EQ(Name(5), "Sound");
    EXPECT_EQ(SetSlotFromString(0, 12, 1, 5), -1);
}

TEST_F(FileSlotsTest, QualifyPath) {
    struct Case {
        const char* in;
        const char* out;
    };
    // A path without a drive is put on C, and c:st is taken from the drive's root since no current
    // folder is kept. A network path gives an empty result.
    for (const Case& c : {Case{"C:\\a\\.\\b\\..\\c.skx", "C:\\a\\c.skx"}, Case{"\\x\\y", "C:\\x\\y"},
                          Case{"c:st", "C:\\st"}, Case{"\\\\server\\share", ""}}) {
        char out[kSlotPathSize];
        QualifyPath(c.in, out);
        EXPECT_STREQ(out, c.out) << c.in;
    }
}

}  // namespace
