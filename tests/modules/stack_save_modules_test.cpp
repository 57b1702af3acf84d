// A save closes the stack's resources before the new file takes the old
// one's place: the modules not in use get their close message and the
// module cache is emptied, and they run again from the new file.
#include <gtest/gtest.h>

#include <string>

#include "document/stack_save.h"
#include "host/stack_changes.h"
#include "modules/module_cache.h"
#include "modules/module_fixture.h"

using namespace module_test;

namespace {

using StackSaveModulesTest = ModuleTest;

size_t Count(const std::string& log, const std::string& what) {
    size_t n = 0;
    for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
    return n;
}

TEST_F(StackSaveModulesTest, ASaveClosesTheModulesAndEmptiesTheCache) {
    stack_builder::Stack s = TwoCards({ZEBsResource(77, "PROBE.DLL", 5), ZEBsResource(78, "PROBE.DLL")});
    s.flags = 0x01;  // unused resources are kept
    Open(s);
    Run(77, {});
    ASSERT_EQ(gZEBCache[0].id, 77);
    TheProbe().reset();
    SetStackChanged();
    ASSERT_EQ(SaveStack(1, 1), 0);
    // Only the module in memory is closed, once.
    EXPECT_EQ(Count(Log(), "msg 2 id 77"), 1u) << Log();
    EXPECT_EQ(Count(Log(), "msg 2 id 78"), 0u) << Log();
    for (const ZEBCacheEntry& e : gZEBCache) EXPECT_EQ(e.id, 0);
    TheProbe().reset();
    Run(77, {});
    EXPECT_EQ(Count(Log(), "msg 4 id 77 card 1 data 5"), 1u) << Log();
}

}  // namespace
