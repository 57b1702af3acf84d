// The colour matcher against a plain search for the first candidate at the
// least distance: candidate sets with repeated colours of different values,
// exact, near and far colours asked, candidates added after answers.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/gdi_internal.h"

namespace {

struct Candidate {
    win::COLORREF colour;
    uint32_t value;
};

uint32_t PlainMatch(const std::vector<Candidate>& candidates, win::COLORREF c) {
    c &= 0xFFFFFF;
    if (candidates.empty()) return 0;
    size_t best = 0;
    for (size_t i = 1; i < candidates.size(); ++i)
        if (win::gdi::ColorDistance(c, candidates[i].colour) < win::gdi::ColorDistance(c, candidates[best].colour))
            best = i;
    return candidates[best].value;
}

TEST(ColourMatcher, AnswersAsThePlainSearch) {
    std::mt19937 rng(23);
    for (int round = 0; round < 200; ++round) {
        win::gdi::Matcher m;
        std::vector<Candidate> candidates;
        // Few distinct colours in some rounds, so that repeats are common.
        uint32_t spread = round % 3 == 0 ? 4 : 256;
        auto colour = [&] {
            return win::RGB(win::BYTE(rng() % spread * (256 / spread)), win::BYTE(rng() % spread * (256 / spread)),
                            win::BYTE(rng() % spread * (256 / spread)));
        };
        for (int phase = 0; phase < 3; ++phase) {
            for (int n = 1 + int(rng() % 150); n > 0; --n) {
                Candidate c{colour(), uint32_t(rng() % 256)};
                candidates.push_back(c);
                m.Add(c.colour | (rng() % 2 ? 0x02000000u : 0), c.value);
            }
            for (int k = 0; k < 300; ++k) {
                win::COLORREF asked;
                switch (rng() % 3) {
                case 0: asked = candidates[rng() % candidates.size()].colour; break;
                case 1: asked = candidates[rng() % candidates.size()].colour ^ (1u << (rng() % 24)); break;
                default: asked = colour() | (rng() % 2 ? 0x01000000u : 0); break;
                }
                ASSERT_EQ(m.Match(asked), PlainMatch(candidates, asked))
                    << "round " << round << ", colour " << std::hex << asked;
            }
        }
    }
}

TEST(ColourMatcher, NoCandidatesAnswerZero) {
    win::gdi::Matcher m;
    EXPECT_EQ(m.Match(win::RGB(1, 2, 3)), 0u);
}

}  // namespace
