// The plug-in library answers under the sound kit's names.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "plugin/plugin_library.h"

namespace {

TEST(SoundKitExports, TheTenKitCallsAreExportedAndAnswer) {
    void* library = plugintest::Library().handle;
    ASSERT_TRUE(library);
    // Looked up by plain name, so an export with a C++ mangled name would fail here. EXPECT lets
    // one run report each missing name.
    for (const char* name : {"dws_DetectHardWare", "dws_Init", "dws_Kill", "dws_WAV2DWD", "dws_DPlay", "dws_DGetInfo",
                             "dws_DSetInfo", "dws_DDiscard", "dws_Update", "dws_ErrNo"})
        EXPECT_TRUE(dlsym(library, name)) << name;
    auto update = reinterpret_cast<int (*)()>(dlsym(library, "dws_Update"));
    auto errNo = reinterpret_cast<int (*)()>(dlsym(library, "dws_ErrNo"));
    auto discard = reinterpret_cast<int (*)(uint16_t)>(dlsym(library, "dws_DDiscard"));
    ASSERT_TRUE(update && errNo && discard);
    // Called without dws_Init. Discarding 77 answers 0 where update answers 1, and the error
    // number is read after it.
    EXPECT_EQ(update(), 1);
    EXPECT_EQ(discard(77), 0);
    EXPECT_NE(errNo(), 0);
}

}  // namespace
