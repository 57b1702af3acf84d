// The standalone player.
#include <cstdio>

int main(int argc, char** argv) {
    std::printf("swplayer: the player cannot show stacks yet; it only starts and stops.\n");
    return 0;
}
