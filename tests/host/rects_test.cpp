/*
 * Checks the rectangle helpers with small worked numbers: conversion between 16-bit and Windows
 * rectangles, offsetting, normalizing, swapping axes and centring.
 */
#include <gtest/gtest.h>

#include "host/rects.h"

namespace {

TEST(Rectangles, ShortAndLongForms) {
    ShortRect s{-5, 10, 300, 400};
    win::RECT r;
    ShortRectToRect(&s, &r);
    EXPECT_EQ(r.left, -5);
    EXPECT_EQ(r.bottom, 400);
    OffsetShortRect(&s, 10, -10);
    EXPECT_EQ(s.left, 5);
    EXPECT_EQ(s.right, 310);
    EXPECT_EQ(s.top, 0);
    EXPECT_EQ(s.bottom, 390);
    win::RECT big{70000, 0, 1, 2};
    ShortRect t;
    RectToShortRect(&big, &t);
    // Only the low 16 bits survive the narrowing, with no clamping: 70000 - 65536 = 4464.
    EXPECT_EQ(t.left, int16_t(70000 & 0xFFFF));
    win::RECT n{10, 20, 0, 5};
    NormalizeRect(&n);
    EXPECT_EQ(n.left, 0);
    EXPECT_EQ(n.right, 10);
    EXPECT_EQ(n.top, 5);
    EXPECT_EQ(n.bottom, 20);
    win::RECT a{1, 2, 3, 4};
    SwapRectAxes(&a);
    EXPECT_EQ(a.left, 2);
    EXPECT_EQ(a.top, 1);
    EXPECT_EQ(a.right, 4);
    EXPECT_EQ(a.bottom, 3);
    win::RECT box{0, 0, 11, 5}, on{100, 100, 200, 150}, out;
    CenterRectOnRect(&box, &on, &out);
    // The centre of the target is (150, 125); half of 11 and of 5 round down to 5 and 2, giving
    // (145, 123).
    EXPECT_EQ(out.left, 145);
    EXPECT_EQ(out.top, 123);
    EXPECT_EQ(out.right - out.left, 11);
    int16_t h, v;
    GetRectCenter(&on, &h, &v);
    EXPECT_EQ(h, 150);
    EXPECT_EQ(v, 125);
}

}  // namespace
