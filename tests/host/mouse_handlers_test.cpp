#include <gtest/gtest.h>

#include "host/mouse_handlers.h"

namespace {

// Each handler answers its own number, so the answer names the current one.
template <int N>
int32_t Handler(win::UINT, win::WPARAM, win::LPARAM, int32_t) {
    return N;
}

// A handler that shows what it was given.
int32_t Echo(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, int32_t extra) {
    return int32_t(message) * 1000 + int32_t(wParam) * 100 + int32_t(lParam) * 10 + extra;
}

class MouseHandlers : public ::testing::Test {
protected:
    void SetUp() override { Drain(); }
    void TearDown() override { Drain(); }
    static void Drain() {
        while (HasMouseHandler()) PopMouseHandler();
    }
    static int32_t Current() { return CallMouseHandler(0, 0, 0, 0); }
};

TEST_F(MouseHandlers, NoneAtStartAnswersZero) {
    EXPECT_FALSE(HasMouseHandler());
    EXPECT_EQ(CallMouseHandler(0x201, 1, 2, 3), 0);
    EXPECT_EQ(PopMouseHandler(), nullptr);
    EXPECT_FALSE(HasMouseHandler());
}

TEST_F(MouseHandlers, TheCurrentHandlerGetsTheCallAsGiven) {
    ASSERT_EQ(PushMouseHandler(Echo), 1);
    EXPECT_EQ(CallMouseHandler(5, 4, 3, 2), 5432);
}

TEST_F(MouseHandlers, PopsGiveBackTheHandlersInTurn) {
    ASSERT_EQ(PushMouseHandler(Handler<1>), 1);
    ASSERT_EQ(PushMouseHandler(Handler<2>), 1);
    ASSERT_EQ(PushMouseHandler(Handler<3>), 1);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(PopMouseHandler(), &Handler<2>);
    EXPECT_EQ(Current(), 2);
    EXPECT_EQ(PopMouseHandler(), &Handler<1>);  // the one pushed first
    EXPECT_EQ(PopMouseHandler(), nullptr);
    EXPECT_FALSE(HasMouseHandler());
    EXPECT_EQ(Current(), 0);
}

TEST_F(MouseHandlers, WithFiveSavedASixthPushIsRefused) {
    // Six pushes: five handlers saved behind the sixth.
    MouseHandler hs[] = {Handler<1>, Handler<2>, Handler<3>, Handler<4>, Handler<5>, Handler<6>};
    for (MouseHandler h : hs) ASSERT_EQ(PushMouseHandler(h), 1);
    EXPECT_EQ(PushMouseHandler(Handler<7>), 0);
    EXPECT_EQ(Current(), 6);
    // The pop restores the one saved last, and the others follow.
    for (int n = 5; n >= 1; --n) {
        PopMouseHandler();
        EXPECT_EQ(Current(), n);
    }
    EXPECT_EQ(PopMouseHandler(), nullptr);
}

TEST_F(MouseHandlers, APlaceFreedByAPopTakesTheNextPush) {
    for (MouseHandler h : {Handler<1>, Handler<2>, Handler<3>, Handler<4>, Handler<5>, Handler<6>}) PushMouseHandler(h);
    PopMouseHandler();
    EXPECT_EQ(PushMouseHandler(Handler<8>), 1);
    EXPECT_EQ(Current(), 8);
    EXPECT_EQ(PopMouseHandler(), &Handler<5>);
}

}  // namespace
