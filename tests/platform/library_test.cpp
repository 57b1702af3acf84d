/*
 * Exercises loading, looking up and freeing modules, first with the system's maths library and
 * then with built-in modules described by tables in the test itself. Callbacks in those tables
 * bump global counters, which show when a module is attached, detached and reset. Loads are
 * counted, so each test frees a handle as often as it loaded it, unless a reset does that work.
 * The last test sets the modelled system version and then puts it back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/win/system/library.h"
#include "platform/win/windows/window.h"

using namespace win;

namespace {

TEST(Libraries, LoadFindAndFreeWithReferenceCounts) {
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, 0u);
    EXPECT_EQ(LoadLibrary("libm.so.6"), m);  // counted, same module
    auto cosine = reinterpret_cast<double (*)(double)>(GetProcAddress(m, "cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(GetProcAddress(m, "no_such_function_here"), nullptr);
    EXPECT_EQ(GetProcAddress(m, nullptr), nullptr);
    // The lookup ignores case and takes no reference of its own: the two loads are used up by
    // exactly two frees below.
    EXPECT_EQ(GetModuleHandle("LIBM.SO.6"), m);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_NE(GetProcAddress(m, "cos"), nullptr);  // one reference left
    EXPECT_TRUE(FreeLibrary(m));
    // After the last free the handle is dead, for lookups as well as for another free.
    EXPECT_EQ(GetProcAddress(m, "cos"), nullptr);
    EXPECT_FALSE(FreeLibrary(m));
}

TEST(Libraries, FailuresAnswerZero) {
    EXPECT_EQ(LoadLibrary("/no/such/library.so"), 0u);
    EXPECT_EQ(LoadLibrary(""), 0u);
    EXPECT_EQ(LoadLibrary(nullptr), 0u);
    EXPECT_EQ(GetProcAddress(0, "cos"), nullptr);
    EXPECT_EQ(GetProcAddress(0xFFFF, "cos"), nullptr);
    EXPECT_FALSE(FreeLibrary(0));
    UINT old = SetErrorMode(SEM_NOOPENFILEERRORBOX);
    // SetErrorMode answers the mode it replaces, so this one call restores the old mode and shows
    // that the new one was set.
    EXPECT_EQ(SetErrorMode(old), SEM_NOOPENFILEERRORBOX);
}

int gAttached = 0, gDetached = 0, gReset = 0;
int Seven() { return 7; }
int Eight() { return 8; }
// Each entry holds an ordinal, a name and an address. Ordinal 0 means the function can be found by
// name only.
const BuiltInExport kStandInExports[] = {{1, "Seven", reinterpret_cast<void*>(&Seven)},
                                         {0, "Eight", reinterpret_cast<void*>(&Eight)}};
// After the exports and their count come the attach, detach and reset callbacks. Attach answers
// true because the counter has just become positive.
const BuiltInModule kStandIn{"StandIn.DLL",       kStandInExports, 2, [] { return ++gAttached > 0; },
                             [] { ++gDetached; }, [] { ++gReset; }};
// Attach answers false, which must make the load fail although the exports are in order.
const BuiltInModule kRefused{"Refused.dll", kStandInExports, 2, [] { return false; }, nullptr, nullptr};

TEST(Libraries, BuiltInModulesLoadByTheirBareNameAndExportByOrdinal) {
    // Cleared here so that the counts below also hold when the test is repeated in one process.
    gAttached = gDetached = gReset = 0;
    win::testing::AddBuiltInModule(&kStandIn);
    win::testing::AddBuiltInModule(&kRefused);
    HMODULE m = LoadLibrary("standin.dll");
    ASSERT_NE(m, 0u);
    EXPECT_EQ(LoadLibrary("STANDIN.DLL"), m);
    EXPECT_EQ(gAttached, 1);  // once, at the first load
    EXPECT_EQ(GetModuleHandle("StandIn.dll"), m);
    // MAKEINTRESOURCE puts the ordinal in the place of the name pointer, where a small value
    // cannot be mistaken for a real string.
    auto seven = reinterpret_cast<int (*)()>(GetProcAddress(m, MAKEINTRESOURCE(1)));
    ASSERT_NE(seven, nullptr);
    EXPECT_EQ(seven(), 7);
    EXPECT_EQ(reinterpret_cast<int (*)()>(GetProcAddress(m, "Eight"))(), 8);
    // Ordinals come from the table's entries, not from their positions: there are two exports, but
    // none is numbered 2.
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(2)), nullptr);
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(0)), nullptr);  // "Eight" has no ordinal
    EXPECT_EQ(GetProcAddress(m, "seven"), nullptr);             // names keep their case
    // A folder names a file, never the built-in module.
    EXPECT_EQ(LoadLibrary("/no/such/folder/StandIn.dll"), 0u);
    // A module whose library cannot be had does not load.
    EXPECT_EQ(LoadLibrary("Refused.dll"), 0u);
    // Two loads have succeeded so far, so the first free leaves the module attached; the refused
    // loads in between added nothing.
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(gDetached, 0);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_EQ(gDetached, 1);
    EXPECT_EQ(GetProcAddress(m, "Eight"), nullptr);
    // The reset frees what is loaded and forgets the added modules.
    ASSERT_NE(LoadLibrary("StandIn.dll"), 0u);
    win::testing::ResetBuiltInModules();
    // One detach came from the last free and the second from the reset, which does not wait for a
    // FreeLibrary.
    EXPECT_EQ(gDetached, 2);
    EXPECT_EQ(gReset, 1);
    EXPECT_EQ(LoadLibrary("StandIn.dll"), 0u);
}

TEST(Libraries, AnOrdinalIsNeverANameForASharedObject) {
    HMODULE m = LoadLibrary("libm.so.6");
    ASSERT_NE(m, 0u);
    // Passed on as a symbol name, this value would be read as a string at address 1.
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(1)), nullptr);
    EXPECT_EQ(GetProcAddress(m, MAKEINTRESOURCE(0xFFFF)), nullptr);
    EXPECT_TRUE(FreeLibrary(m));
}

TEST(Libraries, TheScannerAndCameraModulesAreBuiltIn) {
    HMODULE twain = LoadLibrary("TWAIN_32.DLL");
    ASSERT_NE(twain, 0u);
    EXPECT_NE(GetProcAddress(twain, MAKEINTRESOURCE(1)), nullptr);
    // The ordinal and the name must lead to the same function, not merely to something.
    EXPECT_EQ(GetProcAddress(twain, MAKEINTRESOURCE(1)), GetProcAddress(twain, "DSM_Entry"));
    HMODULE camera = LoadLibrary("swkdc32.dll");
    ASSERT_NE(camera, 0u);
    for (const char* entry : {"DCOpenDriver", "DCCloseDriver", "DCOpenCamera", "DCCloseCamera", "DCGetStatus",
                              "DCGetCameraPictInfo", "DCGetCameraPicture", "SetKDCCameraData16", "ReleaseKDCBuffers",
                              "GetKDCCameraInstance", "SizeOfKDCHandle16", "FreeKDCThumbNail"})
        EXPECT_NE(GetProcAddress(camera, entry), nullptr) << entry;
    EXPECT_TRUE(FreeLibrary(twain));
    EXPECT_TRUE(FreeLibrary(camera));
}

TEST(Libraries, TheSystemVersionIsModelled) {
    EXPECT_EQ(GetVersion() & 0xFFFF, 5u);
    win::testing::SetSystemVersion(4, 0, true);
    // The low byte is the major version and the next the minor, so 4.0 is 4; the true argument
    // adds the top bit.
    EXPECT_EQ(GetVersion(), 0x80000004u);
    win::testing::ResetWindowSystem();
    EXPECT_EQ(GetVersion(), 5u);
}

}  // namespace
