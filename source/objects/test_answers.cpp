#include "objects/test_answers.h"

#include "document/card_list.h"
#include "document/stack_file.h"
#include "platform/byte_order.h"

char gUserName[33] = "";

void ClearTestAnswers() {
    for (int i = 1, n = CountCards(); i <= n; ++i) {
        Handle card = GetCardByIndex(i);
        HandleLock l(card);
        if (l && GetHandlSize(card) >= card_record::kAnswer + 4) PutNative32(l.get() + card_record::kAnswer, 0);
    }
}

void RecordAnswer(int16_t, const char*) {}

void SaveTestResults() {}
