// The first object of a card record too short to hold its picture block's
// length: the object list ends at once and nothing past the record is read.
#include <gtest/gtest.h>

#include "document/card_list.h"
#include "host/handles.h"
#include "platform/byte_order.h"
#include "support/handle_fixture.h"

namespace {

using CardFirstObject = HandleTest;

TEST_F(CardFirstObject, ShortRecordWithAPictureEndsTheList) {
    for (uint32_t size : {100u, 104u, 111u}) {
        Handle card = NewHandle(size);
        ASSERT_NE(card, 0u);
        {
            HandleLock l(card);
            PutNative16(l.get() + 6, 1);
        }
        EXPECT_EQ(GetFirstObjOffset(card), size - 4) << size;
        DisposeHandle(card);
    }
}

}  // namespace
