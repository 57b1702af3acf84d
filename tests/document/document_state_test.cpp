#include <gtest/gtest.h>

#include "document/card_list.h"
#include "document/stack_header.h"
#include "document/resource_store.h"
#include "host/file_slots.h"
#include "support/document_fixture.h"
#include "support/reset.h"

namespace {

namespace sb = stack_builder;

using DocumentStateTest = DocumentTest;

// Only the process's first new stack marks its header; a fresh player is
// that process again, whatever the tests before it made.
TEST_F(DocumentStateTest, AFreshPlayerMakesItsFirstStackAgain) {
    for (int round = 0; round < 2; ++round) {
        Handle first = NewStackHeader();
        Handle second = NewStackHeader();
        EXPECT_EQ(Native16(first, stack_header::kReserved22), 1) << "round " << round;
        EXPECT_EQ(Native16(second, stack_header::kReserved22), 0) << "round " << round;
        ResetPlayer();
        ASSERT_EQ(InitHandles(), 1);
    }
}

// Resource files left open by a test are gone for the next, and reference
// numbers start again.
TEST_F(DocumentStateTest, AFreshPlayerHasNoResourceFileOpen) {
    sb::Stack s;
    s.AddCard(1);
    ASSERT_EQ(Load(s), 0);
    ASSERT_NE(CurResFile(), 0);
    const int ref = CurResFile();
    ResetPlayer();
    EXPECT_EQ(CurResFile(), 0);
    EXPECT_EQ(gStackHeader, 0u);
    ASSERT_EQ(InitHandles(), 1);
    InitFileSlots();
    gCardList = NewHandle(0);
    ASSERT_EQ(Load(s), 0);
    EXPECT_EQ(CurResFile(), ref);
}

}  // namespace
