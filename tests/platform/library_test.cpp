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
    EXPECT_EQ(GetModuleHandle("LIBM.SO.6"), m);
    EXPECT_TRUE(FreeLibrary(m));
    EXPECT_NE(GetProcAddress(m, "cos"), nullptr);  // one reference left
    EXPECT_TRUE(FreeLibrary(m));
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
    EXPECT_EQ(SetErrorMode(old), SEM_NOOPENFILEERRORBOX);
}

TEST(Libraries, TheSystemVersionIsModelled) {
    EXPECT_EQ(GetVersion() & 0xFFFF, 5u);
    win::testing::SetSystemVersion(4, 0, true);
    EXPECT_EQ(GetVersion(), 0x80000004u);
    win::testing::ResetWindowSystem();
    EXPECT_EQ(GetVersion(), 5u);
}

}  // namespace
