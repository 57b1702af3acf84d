// The ternary raster codes: the named ones and whole rows against the rule
// that defines every code (bit i of the code for pattern i & 4, source i & 2
// and destination i & 1), for all 256.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/win/drawing/gdi.h"
#include "platform/win/drawing/gdi_internal.h"

namespace {

uint32_t ByTheRule(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
    uint32_t r = 0;
    for (int bit = 0; bit < 32; ++bit) {
        int i = int(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
        r |= uint32_t((code >> i) & 1) << bit;
    }
    return r;
}

TEST(RasterRows, EveryCodeFollowsItsRuleAloneAndInRows) {
    std::mt19937 rng(31);
    for (int code = 0; code < 256; ++code) {
        for (int round = 0; round < 8; ++round) {
            int n = 1 + int(rng() % 40);
            std::vector<uint32_t> p(static_cast<size_t>(n)), s(p), d(p);
            for (int i = 0; i < n; ++i) {
                p[size_t(i)] = uint32_t(rng());
                s[size_t(i)] = uint32_t(rng());
                d[size_t(i)] = uint32_t(rng());
            }
            std::vector<uint32_t> row = d;
            win::gdi::EvalRop3Row(uint8_t(code), p.data(), s.data(), row.data(), n);
            for (int i = 0; i < n; ++i) {
                uint32_t want = ByTheRule(uint8_t(code), p[size_t(i)], s[size_t(i)], d[size_t(i)]);
                ASSERT_EQ(win::gdi::EvalRop3(uint8_t(code), p[size_t(i)], s[size_t(i)], d[size_t(i)]), want)
                    << "code " << code;
                ASSERT_EQ(row[size_t(i)], want) << "code " << code << " in a row of " << n;
            }
        }
    }
}

}  // namespace
