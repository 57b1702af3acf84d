// A player window of the card's size (512 x 342, the turtle's home at
// 256, 171) on the headless backend, white, and StackLogo texts run in it
// as a button runs them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/win_types.h"

namespace turtle_test {

struct Pixel {
    int x, y;
    uint32_t rgb;  // 0x00RRGGBB
};

class TurtleTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the text as a button's StackLogo action; answers the error boxes
    // it raised, one line each.
    std::string Run(const std::string& text);
    // Runs the text in the window with the player's services, printing to
    // the console; answers what it printed, then its error boxes.
    std::string Say(const std::string& text);
    uint32_t At(int x, int y) const;  // 0x00RRGGBB of the window
    // Pixels of the window not of this colour.
    int CountNot(uint32_t rgb) const;
    void Fill(uint32_t rgb);
    std::vector<uint32_t> Picture() const;

    win::HWND window_ = 0;
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;
constexpr int kHomeX = 256, kHomeY = 171;

}  // namespace turtle_test
