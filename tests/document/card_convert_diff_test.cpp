// The one-pass card converter against the per-field one it replaced: same
// answer and same bytes, finished or abandoned, on random and damaged cards.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "document/stack_file.h"
#include "oracles/plain_card_convert.h"
#include "random_stacks.h"
#include "platform/byte_order.h"
#include "support/document_fixture.h"

namespace sb = stack_builder;

namespace {

using namespace random_stacks;

// The lock ends when the function returns, and the caller owns the handle and must dispose of it.
// An empty vector may give a null data pointer, which memcpy must not be passed even for zero
// bytes.
Handle HandleOf(const sb::Bytes& b) {
    Handle h = NewHandle(uint32_t(b.size()));
    HandleLock l(h);
    if (!b.empty()) std::memcpy(l.get(), b.data(), b.size());
    return h;
}

class CardConvertDiffTest : public DocumentTest {
protected:
    // Both converters work in place, so each gets its own copy of the stored bytes. The bytes are
    // compared after a failure too, since both must leave an abandoned card in the same state.
    void ExpectSame(const sb::Bytes& stored, int (*fast)(Handle), int (*plain)(Handle)) {
        Handle a = HandleOf(stored), b = HandleOf(stored);
        int rcA = fast(a), rcB = plain(b);
        EXPECT_EQ(rcA, rcB);
        EXPECT_EQ(HandleBytes(a), HandleBytes(b));
        DisposeHandle(a);
        DisposeHandle(b);
        ++compared_;
        if (rcA == 0) ++converted_;
    }
    int compared_ = 0, converted_ = 0;
};

int FastCard(Handle h) { return FlipCardData(h); }
int PlainCard(Handle h) { return PlainFlipCardData(h); }

TEST_F(CardConvertDiffTest, RandomCardsConvertAlike) {
    Rng rng(19);
    for (const sb::Bytes& card : RandomCards(rng, 300)) ExpectSame(card, FastCard, PlainCard);
    // Two refusals would also count as agreement, so every undamaged card has to convert as well.
    EXPECT_EQ(converted_, compared_);
}

TEST_F(CardConvertDiffTest, DamagedCardsConvertOrFailAlike) {
    Rng rng(1919);
    for (const sb::Bytes& stored : RandomCards(rng, 150)) {
        for (int variant = 0; variant < 12; ++variant) {
            sb::Bytes card = stored;
            switch (variant % 4) {
            case 0:  // a few bytes anywhere
                for (int n = 1 + Pick(rng, 4); n > 0; --n) card[size_t(Pick(rng, int(card.size())))] = uint8_t(rng());
                break;
            case 1:  // cut short
                // The new length is below the old one and may be 0, which takes the empty path in
                // HandleOf.
                card.resize(size_t(Pick(rng, int(card.size()))));
                break;
            case 2: {  // a length word anywhere past the head
                if (card.size() < 104) break;
                // In a 104-byte card the offset is 96 to 99, so the four bytes written end at 102
                // at the latest. Shorter cards skip the damage but are still compared.
                size_t at = 96 + size_t(Pick(rng, int(card.size()) - 100));
                // Three times in four the length is below 600 and so plausible; otherwise it is
                // any 32-bit value.
                PutBE32(&card[at], rng() % 4 ? uint32_t(Pick(rng, 600)) : uint32_t(rng()));
                break;
            }
            default:  // a kind anywhere past the head
                if (card.size() < 104) break;
                PutBE16(&card[96 + size_t(Pick(rng, int(card.size()) - 100))],
                        std::vector<uint16_t>{16, 48, 96, 0, 59, 82}[size_t(Pick(rng, 6))]);
            }
            ExpectSame(card, FastCard, PlainCard);
        }
    }
    // Both outcomes were exercised.
    EXPECT_GT(converted_, 0);
    EXPECT_LT(converted_, compared_);
}

}  // namespace
